// The module screen's tool actions: the list's tools row (statement PDF, blank form, CSV export
// and import) and the record sheet's (record PDF, WhatsApp summary, conflict settling). Each
// tool is one file exporting an `OutilModule` and one line in the list below; the rows draw what
// the list offers for the current role and view, in list order.

import type { DroitsRole } from '../../../access/roles';
import type { Structure } from '../../../access/structure';
import type { DefinitionModule, Fiche } from '../../../core';
import type { SourceFiches } from '../source';
import { outilReconnaissanceDette } from './reconnaissanceDette';

export type PlaceOutil = 'liste' | 'fiche';

export interface ContexteOutil {
  module: DefinitionModule;
  droits: DroitsRole;
  structure: Structure;
  /** Where the module's records are read and written. */
  source: SourceFiches;
  utilisateur: string;
  /** The owner's name when the owner is signed in, else "" (papers then name the organisation). */
  nomProprietaire: string;
  appareilRejoint: boolean;
  /** The records the list shows, in its order, filters applied. */
  affichees: readonly Fiche[];
  /** The record of the sheet; null in the list's row. */
  fiche: Fiche | null;
  /** Shows a French text in the screen's message box. */
  signaler(message: string): void;
  /** Reads the list again after a tool changed records (CSV import, conflicts). */
  recharger(): Promise<void>;
}

export interface OutilModule {
  id: string;
  place: PlaceOutil;
  libelle: string;
  /** Element id; usually ends with the module id. */
  testid(moduleId: string): string;
  offert(ctx: ContexteOutil): boolean;
  executer(ctx: ContexteOutil): Promise<void>;
}

/** Tools in the order they show. */
export const OUTILS_MODULE: readonly OutilModule[] = [outilReconnaissanceDette];

export function outilsOfferts(
  place: PlaceOutil,
  ctx: ContexteOutil,
  outils: readonly OutilModule[] = OUTILS_MODULE,
): OutilModule[] {
  return outils.filter((o) => o.place === place && o.offert(ctx));
}

// Where the module screen's records live, behind one seam: the local store, the host of a device
// joined over the Wi-Fi, or that device's own store for training records. The screen and its
// actions read, save, delete and import through it and never ask which one they have.
import type {
  ChangementTable,
  DefinitionModule,
  DemandeVersement,
  Fiche,
  Magasin,
  ResultatVersement,
  SensTri,
  Valeurs,
  Versement,
} from '../../core';
import { clientReseau } from '../../access/reseau';
import { ouvrirMagasinAppareil } from '../magasinAppareil';
import { sourceHote } from './sources/hote';
import { sourceMagasin, sourceOuverteAuBesoin } from './sources/magasin';
import { versementsHote } from './sources/versementsHote';

/** A save as the form asks it: the values with their computed fields, and what it edits. */
export interface DemandeEnregistrement {
  valeurs: Valeurs;
  /** Null for a new record. */
  editionId: string | null;
  /** The version the form was opened on. */
  versionBase: number;
}

export type IssueEnregistrement =
  /** `message` replaces the usual "created" or "modified" text. */
  | { ok: true; fiche: Fiche; message?: string }
  /** Without `message`, what the screen shows already says why. */
  | { ok: false; message?: string };

export type IssueSuppression =
  /** `ids`: those removed; `remarques`: texts to show after the count. */
  { ok: true; ids: readonly string[]; nombre: number; remarques: readonly string[] } | { ok: false; message: string };

/** What the first read of an opening reports on its way. */
export interface SuiviPremiereLecture {
  /** The newest records drawn from the last opening, if any. */
  connues: readonly Fiche[] | null;
  /** The newest records, drawn while the rest of the table is read. */
  premieres(fiches: readonly Fiche[]): void;
  /** The list's sort when the read ends, prepared with the rest. */
  tri(): { colonne: string; sens: SensTri };
  /** Each batch of records as it arrives. */
  surLot(fiches: readonly Fiche[]): void;
}

export interface EcouteSource {
  /** A committed write to the module's table, to apply to the list in place. */
  changement(t: ChangementTable): void;
  /** The records changed in a way only a whole new read shows. */
  toutRelire(): void;
}

/** Payments against the module's records, where they are kept. */
export interface SourceVersements {
  /** A record's payments, newest first. */
  lire(ficheId: string): Promise<readonly Versement[]>;
  /** Called after any write that may have changed the payments; the answer stops it. */
  suivre(ecouteur: () => void): () => void;
  verser(demande: DemandeVersement): Promise<ResultatVersement>;
}

export interface SourceFiches {
  /**
   * True when every committed write reaches the list through `suivre` as it commits: after a
   * write the list already holds it and need not be read again.
   */
  readonly enPlace: boolean;
  /** The newest records the module's last opening read, when nothing was written since. */
  connues(): readonly Fiche[] | null;
  /** The module's records of the current world (training or not), in the loaded order. */
  lire(): Promise<readonly Fiche[]>;
  /** The opening's read: the same list as `lire`, possibly in batches with the newest first. */
  premiereLecture(suivi: SuiviPremiereLecture): Promise<readonly Fiche[]>;
  /** Follows the records from now on; the answer stops it. */
  suivre(ecoute: EcouteSource): () => void;
  /** `patienter` shows a text while the save waits on the user (a version conflict's dialog). */
  enregistrer(demande: DemandeEnregistrement, patienter: (message: string) => void): Promise<IssueEnregistrement>;
  supprimer(ids: readonly string[]): Promise<IssueSuppression>;
  /** Imported lines as new records; answers how many were stored. */
  importer(lot: readonly Valeurs[]): Promise<number>;
  /** Absent where the module takes no payments or the place cannot keep them. */
  readonly versements?: SourceVersements;
}

export interface ParametresSource {
  module: DefinitionModule;
  formation: boolean;
  /** The signed-in account's `identifiant`, written in the journal. */
  utilisateur: string;
}

/** Nowhere to keep records: nothing to read, every write refused. */
export const SOURCE_ABSENTE: SourceFiches = {
  enPlace: false,
  connues: () => null,
  lire: () => Promise.resolve([]),
  premiereLecture: () => Promise.resolve([]),
  suivre: () => () => undefined,
  enregistrer: async () => ({ ok: false, message: 'Enregistrement non appliqué.' }),
  supprimer: async () => ({ ok: false, message: 'Suppression non appliquée.' }),
  importer: async () => 0,
};

/**
 * The module's source for this window: a joined device reads the host's records, and keeps its
 * training ones in its own store; a main device has its store.
 */
export function sourceDuModule(
  p: ParametresSource & { magasin: Magasin | null; appareilRejoint: boolean },
): SourceFiches {
  if (p.appareilRejoint) {
    if (p.formation) return sourceOuverteAuBesoin(ouvrirMagasinAppareil, (m) => sourceMagasin(m, p));
    const hote = clientReseau();
    if (!hote) return SOURCE_ABSENTE;
    return { ...sourceHote(hote, p), versements: p.module.versement ? versementsHote(hote, p.module) : undefined };
  }
  return p.magasin ? sourceMagasin(p.magasin, p) : SOURCE_ABSENTE;
}

// What every action of the module screen works with. The screen builds it on each render; the
// tests build one over a test store and a recorded list of events.

import type { DroitsRole } from '../../../access/roles';
import type { DefinitionModule, Fiche } from '../../../core';
import type { EtatModule, EvenementModule } from '../etatModule';
import type { SourceFiches } from '../source';

type StockageBrouillon = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The window's scroll, which the list view keeps across a record's form or sheet. */
export interface DefilementModule {
  /** Remembers where the list stands before another view replaces it. */
  memoriserPosition(): void;
  hautDePage(): void;
  /** Back to where the list stood. */
  restaurerPosition(): void;
}

export interface ContexteAction {
  module: DefinitionModule;
  /** Where the module's records are read and written. */
  source: SourceFiches;
  /** The signed-in account's `identifiant`, written in the journal. */
  utilisateur: string;
  droits: DroitsRole;
  modeFormation: boolean;
  stockage: StockageBrouillon;
  /** Key of the new-record draft. */
  brouillon: string;
  /** The latest state, events already sent included. */
  etat(): EtatModule;
  envoyer(evenement: EvenementModule): void;
  /**
   * The module's records after a write (training ones in training mode). The screen answers
   * with its list when the source updated it in place; tests read the source.
   */
  relire(): Promise<readonly Fiche[]>;
  rafraichirCompteurs(): Promise<void>;
  defilement: DefilementModule;
}

export function texteErreur(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

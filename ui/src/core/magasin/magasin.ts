// The seam between the record logic and the browser's object store. Record, journal and
// tombstone code only talks to these two interfaces.

export type CleMagasin = IDBValidKey;

export interface OptionsLectureIndex {
  /** "asc" (default) or "desc". */
  sens?: 'asc' | 'desc';
  limite?: number;
  /** Only records it keeps count towards `limite` (the cursor goes on past the others). */
  garder?: (valeur: unknown) => boolean;
  /**
   * "desc" with a `limite` only: a key expected to be at or below the `limite`-th one, so that one
   * request from there up usually holds them all. When it holds fewer, or more than a few times
   * `limite`, the read goes on as without it.
   */
  depuis?: CleMagasin;
}

/** Table operations, either each in its own transaction or all inside one caller's transaction. */
export interface Portee {
  lire<T>(table: string, cle: CleMagasin): Promise<T | undefined>;
  /** Insert or replace. */
  mettre(table: string, valeur: unknown): Promise<void>;
  /** Insert; fails when the key exists. */
  ajouter(table: string, valeur: unknown): Promise<void>;
  supprimer(table: string, cle: CleMagasin): Promise<void>;
  mettreLot(table: string, valeurs: readonly unknown[]): Promise<void>;
  supprimerLot(table: string, cles: readonly CleMagasin[]): Promise<void>;
  vider(table: string): Promise<void>;
  lireTout<T>(table: string): Promise<T[]>;
  /** Up to `limite` records in key order, those after the key `apres` (from the first without it). */
  lirePlage<T>(table: string, apres: CleMagasin | undefined, limite: number): Promise<T[]>;
  lireSelonIndex<T>(table: string, index: string, options?: OptionsLectureIndex): Promise<T[]>;
  dernierSelonIndex<T>(table: string, index: string): Promise<T | undefined>;
}

export interface Magasin extends Portee {
  /**
   * Runs `travail` in one read-write transaction over `tables`: every write is kept, or none
   * when `travail` throws or a write fails. `travail` may await only operations of the given
   * scope: awaiting anything else (Web Crypto, timers, fetch) lets the store commit early.
   */
  transaction<R>(tables: readonly string[], travail: (portee: Portee) => Promise<R>): Promise<R>;
  /** Records of a module table that are not training records, from key counts (nothing is read). */
  compterFiches(table: string): Promise<number>;
  fermer(): void;
}

export function estMagasin(cible: Portee | Magasin): cible is Magasin {
  return typeof (cible as Magasin).transaction === 'function';
}

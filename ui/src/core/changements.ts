// What a committed write did to the module tables, told to whoever shows them (the open list,
// the home counts) so they follow without reading the tables again. The store announces it
// after each transaction that touched a module table has committed, whoever the writer was.
import type { Fiche } from './types';

export interface ChangementTable {
  /** The table was emptied first (a restore): none of what it held before is left. */
  readonly videe: boolean;
  /** Final state per id after the transaction: the record last written, or null when deleted. */
  readonly fiches: ReadonlyMap<string, Fiche | null>;
}

/** Per module table touched by one transaction. */
export type Changement = ReadonlyMap<string, ChangementTable>;

export type EcouteurChangement = (changement: Changement) => void;

// Per store connection: a test's store and the application's never hear each other.
const ecouteurs = new WeakMap<object, Set<EcouteurChangement>>();

/** Calls `ecouteur` after every committed write of `magasin` to a module table; returns the unsubscribe. */
export function ecouterChangements(magasin: object, ecouteur: EcouteurChangement): () => void {
  let liste = ecouteurs.get(magasin);
  if (!liste) ecouteurs.set(magasin, (liste = new Set()));
  liste.add(ecouteur);
  return () => void liste.delete(ecouteur);
}

type Lot = Map<string, { videe: boolean; fiches: Map<string, Fiche | null> }>;
const lots = new WeakMap<object, Lot>();

export type EcouteurEcritures = (tables: ReadonlySet<string>) => void;

const ecouteursEcritures = new WeakMap<object, Set<EcouteurEcritures>>();
const ecritesDuLot = new WeakMap<object, Set<string>>();

/**
 * Calls `ecouteur` after every committed transaction of `magasin` that wrote, with the tables it
 * wrote (any table, module or not): for whoever keeps a copy of more than the records, such as
 * the accounts or the settings. Returns the unsubscribe.
 */
export function ecouterEcritures(magasin: object, ecouteur: EcouteurEcritures): () => void {
  let liste = ecouteursEcritures.get(magasin);
  if (!liste) ecouteursEcritures.set(magasin, (liste = new Set()));
  liste.add(ecouteur);
  return () => void liste.delete(ecouteur);
}

export function annoncerEcritures(magasin: object, tables: ReadonlySet<string>): void {
  if (tables.size === 0) return;
  const lot = ecritesDuLot.get(magasin);
  if (lot) {
    for (const t of tables) lot.add(t);
    return;
  }
  for (const ecouteur of [...(ecouteursEcritures.get(magasin) ?? [])]) {
    try {
      ecouteur(tables);
    } catch (e) {
      console.error(e);
    }
  }
}

function ajouterAuLot(lot: Lot, changement: Changement): void {
  for (const [table, t] of changement) {
    let cumul = lot.get(table);
    if (!cumul || t.videe) lot.set(table, (cumul = { videe: t.videe, fiches: new Map() }));
    for (const [id, f] of t.fiches) cumul.fiches.set(id, f);
  }
}

/**
 * Runs a writer made of several transactions (examples, written one by one) and announces what
 * they did once, at the end, so that screens never show a count or a list halfway through it.
 */
export async function regrouperChangements<R>(magasin: object, travail: () => Promise<R>): Promise<R> {
  if (lots.has(magasin)) return travail();
  const lot: Lot = new Map();
  const ecrites = new Set<string>();
  lots.set(magasin, lot);
  ecritesDuLot.set(magasin, ecrites);
  try {
    return await travail();
  } finally {
    lots.delete(magasin);
    ecritesDuLot.delete(magasin);
    annoncerChangement(magasin, lot);
    annoncerEcritures(magasin, ecrites);
  }
}

export function annoncerChangement(magasin: object, changement: Changement): void {
  if (changement.size === 0) return;
  const lot = lots.get(magasin);
  if (lot) return ajouterAuLot(lot, changement);
  for (const ecouteur of [...(ecouteurs.get(magasin) ?? [])]) {
    // A listener that fails must not turn a committed write into a reported failure.
    try {
      ecouteur(changement);
    } catch (e) {
      console.error(e);
    }
  }
}

/** Collects the writes of one transaction, in order, so that the last one per id wins. */
export class SuiviChangements {
  private readonly tables = new Map<string, { videe: boolean; fiches: Map<string, Fiche | null> }>();

  constructor(private readonly suivies: ReadonlySet<string>) {}

  suit(table: string): boolean {
    return this.suivies.has(table);
  }

  private table(nom: string) {
    let t = this.tables.get(nom);
    if (!t) this.tables.set(nom, (t = { videe: false, fiches: new Map() }));
    return t;
  }

  ecrite(table: string, fiche: Fiche): void {
    if (this.suit(table)) this.table(table).fiches.set(String(fiche.id), fiche);
  }

  supprimee(table: string, id: unknown): void {
    if (this.suit(table)) this.table(table).fiches.set(String(id), null);
  }

  videe(table: string): void {
    if (!this.suit(table)) return;
    const t = this.table(table);
    t.videe = true;
    t.fiches.clear();
  }

  resultat(): Changement {
    return this.tables;
  }
}

// The period filter of the budget list: all records, this month, last month or one chosen month.
// It narrows the loaded records before search, status filter and sort, so the indicators, the
// count and the totals describe the period shown.
import { cleDIndex, decalerMois, indexMoisDeDate, moisDe, type CleMois } from './apercu';
import type { Fiche } from './types';

export const PERIODE_TOUS = 'TOUS';
export const PERIODE_MOIS_COURANT = 'MOIS_COURANT';
export const PERIODE_MOIS_DERNIER = 'MOIS_DERNIER';

/** One of the three constants, or a chosen month "AAAA-MM". */
export type Periode = string;

/** The date field each filterable module is filtered on. */
const CHAMPS_PERIODE: Readonly<Record<string, string>> = { module1: 'date_operation' };

export function champPeriode(moduleId: string): string | null {
  return CHAMPS_PERIODE[moduleId] ?? null;
}

const FORME_MOIS = /^\d{4}-(0[1-9]|1[0-2])$/;

/** The month a period stands for today, or null for "all" (or a period that means nothing). */
export function moisDePeriode(periode: Periode, maintenant: Date): CleMois | null {
  if (periode === PERIODE_MOIS_COURANT) return moisDe(maintenant);
  if (periode === PERIODE_MOIS_DERNIER) return decalerMois(moisDe(maintenant), -1);
  return FORME_MOIS.test(periode) ? periode : null;
}

const filtrees = new WeakMap<readonly Fiche[], Map<string, readonly Fiche[]>>();

/**
 * The records of the period, in the loaded order; the loaded list itself for "all". Cached per
 * loaded list and month, so the list logic's own caches stay keyed on one list per period.
 * Records whose date is empty or invalid belong to no month.
 */
export function filtrerPeriode(
  fiches: readonly Fiche[],
  cleDate: string,
  periode: Periode,
  maintenant: Date,
): readonly Fiche[] {
  const mois = moisDePeriode(periode, maintenant);
  if (mois === null) return fiches;
  let parMois = filtrees.get(fiches);
  if (!parMois) filtrees.set(fiches, (parMois = new Map()));
  const cle = `${cleDate}|${mois}`;
  let liste = parMois.get(cle);
  if (!liste) {
    const cible = Number(mois.slice(0, 4)) * 12 + Number(mois.slice(5, 7)) - 1;
    liste = fiches.filter((f) => indexMoisDeDate(f[cleDate]) === cible);
    parMois.set(cle, liste);
  }
  return liste;
}

const moisParListe = new WeakMap<readonly Fiche[], Map<string, CleMois[]>>();

/** The months kept for a list, per date field. */
function moisRetenus(fiches: readonly Fiche[]): Map<string, CleMois[]> {
  let parCle = moisParListe.get(fiches);
  if (!parCle) moisParListe.set(fiches, (parCle = new Map()));
  return parCle;
}

function ordonner(indices: Set<number>): CleMois[] {
  indices.delete(-1);
  return [...indices].sort((a, b) => b - a).map(cleDIndex);
}

/** Months that hold at least one record, newest first: the choices of "a chosen month". */
export function moisPresents(fiches: readonly Fiche[], cleDate: string): readonly CleMois[] {
  const parCle = moisRetenus(fiches);
  let mois = parCle.get(cleDate);
  if (!mois) {
    const indices = new Set<number>();
    for (const f of fiches) indices.add(indexMoisDeDate(f[cleDate]));
    parCle.set(cleDate, (mois = ordonner(indices)));
  }
  return mois;
}

/**
 * The months of a list gathered batch by batch while it is read, then handed to the complete
 * list, which the choices of months then find ready. The batches added must hold every record
 * of that list.
 */
export class MoisAuFil {
  private readonly indices = new Set<number>();

  constructor(private readonly cleDate: string) {}

  ajouter(lot: readonly Fiche[]): void {
    for (const f of lot) this.indices.add(indexMoisDeDate(f[this.cleDate]));
  }

  retenir(liste: readonly Fiche[]): void {
    moisRetenus(liste).set(this.cleDate, ordonner(new Set(this.indices)));
  }
}

// Remembered per module for the life of the window, as the rest of the list state.
const periodes = new Map<string, Periode>();

export function memoriserPeriode(moduleId: string, periode: Periode): void {
  periodes.set(moduleId, periode);
}

export function rappelerPeriode(moduleId: string): Periode {
  return periodes.get(moduleId) ?? PERIODE_TOUS;
}

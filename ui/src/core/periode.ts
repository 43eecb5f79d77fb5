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

/** Per month index (-1 for no valid date), how many records of a list fall in it. */
type Comptes = Map<number, number>;

// Per list and date field: the months' counts, which a change carries over to the list it
// makes, and the months present, newest first, worked out from them when first asked for.
const comptesParListe = new WeakMap<readonly Fiche[], Map<string, Comptes>>();
const moisParListe = new WeakMap<readonly Fiche[], Map<string, readonly CleMois[]>>();

function compter(comptes: Comptes, fiches: Iterable<Fiche>, cleDate: string, pas: number): void {
  for (const f of fiches) {
    const i = indexMoisDeDate(f[cleDate]);
    comptes.set(i, (comptes.get(i) ?? 0) + pas);
  }
}

function comptesRetenus(fiches: readonly Fiche[]): Map<string, Comptes> {
  let parCle = comptesParListe.get(fiches);
  if (!parCle) comptesParListe.set(fiches, (parCle = new Map()));
  return parCle;
}

/** Months that hold at least one record, newest first: the choices of "a chosen month". */
export function moisPresents(fiches: readonly Fiche[], cleDate: string): readonly CleMois[] {
  let parCle = moisParListe.get(fiches);
  if (!parCle) moisParListe.set(fiches, (parCle = new Map()));
  let mois = parCle.get(cleDate);
  if (!mois) {
    const retenus = comptesRetenus(fiches);
    let comptes = retenus.get(cleDate);
    if (!comptes) {
      compter((comptes = new Map()), fiches, cleDate, 1);
      retenus.set(cleDate, comptes);
    }
    const indices = [...comptes].filter(([i, n]) => i !== -1 && n > 0).map(([i]) => i);
    parCle.set(cleDate, (mois = indices.sort((a, b) => b - a).map(cleDIndex)));
  }
  return mois;
}

/**
 * The months of a list made from another by a change, from the records that left it and those
 * that came, instead of every record again.
 */
export function reporterMois(
  ancienne: readonly Fiche[],
  nouvelle: readonly Fiche[],
  parties: readonly Fiche[],
  venues: readonly Fiche[],
): void {
  const avant = comptesParListe.get(ancienne);
  if (!avant || comptesParListe.has(nouvelle)) return;
  const apres = new Map<string, Comptes>();
  for (const [cleDate, comptes] of avant) {
    const suivants = new Map(comptes);
    compter(suivants, parties, cleDate, -1);
    compter(suivants, venues, cleDate, 1);
    apres.set(cleDate, suivants);
  }
  comptesParListe.set(nouvelle, apres);
}

/**
 * The months of a list gathered batch by batch while it is read, then handed to the complete
 * list, which the choices of months then find ready. The batches added must hold every record
 * of that list.
 */
export class MoisAuFil {
  private readonly comptes: Comptes = new Map();

  constructor(private readonly cleDate: string) {}

  ajouter(lot: readonly Fiche[]): void {
    compter(this.comptes, lot, this.cleDate, 1);
  }

  retenir(liste: readonly Fiche[]): void {
    comptesRetenus(liste).set(this.cleDate, new Map(this.comptes));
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

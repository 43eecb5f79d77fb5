// Figures of the home screen: the month's budget, the due dates ahead and the goals' progress.
// Pure functions over records already read (examples and training records already sorted out by
// `baseApercu`), with "now" passed in so that month and day boundaries are testable.
import { NOMS_MOIS, NOMS_MOIS_COURTS, verifierDate } from './dates';
import { estActive, estEntree } from './formules';
import { formaterMontant } from './nombres';
import type { Fiche, Valeurs } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

// ---- months and days ----

/** A month as "AAAA-MM", so that text order is time order. */
export type CleMois = string;

const deux = (n: number) => String(n).padStart(2, '0');

export function cleMois(annee: number, mois: number): CleMois {
  return `${String(annee).padStart(4, '0')}-${deux(mois)}`;
}

/** The device's local month. */
export function moisDe(maintenant: Date): CleMois {
  return cleMois(maintenant.getFullYear(), maintenant.getMonth() + 1);
}

/** The month `n` months after (negative: before) `cle`; counted on year and month, never on days. */
export function decalerMois(cle: CleMois, n: number): CleMois {
  return cleDIndex(indexMois(cle) + n);
}

const chiffre = (s: string, i: number) => s.charCodeAt(i) - 48;
const estChiffre = (s: string, i: number) => chiffre(s, i) >= 0 && chiffre(s, i) <= 9;

/**
 * The month of a JJ/MM/AAAA date as year × 12 + month − 1, or −1 when the date is empty or would
 * be refused at saving (same rules as verifierDate). Read once per record on every arrival home,
 * so it allocates nothing.
 */
export function indexMoisDeDate(valeur: unknown): number {
  if (typeof valeur !== 'string') return -1;
  const s = valeur.length === 10 ? valeur : valeur.trim();
  if (s.length !== 10 || s.charCodeAt(2) !== 47 || s.charCodeAt(5) !== 47) return -1;
  // Unrolled rather than a loop over a list of positions, which would be built on every call.
  if (!estChiffre(s, 0) || !estChiffre(s, 1) || !estChiffre(s, 3) || !estChiffre(s, 4)) return -1;
  if (!estChiffre(s, 6) || !estChiffre(s, 7) || !estChiffre(s, 8) || !estChiffre(s, 9)) return -1;
  const jour = chiffre(s, 0) * 10 + chiffre(s, 1);
  const mois = chiffre(s, 3) * 10 + chiffre(s, 4);
  const annee = chiffre(s, 6) * 1000 + chiffre(s, 7) * 100 + chiffre(s, 8) * 10 + chiffre(s, 9);
  if (mois < 1 || mois > 12 || annee < 1900 || annee > 2100 || jour < 1) return -1;
  const bissextile = (annee % 4 === 0 && annee % 100 !== 0) || annee % 400 === 0;
  const jours = mois === 2 ? (bissextile ? 29 : 28) : mois === 4 || mois === 6 || mois === 9 || mois === 11 ? 30 : 31;
  return jour > jours ? -1 : annee * 12 + mois - 1;
}

function indexMois(cle: CleMois): number {
  return Number(cle.slice(0, 4)) * 12 + Number(cle.slice(5, 7)) - 1;
}

/** The month of an index from indexMoisDeDate. */
export function cleDIndex(index: number): CleMois {
  return cleMois(Math.floor(index / 12), (index % 12) + 1);
}

/** The month of a JJ/MM/AAAA date, or null for an empty or invalid one (ignored by the figures). */
export function moisDeDate(valeur: unknown): CleMois | null {
  const i = indexMoisDeDate(valeur);
  return i < 0 ? null : cleDIndex(i);
}

/** Days since 1970-01-01 of a JJ/MM/AAAA date (calendar days, no time zone), or null. */
export function jourDeDate(valeur: unknown): number | null {
  const v = verifierDate(texteValeur(valeur));
  if (!v.valide) return null;
  return Date.UTC(Number(v.iso.slice(0, 4)), Number(v.iso.slice(5, 7)) - 1, Number(v.iso.slice(8, 10))) / 86_400_000;
}

/** Today's local date in the same count of days. */
export function jourDe(maintenant: Date): number {
  return Date.UTC(maintenant.getFullYear(), maintenant.getMonth(), maintenant.getDate()) / 86_400_000;
}

/** "Décembre 2026". */
export function libelleMois(cle: CleMois): string {
  return `${NOMS_MOIS[Number(cle.slice(5, 7)) - 1] ?? cle} ${cle.slice(0, 4)}`;
}

/** "déc." — the chart's axis. */
export function libelleMoisCourt(cle: CleMois): string {
  return NOMS_MOIS_COURTS[Number(cle.slice(5, 7)) - 1] ?? cle;
}

/** As the amount format rounds: to the nearest integer, halves upwards, and never −0. */
export function arrondirMontant(n: number): number {
  const r = Math.round(n);
  return r === 0 ? 0 : r;
}

// ---- which records count ----

/**
 * The records the figures read, as the list's indicators choose them: the real ones, or the
 * examples while nothing else exists. Training records never count.
 */
export function baseApercu<T extends Valeurs>(fiches: readonly T[]): readonly T[] {
  const horsFormation = fiches.filter((f) => f.est_formation !== true);
  const reelles = horsFormation.filter((f) => f.est_exemple !== true);
  return reelles.length > 0 ? reelles : horsFormation;
}

// ---- the month's budget (module 1) ----

export interface MoisBudget {
  mois: CleMois;
  entrees: number;
  sorties: number;
}

export interface ResumeBudget {
  mois: CleMois;
  entrees: number;
  sorties: number;
  /** Rounded from the exact difference, as the list's "Solde net". */
  solde: number;
  /** The last months, oldest first, the current one last. */
  serie: MoisBudget[];
  /** The current month's outflows by category, largest first. */
  categories: { categorie: string; montant: number }[];
}

export const SANS_CATEGORIE = 'Sans catégorie';

/** Budget records (already through `baseApercu`): active ones, by month of `date_operation`. */
export function resumeBudget(fiches: readonly Valeurs[], maintenant: Date, nbMois = 6): ResumeBudget {
  const courant = moisDe(maintenant);
  const fin = indexMois(courant);
  const debut = fin - (nbMois - 1);
  // Per month of the window, oldest first.
  const entrees = new Float64Array(nbMois);
  const sorties = new Float64Array(nbMois);
  const categories = new Map<string, number>();
  for (const f of fiches) {
    const mois = indexMoisDeDate(f.date_operation);
    if (mois < debut || mois > fin || !estActive(f)) continue;
    const montant = nombreOuZero(f.montant_mvt);
    const i = mois - debut;
    if (estEntree(f)) entrees[i] = (entrees[i] as number) + montant;
    else {
      sorties[i] = (sorties[i] as number) + montant;
      if (mois === fin) {
        const cat = texteValeur(f.categorie).trim() || SANS_CATEGORIE;
        categories.set(cat, (categories.get(cat) ?? 0) + montant);
      }
    }
  }
  const serie: MoisBudget[] = [];
  for (let i = 0; i < nbMois; i++) {
    serie.push({
      mois: cleDIndex(debut + i),
      entrees: arrondirMontant(entrees[i] as number),
      sorties: arrondirMontant(sorties[i] as number),
    });
  }
  const e = entrees[nbMois - 1] as number;
  const s = sorties[nbMois - 1] as number;
  return {
    mois: courant,
    entrees: arrondirMontant(e),
    sorties: arrondirMontant(s),
    solde: arrondirMontant(e - s),
    serie,
    categories: [...categories]
      .map(([categorie, montant]) => ({ categorie, montant: arrondirMontant(montant) }))
      .sort((a, b) => b.montant - a.montant || a.categorie.localeCompare(b.categorie, 'fr')),
  };
}

/**
 * The category of the latest record (by last change) of that direction, so that quick add starts
 * where the user usually is; null when there is none.
 */
export function categorieRecente(fiches: readonly Valeurs[], entree: boolean): string | null {
  let meilleure: { quand: string; categorie: string } | null = null;
  for (const f of fiches) {
    if (estEntree(f) !== entree) continue;
    const categorie = texteValeur(f.categorie).trim();
    if (categorie === '') continue;
    const quand = texteValeur(f.modifie_le);
    if (!meilleure || quand > meilleure.quand) meilleure = { quand, categorie };
  }
  return meilleure?.categorie ?? null;
}

// ---- due dates (modules 4 and 5) ----

export const STATUT_SOLDE = 'Soldé';

export type NatureEcheance = 'credit' | 'creance' | 'dette';

export interface Echeance {
  moduleId: 'module4' | 'module5';
  id: string;
  nature: NatureEcheance;
  reference: string;
  tiers: string;
  date: string;
  /** Days from today: negative when overdue. */
  jours: number;
  enRetard: boolean;
  /** The instalment (credit) or what is still due (debt, claim). */
  montant: number;
  telephone: string;
}

function resteModule5(f: Valeurs): number {
  return Math.max(0, nombreOuZero(f.montant_attendu) - nombreOuZero(f.montant_verse));
}

function resteCredit(f: Valeurs): number {
  return Math.max(
    0,
    Math.max(0, nombreOuZero(f.quantite) * nombreOuZero(f.prix_unitaire)) - nombreOuZero(f.montant_verse),
  );
}

/**
 * Credit instalments and promised debt or claim dates that are not settled, due within `horizon`
 * days or already overdue: the overdue ones first (the oldest first), then by date, then the
 * larger amount first.
 */
export function echeancesAVenir(
  credits: readonly Fiche[],
  dettes: readonly Fiche[],
  maintenant: Date,
  horizon = 30,
): Echeance[] {
  const aujourdhui = jourDe(maintenant);
  const liste: Echeance[] = [];
  const ajouter = (f: Fiche, moduleId: Echeance['moduleId'], cleDate: string) => {
    if (texteValeur(f.statut) === STATUT_SOLDE || !estActive(f)) return;
    const jour = jourDeDate(f[cleDate]);
    if (jour === null || jour - aujourdhui > horizon) return;
    const credit = moduleId === 'module4';
    const reste = credit ? resteCredit(f) : resteModule5(f);
    const mensualite = nombreOuZero(f.prix_unitaire);
    liste.push({
      moduleId,
      id: f.id,
      nature: credit ? 'credit' : estEntree(f) ? 'creance' : 'dette',
      reference: texteValeur(credit ? f.numero_credit : f.numero_dossier).trim() || f.id,
      tiers: texteValeur(credit ? f.organisme_preteur : f.nom_tiers).trim(),
      date: texteValeur(f[cleDate]).trim(),
      jours: jour - aujourdhui,
      enRetard: jour < aujourdhui,
      // The last instalment can be smaller than the others.
      montant: arrondirMontant(credit && mensualite > 0 && reste > 0 ? Math.min(mensualite, reste) : reste),
      telephone: credit ? '' : texteValeur(f.telephone).trim(),
    });
  };
  for (const f of credits) ajouter(f, 'module4', 'date_prochaine');
  for (const f of dettes) ajouter(f, 'module5', 'date_promise');
  return liste.sort(
    (a, b) =>
      Number(b.enRetard) - Number(a.enRetard) ||
      a.jours - b.jours ||
      b.montant - a.montant ||
      a.reference.localeCompare(b.reference, 'fr'),
  );
}

/** "aujourd'hui", "demain", "dans 3 jours", "en retard de 2 jours". */
export function texteDelai(jours: number): string {
  if (jours === 0) return "aujourd'hui";
  if (jours === 1) return 'demain';
  if (jours > 1) return `dans ${jours} jours`;
  const n = -jours;
  return `en retard de ${n} jour${n > 1 ? 's' : ''}`;
}

/** A claim whose person has a number WhatsApp can reach. */
export function rappelPossible(e: Echeance): boolean {
  return e.nature === 'creance' && e.telephone.replace(/\D/g, '').length >= 8;
}

// ---- goals (modules 2 and 3) ----

export interface Objectif {
  id: string;
  libelle: string;
  verse: number;
  cible: number;
  reste: number;
  /** 0–100, capped. */
  pourcentage: number;
}

/** Goal statuses after which a goal no longer shows. */
const STATUTS_CLOS = new Set(['Objectif atteint', 'Réalisé']);

/** One entry per open goal (not reached, not cancelled), the closest to its target first. */
export function progressionObjectifs(fiches: readonly Fiche[], cleLibelle: string): Objectif[] {
  const liste: Objectif[] = [];
  for (const f of fiches) {
    if (!estActive(f) || STATUTS_CLOS.has(texteValeur(f.statut))) continue;
    const cible = Math.max(0, nombreOuZero(f.quantite) * nombreOuZero(f.prix_unitaire));
    const verse = Math.max(0, nombreOuZero(f.montant_verse));
    const pourcentage = cible > 0 ? Math.min(100, (verse / cible) * 100) : verse > 0 ? 100 : 0;
    liste.push({
      id: f.id,
      libelle: texteValeur(f[cleLibelle]).trim() || f.id,
      verse: arrondirMontant(verse),
      cible: arrondirMontant(cible),
      reste: arrondirMontant(Math.max(0, cible - verse)),
      pourcentage,
    });
  }
  return liste.sort((a, b) => b.pourcentage - a.pourcentage || a.libelle.localeCompare(b.libelle, 'fr'));
}

/** "62 %": cut, not rounded, so that a goal shows 100 % only once it is reached. */
export function textePourcentage(p: number): string {
  return `${Math.floor(p)}\u00a0%`;
}

/** The polite reminder a claim's person receives on WhatsApp, with what is still due. */
export function messageRappel(e: Echeance, signataire: string, devise: string): string {
  const nom = e.tiers.replace(/\s*\([^)]*\)\s*/g, ' ').trim();
  const lignes = [
    `Bonjour${nom ? ` ${nom}` : ''},`,
    `J'espère que vous allez bien. Petit rappel amical au sujet de notre arrangement (dossier ${e.reference}) : il reste ${formaterMontant(e.montant, devise)} à régler, convenu pour le ${e.date}.`,
    "Merci d'avance pour votre règlement, et belle journée.",
  ];
  if (signataire.trim()) lignes.push(signataire.trim());
  return lignes.join('\n');
}

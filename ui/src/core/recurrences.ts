// Monthly entries proposed on the home: a budget entry marked "Répéter chaque mois" is a rule
// that asks to be entered once a month, and a credit with an instalment asks for it by its next
// due date. A rule lives on its entry, in stored properties the catalogue does not list, so it
// travels with the record (backups, packages, joined devices) with no format of its own. Those
// properties may come from a file or a peer: they are read here within bounds, and anything else
// reads as no rule.
import { arrondirMontant, indexMoisDeDate, jourDe, jourDeDate, moisDe, STATUT_SOLDE } from './apercu';
import { calculerChamps } from './calcul';
import { estActive, estEntree } from './formules';
import type { DefinitionModule, Fiche, Valeurs } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

/** Day of the month a rule asks for (1–31); its presence makes the entry a rule. */
export const CLE_RECURRENCE_JOUR = 'recurrence_jour';
/** On an entry made from a rule: the rule's id. */
export const CLE_RECURRENCE_DE = 'recurrence_de';
/**
 * On a rule: the months the user chose to skip, as one text ("2027-03 2027-04"). Records stay
 * flat (text, number, boolean) so that files and devices take them as any other record.
 */
export const CLE_RECURRENCE_IGNORES = 'recurrence_ignores';

export const MESSAGE_JOUR_RECURRENCE = 'Indiquez un jour du mois entre 1 et 31.';

/** Skipped months kept on a rule: a year is all the panel ever looks back on. */
export const MOIS_IGNORES_MAX = 12;
// Ids are uuids; a longer text is not one of ours.
const LONGUEUR_MAX_ID = 128;
const MOIS = /^\d{4}-(0[1-9]|1[0-2])$/;

/** The rule's day, or null when the value is not a whole day 1–31 (no rule). */
export function jourRecurrence(valeur: unknown): number | null {
  const n =
    typeof valeur === 'number' ? valeur : typeof valeur === 'string' && /^\d{1,2}$/.test(valeur) ? Number(valeur) : NaN;
  return Number.isInteger(n) && n >= 1 && n <= 31 ? n : null;
}

/** The skipped months of a stored text: well-formed months only, once each, the latest kept. */
export function moisIgnores(valeur: unknown): string[] {
  if (typeof valeur !== 'string') return [];
  const mois = new Set<string>();
  // A hostile text is bounded by the record's size already; only its head is looked at.
  for (const m of valeur.slice(0, MOIS_IGNORES_MAX * 4 * 8).split(/[\s,;]+/)) if (MOIS.test(m)) mois.add(m);
  return [...mois].sort().slice(-MOIS_IGNORES_MAX);
}

/** The rule an entry was made from, or null. */
export function regleDOrigine(fiche: Valeurs): string | null {
  const v = fiche[CLE_RECURRENCE_DE];
  return typeof v === 'string' && v !== '' && v.length <= LONGUEUR_MAX_ID ? v : null;
}

function joursDuMois(annee: number, mois: number): number {
  return new Date(Date.UTC(annee, mois, 0)).getUTCDate();
}

/** The rule's day within a month: the 31st is the 30th in April and the 28th or 29th in February. */
export function jourDansMois(jour: number, annee: number, mois: number): number {
  return Math.min(jour, joursDuMois(annee, mois));
}

const deux = (n: number) => String(n).padStart(2, '0');

/** JJ/MM/AAAA one month after a JJ/MM/AAAA date, the day kept where the month has it; null if invalid. */
export function moisSuivant(date: unknown): string | null {
  const jour = jourDeDate(date);
  if (jour === null) return null;
  const d = new Date(jour * 86_400_000);
  const decembre = d.getUTCMonth() === 11;
  const annee = d.getUTCFullYear() + (decembre ? 1 : 0);
  const mois = decembre ? 1 : d.getUTCMonth() + 2;
  return `${deux(jourDansMois(d.getUTCDate(), annee, mois))}/${deux(mois)}/${annee}`;
}

export type NatureProposition = 'regle' | 'credit';

export interface Proposition {
  nature: NatureProposition;
  moduleId: 'module1' | 'module4';
  /** The rule's entry, or the credit. */
  id: string;
  libelle: string;
  montant: number;
  /** Due date, JJ/MM/AAAA. */
  date: string;
  /** Day of the month it is due. */
  jour: number;
  /** Days from today: negative when overdue. */
  jours: number;
  enRetard: boolean;
  /** A rule's direction; a credit's instalment goes out. */
  entree: boolean;
  /** The record's version the proposal was read from. */
  version: number;
  /** The rule's entry or the credit, as read. */
  fiche: Fiche;
}

function version(f: Fiche): number {
  const v = Number(f.version_enregistrement);
  return Number.isFinite(v) && v >= 1 ? Math.trunc(v) : 1;
}

/**
 * What is still to enter this month (the month of `maintenant`): each rule neither entered nor
 * skipped this month, and each open credit whose next instalment falls this month or before.
 * Overdue first (the oldest first), then by date, then by description. Budget entries and credits
 * are those the home reads (training records sorted out); examples propose nothing, since what is
 * entered from a proposal is real money.
 */
export function propositionsDuMois(
  budget: readonly Fiche[],
  credits: readonly Fiche[],
  maintenant: Date,
): Proposition[] {
  const courant = moisDe(maintenant);
  const indexCourant = maintenant.getFullYear() * 12 + maintenant.getMonth();
  const aujourdhui = jourDe(maintenant);
  const annee = maintenant.getFullYear();
  const mois = maintenant.getMonth() + 1;

  const saisies = new Set<string>();
  for (const f of budget) {
    const regle = regleDOrigine(f);
    if (regle !== null && indexMoisDeDate(f.date_operation) === indexCourant) saisies.add(regle);
  }

  const liste: Proposition[] = [];
  for (const f of budget) {
    const jourRegle = jourRecurrence(f[CLE_RECURRENCE_JOUR]);
    if (jourRegle === null || f.est_exemple === true || !estActive(f) || saisies.has(f.id)) continue;
    // The entry itself is its own month's; a rule dated ahead starts then.
    if (indexMoisDeDate(f.date_operation) >= indexCourant) continue;
    if (moisIgnores(f[CLE_RECURRENCE_IGNORES]).includes(courant)) continue;
    const jour = jourDansMois(jourRegle, annee, mois);
    const date = `${deux(jour)}/${deux(mois)}/${annee}`;
    const jours = (jourDeDate(date) as number) - aujourdhui;
    liste.push({
      nature: 'regle',
      moduleId: 'module1',
      id: f.id,
      libelle: texteValeur(f.libelle_operation).trim() || texteValeur(f.numero_mvt).trim() || f.id,
      montant: arrondirMontant(nombreOuZero(f.montant_mvt)),
      date,
      jour,
      jours,
      enRetard: jours < 0,
      entree: estEntree(f),
      version: version(f),
      fiche: f,
    });
  }

  for (const f of credits) {
    if (f.est_exemple === true || texteValeur(f.statut) === STATUT_SOLDE || !estActive(f)) continue;
    const mensualite = nombreOuZero(f.prix_unitaire);
    const reste = resteCredit(f);
    const echeance = jourDeDate(f.date_prochaine);
    if (mensualite <= 0 || reste <= 0 || echeance === null) continue;
    if (indexMoisDeDate(f.date_prochaine) > indexCourant) continue;
    const date = texteValeur(f.date_prochaine).trim();
    liste.push({
      nature: 'credit',
      moduleId: 'module4',
      id: f.id,
      libelle: texteValeur(f.organisme_preteur).trim() || texteValeur(f.numero_credit).trim() || f.id,
      montant: arrondirMontant(mensualiteDue(f)),
      date,
      jour: Number(date.slice(0, 2)),
      jours: echeance - aujourdhui,
      enRetard: echeance < aujourdhui,
      entree: false,
      version: version(f),
      fiche: f,
    });
  }

  // Days from today put the overdue first, the oldest first.
  return liste.sort((a, b) => a.jours - b.jours || a.libelle.localeCompare(b.libelle, 'fr'));
}

function resteCredit(f: Valeurs): number {
  const total = Math.max(0, nombreOuZero(f.quantite) * nombreOuZero(f.prix_unitaire));
  return Math.max(0, total - nombreOuZero(f.montant_verse));
}

/** The instalment a credit asks for: the monthly amount, or what is left when that is less. */
export function mensualiteDue(f: Valeurs): number {
  return Math.min(nombreOuZero(f.prix_unitaire), resteCredit(f));
}

/**
 * The entry a rule makes when entered: the rule's values dated today, a fresh number, and the
 * rule's id, but not the rule itself (the new entry asks for nothing).
 */
export function valeursDepuisRegle(module: DefinitionModule, regle: Fiche, maintenant: Date): Valeurs {
  const valeurs: Valeurs = {};
  for (const champ of module.champs) {
    if (champ.type === 'calcule') continue;
    if (champ.auto) valeurs[champ.cle] = champ.auto(maintenant);
    else valeurs[champ.cle] = regle[champ.cle] ?? '';
  }
  valeurs[CLE_RECURRENCE_DE] = regle.id;
  return calculerChamps(module, valeurs);
}

/** The text to store for the rule's skipped months with `mois` added (only the latest are kept). */
export function ignoresAvec(regle: Valeurs, mois: string): string {
  return moisIgnores([...moisIgnores(regle[CLE_RECURRENCE_IGNORES]), mois].join(' ')).join(' ');
}

/** The rule's day a new entry's form starts with: the entry's own day, else the 1st. */
export function jourParDefaut(date: unknown): number {
  const s = texteValeur(date).trim();
  return jourDeDate(s) === null ? 1 : Number(s.slice(0, 2));
}

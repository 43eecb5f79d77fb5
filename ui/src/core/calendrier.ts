// The calendar behind the date entry control, without its drawing: which month opens, the day
// grid, the decade jumps and the value a chosen day gives.
import { dateDuJour, verifierDate } from './dates';

export const ANNEE_MIN_CALENDRIER = 1920;
export const ANNEE_MAX_CALENDRIER = 2050;
/** Two touches closer than this select the segment under the caret, like a double click. */
export const DELAI_DOUBLE_TOUCHE_MS = 320;

export const MOIS_CALENDRIER = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
] as const;

/** Weeks begin on Monday. */
export const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'] as const;

export interface MoisAffiche {
  annee: number;
  /** 1 to 12. */
  mois: number;
}

export function anneesCalendrier(): number[] {
  return Array.from({ length: ANNEE_MAX_CALENDRIER - ANNEE_MIN_CALENDRIER + 1 }, (_, i) => ANNEE_MIN_CALENDRIER + i);
}

/** The month shown on opening: the value's when it is a valid date, else today's. */
export function moisAOuvrir(valeur: string, maintenant: Date = new Date()): MoisAffiche {
  const verif = verifierDate(valeur);
  if (verif.valide) return { annee: Number(verif.iso.slice(0, 4)), mois: Number(verif.iso.slice(5, 7)) };
  return { annee: maintenant.getFullYear(), mois: maintenant.getMonth() + 1 };
}

/** Blanks (null) up to the first day's weekday counted from Monday, then the days 1…n. */
export function grilleMois({ annee, mois }: MoisAffiche): (number | null)[] {
  const premier = new Date(Date.UTC(annee, mois - 1, 1)).getUTCDay();
  const nbJours = new Date(Date.UTC(annee, mois, 0)).getUTCDate();
  const blancs = (premier + 6) % 7;
  return [...Array<null>(blancs).fill(null), ...Array.from({ length: nbJours }, (_, i) => i + 1)];
}

/** "-10a" and "+10a": ten years back or on, kept inside the calendar's years. */
export function decalerDecennie(annee: number, sens: -1 | 1): number {
  return Math.min(ANNEE_MAX_CALENDRIER, Math.max(ANNEE_MIN_CALENDRIER, annee + 10 * sens));
}

export function dateChoisie(jour: number, { annee, mois }: MoisAffiche): string {
  return `${String(jour).padStart(2, '0')}/${String(mois).padStart(2, '0')}/${annee}`;
}

/** The value's day when it falls in the shown month (marked active), else null. */
export function jourActif(valeur: string, affiche: MoisAffiche): number | null {
  const verif = verifierDate(valeur);
  if (!verif.valide) return null;
  const [annee, mois, jour] = verif.iso.split('-').map(Number);
  return annee === affiche.annee && mois === affiche.mois ? (jour ?? null) : null;
}

// The calendar popover's month grid and its year bounds.

export const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'] as const;
export const ANNEE_MIN = 1920;
export const ANNEE_MAX = 2050;

/** Blanks before day 1 (weeks start on Monday) and the number of days of the month (1–12). */
export function grilleMois(annee: number, mois: number): { blancs: number; jours: number } {
  const premier = new Date(annee, mois - 1, 1).getDay();
  return { blancs: (premier + 6) % 7, jours: new Date(annee, mois, 0).getDate() };
}

export function borneAnnee(annee: number): number {
  return Math.min(ANNEE_MAX, Math.max(ANNEE_MIN, annee));
}

/** Month and year a valid JJ/MM/AAAA names, else those of `repli`. */
export function moisAffiche(valeur: string, valide: boolean, repli: Date): { annee: number; mois: number } {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(valeur.trim());
  if (valide && m) return { annee: borneAnnee(Number(m[3])), mois: Number(m[2]) };
  return { annee: borneAnnee(repli.getFullYear()), mois: repli.getMonth() + 1 };
}

export function dateChoisie(annee: number, mois: number, jour: number): string {
  const d = (n: number) => String(n).padStart(2, '0');
  return `${d(jour)}/${d(mois)}/${annee}`;
}

/** The day a JJ/MM/AAAA text names when it falls in the shown month, else 0. */
export function jourDans(valeur: string, annee: number, mois: number): number {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(valeur.trim());
  return m && Number(m[2]) === mois && Number(m[3]) === annee ? Number(m[1]) : 0;
}

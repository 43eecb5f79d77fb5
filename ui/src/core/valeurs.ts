// How stored values are read when they are added, compared or searched. Records come from the
// form, CSV files, backups and other devices, so a value may be a number, a numeric text, an
// empty text or anything else.

/** The value as a number; empty, missing or non-numeric values count as 0. */
export function nombreOuZero(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur === 'string' && valeur.trim() !== '') {
    const n = Number(valeur);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** The value as text: missing values give the empty text, numbers their plain decimal form. */
export function texteValeur(valeur: unknown): string {
  if (valeur === undefined || valeur === null) return '';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur) ?? '';
}

export function estVide(valeur: unknown): boolean {
  return texteValeur(valeur).trim() === '';
}

/** Digits grouped by three from the right with ordinary spaces: "1234567" → "1 234 567". */
export function grouperChiffres(chiffres: string): string {
  return chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

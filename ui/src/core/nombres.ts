// Digit-only number entry and the amount format shown in lists, documents and summaries.
import { grouperChiffres } from './valeurs';

export const DEVISE_PAR_DEFAUT = 'FCFA';

const ESPACES = /[ \u00A0\u202F]/g;

function sansEspaces(texte: string): string {
  return texte.replace(ESPACES, '').replace(',', '.');
}

/** What the number box stores: a number, or "" when nothing usable was typed. */
export function lireNombreSaisi(texte: string): number | '' {
  const reste = sansEspaces(texte).replace(/[^0-9-]/g, '');
  if (reste === '' || reste === '-' || reste === '.' || reste === '-.') return '';
  const n = Number(reste);
  return Number.isNaN(n) ? '' : n;
}

/** The box shows the raw value while focused (typing is not disturbed) and digit groups otherwise. */
export function afficherNombreSaisi(valeur: unknown, focalise: boolean): string {
  if (valeur === undefined || valeur === null || valeur === '') return '';
  const texte = String(valeur);
  if (focalise) return texte;
  const nettoye = sansEspaces(texte);
  const n = Number(nettoye);
  if (nettoye === '' || !Number.isFinite(n)) return texte;
  const entier = Math.trunc(Math.abs(n));
  return (n < 0 ? '-' : '') + grouperChiffres(entier.toFixed(0));
}

export function formaterMontant(valeur: unknown, devise: string = DEVISE_PAR_DEFAUT): string {
  const n = typeof valeur === 'number' ? valeur : Number(valeur);
  // Math.round rounds halves upwards (−2.5 → −2), and −0.4 → −0 shows without a sign.
  const arrondi = Number.isFinite(n) ? Math.round(n) : 0;
  return `${arrondi < 0 ? '-' : ''}${grouperChiffres(Math.abs(arrondi).toFixed(0))} ${devise}`;
}

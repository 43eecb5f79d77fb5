// An amount written out in French words for papers people sign ("cinquante mille francs CFA"),
// in the traditional spelling: hyphens only between tens and units under a hundred, "et" before
// "un" and "onze" up to seventy, "vingt" and "cent" plural when they end the number or come before
// "millions" or "milliards" (nouns) but not before "mille", which never varies.

const UNITES = [
  'zéro',
  'un',
  'deux',
  'trois',
  'quatre',
  'cinq',
  'six',
  'sept',
  'huit',
  'neuf',
  'dix',
  'onze',
  'douze',
  'treize',
  'quatorze',
  'quinze',
  'seize',
] as const;
const DIZAINES = ['', '', 'vingt', 'trente', 'quarante', 'cinquante', 'soixante'] as const;

/** Above this, a paper shows the figures alone: no household amount comes near it. */
export const MONTANT_EN_LETTRES_MAX = 999_999_999_999_999;

/** 0–99; `pluriel`: "quatre-vingts" takes its s (nothing but "mille" follows). */
function moinsDeCent(n: number, pluriel: boolean): string {
  if (n < 17) return UNITES[n]!;
  if (n < 20) return `dix-${UNITES[n - 10]}`;
  if (n < 70) {
    const dizaine = DIZAINES[Math.floor(n / 10)]!;
    const unite = n % 10;
    if (unite === 0) return dizaine;
    return unite === 1 ? `${dizaine} et un` : `${dizaine}-${UNITES[unite]}`;
  }
  if (n < 80) return n === 71 ? 'soixante et onze' : `soixante-${moinsDeCent(n - 60, false)}`;
  if (n === 80) return pluriel ? 'quatre-vingts' : 'quatre-vingt';
  return `quatre-vingt-${moinsDeCent(n - 80, false)}`;
}

/** 0–999. */
function moinsDeMille(n: number, pluriel: boolean): string {
  const centaines = Math.floor(n / 100);
  const reste = n % 100;
  if (centaines === 0) return moinsDeCent(reste, pluriel);
  const cent = centaines === 1 ? 'cent' : `${UNITES[centaines]} cent`;
  if (reste === 0) return centaines > 1 && pluriel ? `${cent}s` : cent;
  return `${cent} ${moinsDeCent(reste, pluriel)}`;
}

/** 0–999 999. */
function moinsDUnMillion(n: number): string {
  const milliers = Math.floor(n / 1000);
  const reste = n % 1000;
  const mille = milliers === 0 ? '' : milliers === 1 ? 'mille' : `${moinsDeMille(milliers, false)} mille`;
  if (reste === 0 && milliers > 0) return mille;
  return [mille, moinsDeMille(reste, true)].filter((t) => t !== '').join(' ');
}

/** A whole number of 0 or more, up to MONTANT_EN_LETTRES_MAX, in words. */
export function nombreEnLettres(n: number): string {
  const milliards = Math.floor(n / 1e9);
  const millions = Math.floor((n % 1e9) / 1e6);
  const reste = n % 1e6;
  const parties: string[] = [];
  if (milliards > 0) parties.push(milliards === 1 ? 'un milliard' : `${moinsDUnMillion(milliards)} milliards`);
  if (millions > 0) parties.push(millions === 1 ? 'un million' : `${moinsDeMille(millions, true)} millions`);
  if (reste > 0 || parties.length === 0) parties.push(moinsDUnMillion(reste));
  return parties.join(' ');
}

export interface UniteMonetaire {
  singulier: string;
  pluriel: string;
}

export const FRANCS_CFA: UniteMonetaire = { singulier: 'franc CFA', pluriel: 'francs CFA' };

/**
 * The amount rounded as the amount format rounds, in words with its currency ("un million de
 * francs CFA", "deux cent un francs CFA"); null when it is not a finite amount or beyond the bound.
 */
export function montantEnLettres(valeur: number, unite: UniteMonetaire = FRANCS_CFA): string | null {
  if (!Number.isFinite(valeur)) return null;
  const arrondi = Math.round(valeur);
  const n = Math.abs(arrondi);
  if (n > MONTANT_EN_LETTRES_MAX) return null;
  const mots = nombreEnLettres(n);
  const nom = n <= 1 ? unite.singulier : unite.pluriel;
  // "un million de francs", but "un million deux cents francs".
  const de = n >= 1e6 && n % 1e6 === 0 ? 'de ' : '';
  return `${arrondi < 0 ? 'moins ' : ''}${mots} ${de}${nom}`;
}

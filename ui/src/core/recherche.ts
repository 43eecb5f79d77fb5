// Accent- and case-insensitive search text of a record.
import type { Valeurs } from './types';
import { texteValeur } from './valeurs';

const MARQUES_COMBINANTES = /[\u0300-\u036f]/g;

function sansAccents(texte: string): string {
  return texte.normalize('NFD').replace(MARQUES_COMBINANTES, '').toLowerCase();
}

/** What the user typed, in the form it is looked for. */
export function normaliserRecherche(texte: string): string {
  return sansAccents(texte).trim();
}

// Stored records are never mutated (a save writes a new object), so one text per loaded record
// object is one text per record version; it is built on the first keystroke and reused after.
const textes = new WeakMap<object, string>();

/** Every stored value of the record, joined with spaces, without accents, lower case. */
export function texteRecherche(fiche: Valeurs): string {
  let texte = textes.get(fiche);
  if (texte === undefined) {
    texte = sansAccents(Object.values(fiche).map(texteValeur).join(' '));
    textes.set(fiche, texte);
  }
  return texte;
}

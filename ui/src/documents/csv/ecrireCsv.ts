// Writing a module's records as a spreadsheet file: semicolons, UTF-8 with a byte-order mark
// (so spreadsheets pick the right encoding), CR LF between lines and no line break at the end.
import { dateDuJour, texteValeur, type DefinitionModule, type Valeurs } from '../../core';
import { enregistrerFichier } from '../partage/enregistrerFichier';
import type { ResultatEnregistrement } from '../partage/resultat';

export const TYPE_MIME_CSV = 'text/csv;charset=utf-8';
const BOM = '\uFEFF';

/** A cell holding the separator, a double quote or a line break is quoted, inner quotes doubled. */
export function celluleCsv(texte: string): string {
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

// A spreadsheet runs a cell starting with one of these as a formula; texts typed on a joined device
// end up in the owner's spreadsheet. The apostrophes before it are counted too, so that taking one
// off again on import gives back exactly the text that was written.
const DEBUT_FORMULE = /^'*[=+\-@\t\r]/;

// "-5000" or "+12.5" is read as the number it is, not run.
const NOMBRE_SEUL = /^[+-]?\d+(\.\d+)?$/;

/** A text a spreadsheet would read as a formula, made plain text by a leading apostrophe. */
export function neutraliserTexte(texte: string): string {
  return DEBUT_FORMULE.test(texte) && !NOMBRE_SEUL.test(texte) ? `'${texte}` : texte;
}

/** The inverse of `neutraliserTexte`, for a cell read back. */
export function retablirTexte(cellule: string): string {
  return cellule.startsWith("'") && DEBUT_FORMULE.test(cellule.slice(1)) ? cellule.slice(1) : cellule;
}

/** The stored value as plain text: no digit groups, no currency, dates as stored; numbers stay numbers. */
function texteCellule(valeur: unknown): string {
  return typeof valeur === 'string' ? neutraliserTexte(valeur) : texteValeur(valeur);
}

export function texteCsv(module: DefinitionModule, fiches: readonly Valeurs[]): string {
  const lignes = [module.champs.map((c) => celluleCsv(neutraliserTexte(c.libelle))).join(';')];
  for (const fiche of fiches) lignes.push(module.champs.map((c) => celluleCsv(texteCellule(fiche[c.cle]))).join(';'));
  return BOM + lignes.join('\r\n');
}

export function nomFichierCsv(module: DefinitionModule, maintenant: Date = new Date()): string {
  return `${module.id}-${dateDuJour(maintenant).replace(/\//g, '-')}.csv`;
}

/** Base64 of the text's UTF-8 bytes, in slices so that large files do not overflow the call stack. */
export function base64Utf8(texte: string): string {
  const octets = new TextEncoder().encode(texte);
  const TRANCHE = 0x8000;
  let binaire = '';
  for (let i = 0; i < octets.length; i += TRANCHE) {
    binaire += String.fromCharCode(...octets.subarray(i, i + TRANCHE));
  }
  return btoa(binaire);
}

/** Writes the records as shown; `null` when there is nothing to write (the button is disabled then). */
export async function exporterCsv(
  module: DefinitionModule,
  fiches: readonly Valeurs[],
  maintenant: Date = new Date(),
): Promise<ResultatEnregistrement | null> {
  if (fiches.length === 0) return null;
  const r = await enregistrerFichier(
    nomFichierCsv(module, maintenant),
    TYPE_MIME_CSV,
    base64Utf8(texteCsv(module, fiches)),
  );
  return r.ok ? { ...r, message: `${fiches.length} ligne(s) CSV exportée(s). ${r.message}` } : r;
}

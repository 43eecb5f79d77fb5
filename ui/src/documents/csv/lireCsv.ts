// Reading a CSV file the user picked: UTF-8, else Windows-1252 (what a French spreadsheet saves
// by default), then cells split with quotes honoured across line breaks, so a multi-line cell
// written by the export comes back as one cell.

import { BORNES_ENREGISTREMENT } from '../../platform/apiWifi';

export const LIMITE_OCTETS_CSV = 20 * 1024 * 1024;

export interface LimitesCsv {
  /** Records, header included: a file of bare line breaks and separators would fill memory with arrays. */
  lignes: number;
  /** Cells of one record. */
  colonnes: number;
  /** UTF-8 bytes of one cell. */
  cellule: number;
}

// A cell becomes one text of a record and a line one record: the bounds every record is held to
// (a device's change, a file, a snapshot) apply from the file on.
export const LIMITES_CSV: LimitesCsv = {
  lignes: 200_000,
  colonnes: BORNES_ENREGISTREMENT.champsMax,
  cellule: BORNES_ENREGISTREMENT.texteChampMax,
};

export type ErreurLecture =
  | { type: 'taille'; octets: number }
  | { type: 'lignes'; limite: number }
  | { type: 'colonnes'; ligne: number; limite: number }
  | { type: 'cellule'; ligne: number; limite: number }
  | { type: 'encodage' }
  | { type: 'guillemets'; ligne: number };

export type Lecture<T> = { ok: true; valeur: T } | { ok: false; erreur: ErreurLecture };

export type EncodageCsv = 'utf-8' | 'windows-1252';

export interface TexteCsv {
  texte: string;
  encodage: EncodageCsv;
}

// Bytes 0x80–0x9F of Windows-1252 (the five unassigned ones stay as they are). Some engines'
// decoders read this label as Latin-1 and leave these as control characters.
const C1_WINDOWS_1252 = '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ';

function windows1252(octets: Uint8Array): string {
  return new TextDecoder('windows-1252')
    .decode(octets)
    .replace(/[\u0080-\u009F]/g, (c) => C1_WINDOWS_1252[c.charCodeAt(0) - 0x80] ?? c);
}

/**
 * The file's text, without one leading byte-order mark. A file that is not valid UTF-8 is read as
 * Windows-1252, which maps every byte, rather than with replacement characters; UTF-16 is refused
 * (it would read as text interleaved with NUL).
 */
export function decoderCsv(octets: Uint8Array): Lecture<TexteCsv> {
  if (octets.length > LIMITE_OCTETS_CSV) return { ok: false, erreur: { type: 'taille', octets: octets.length } };
  const utf16 =
    octets.length >= 2 && ((octets[0] === 0xff && octets[1] === 0xfe) || (octets[0] === 0xfe && octets[1] === 0xff));
  if (utf16) return { ok: false, erreur: { type: 'encodage' } };
  let texte: string;
  let encodage: EncodageCsv = 'utf-8';
  try {
    texte = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(octets);
  } catch {
    texte = windows1252(octets);
    encodage = 'windows-1252';
  }
  // NUL never occurs in a text CSV; UTF-16 without a mark decodes as ASCII interleaved with it.
  if (texte.includes('\0')) return { ok: false, erreur: { type: 'encodage' } };
  return { ok: true, valeur: { texte: texte.startsWith('\uFEFF') ? texte.slice(1) : texte, encodage } };
}

/** ";" when the first non-blank line holds one, else ",". */
export function separateurCsv(texte: string): ';' | ',' {
  for (const ligne of texte.split('\n')) {
    if (ligne.trim() !== '') return ligne.includes(';') ? ';' : ',';
  }
  return ',';
}

const octetsUtf8 = (t: string) => new TextEncoder().encode(t).length;

export interface OptionsAnalyse {
  /** Receives each record's first line in the file. */
  debuts?: number[];
  limites?: Partial<LimitesCsv>;
}

/**
 * Splits the text into records of trimmed cells. Outside quotes a double quote opens a quoted
 * part wherever it stands; inside, "" is one quote and a lone quote closes it. Line breaks end a
 * record only outside quotes (a CR just before the LF is dropped). Lines that hold nothing but
 * white space are left out. A quote still open at the end of the text is an error, and so is a
 * text beyond the limits: the first cell, record or column too many stops the reading.
 */
export function analyserCsv(
  texte: string,
  separateur: string = separateurCsv(texte),
  options: OptionsAnalyse = {},
): Lecture<string[][]> {
  const { debuts } = options;
  const limites = { ...LIMITES_CSV, ...options.limites };
  const enregistrements: string[][] = [];
  let cellules: string[] = [];
  let cellule = '';
  let guillemets = false;
  let citeDansEnregistrement = false;
  let ligne = 1;
  let ligneOuverture = 1;
  let debut = 1;

  // A UTF-16 unit is at most 3 UTF-8 bytes (a pair is 4): most cells need no encoding to be checked.
  const celluleTropLongue = () =>
    cellule.length > limites.cellule || (cellule.length * 3 > limites.cellule && octetsUtf8(cellule) > limites.cellule);
  const finirCellule = (): ErreurLecture | null => {
    if (celluleTropLongue()) return { type: 'cellule', ligne: debut, limite: limites.cellule };
    cellules.push(cellule.trim());
    cellule = '';
    if (cellules.length > limites.colonnes) return { type: 'colonnes', ligne: debut, limite: limites.colonnes };
    return null;
  };
  const finirEnregistrement = (): ErreurLecture | null => {
    const erreur = finirCellule();
    if (erreur) return erreur;
    // Only a line with nothing but white space is skipped: ";;;" is a record of empty cells.
    const vide = !citeDansEnregistrement && cellules.length === 1 && cellules[0] === '';
    if (!vide) {
      enregistrements.push(cellules);
      debuts?.push(debut);
    }
    cellules = [];
    citeDansEnregistrement = false;
    return enregistrements.length > limites.lignes ? { type: 'lignes', limite: limites.lignes } : null;
  };

  const n = texte.length;
  for (let i = 0; i < n; i++) {
    const c = texte[i];
    if (c === '\n') ligne++;
    if (guillemets) {
      if (c !== '"') cellule += c;
      else if (texte[i + 1] === '"') {
        cellule += '"';
        i++;
      } else guillemets = false;
    } else if (c === '"') {
      guillemets = true;
      citeDansEnregistrement = true;
      ligneOuverture = ligne;
    } else if (c === separateur) {
      const erreur = finirCellule();
      if (erreur) return { ok: false, erreur };
    } else if (c === '\n') {
      if (cellule.endsWith('\r')) cellule = cellule.slice(0, -1);
      const erreur = finirEnregistrement();
      if (erreur) return { ok: false, erreur };
      debut = ligne;
    } else cellule += c;
    // Checked as it grows, so one huge cell is never held whole.
    if (cellule.length > limites.cellule)
      return { ok: false, erreur: { type: 'cellule', ligne: debut, limite: limites.cellule } };
  }
  if (guillemets) return { ok: false, erreur: { type: 'guillemets', ligne: ligneOuverture } };
  const erreur = finirEnregistrement();
  if (erreur) return { ok: false, erreur };
  return { ok: true, valeur: enregistrements };
}

// Reading a CSV file the user picked: strict UTF-8, then cells split with quotes honoured
// across line breaks, so a multi-line cell written by the export comes back as one cell.

export const LIMITE_OCTETS_CSV = 20 * 1024 * 1024;

export type ErreurLecture =
  { type: 'taille'; octets: number } | { type: 'encodage' } | { type: 'guillemets'; ligne: number };

export type Lecture<T> = { ok: true; valeur: T } | { ok: false; erreur: ErreurLecture };

/**
 * The file's text, without one leading byte-order mark. Anything that is not valid UTF-8 is
 * refused rather than read with replacement characters: a Windows-1252 or UTF-16 export would
 * otherwise be imported as garbled text.
 */
export function decoderCsv(octets: Uint8Array): Lecture<string> {
  if (octets.length > LIMITE_OCTETS_CSV) return { ok: false, erreur: { type: 'taille', octets: octets.length } };
  const utf16 =
    octets.length >= 2 && ((octets[0] === 0xff && octets[1] === 0xfe) || (octets[0] === 0xfe && octets[1] === 0xff));
  if (utf16) return { ok: false, erreur: { type: 'encodage' } };
  let texte: string;
  try {
    texte = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(octets);
  } catch {
    return { ok: false, erreur: { type: 'encodage' } };
  }
  // NUL never occurs in a text CSV; UTF-16 without a mark decodes as ASCII interleaved with it.
  if (texte.includes('\0')) return { ok: false, erreur: { type: 'encodage' } };
  return { ok: true, valeur: texte.startsWith('\uFEFF') ? texte.slice(1) : texte };
}

/** ";" when the first non-blank line holds one, else ",". */
export function separateurCsv(texte: string): ';' | ',' {
  for (const ligne of texte.split('\n')) {
    if (ligne.trim() !== '') return ligne.includes(';') ? ';' : ',';
  }
  return ',';
}

/**
 * Splits the text into records of trimmed cells. Outside quotes a double quote opens a quoted
 * part wherever it stands; inside, "" is one quote and a lone quote closes it. Line breaks end a
 * record only outside quotes (a CR just before the LF is dropped). Lines that hold nothing but
 * white space are left out. A quote still open at the end of the text is an error.
 */
export function analyserCsv(texte: string, separateur: string = separateurCsv(texte)): Lecture<string[][]> {
  const enregistrements: string[][] = [];
  let cellules: string[] = [];
  let cellule = '';
  let guillemets = false;
  let citeDansEnregistrement = false;
  let ligne = 1;
  let ligneOuverture = 1;

  const finirEnregistrement = () => {
    cellules.push(cellule.trim());
    // Only a line with nothing but white space is skipped: ";;;" is a record of empty cells.
    const vide = !citeDansEnregistrement && cellules.length === 1 && cellules[0] === '';
    if (!vide) enregistrements.push(cellules);
    cellules = [];
    cellule = '';
    citeDansEnregistrement = false;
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
      cellules.push(cellule.trim());
      cellule = '';
    } else if (c === '\n') {
      if (cellule.endsWith('\r')) cellule = cellule.slice(0, -1);
      finirEnregistrement();
    } else cellule += c;
  }
  if (guillemets) return { ok: false, erreur: { type: 'guillemets', ligne: ligneOuverture } };
  finirEnregistrement();
  return { ok: true, valeur: enregistrements };
}

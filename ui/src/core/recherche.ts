// Accent- and case-insensitive search text of a record.
import type { Tranches } from './tranches';
import type { Fiche, Valeurs } from './types';
import { texteValeur } from './valeurs';

const MARQUES_COMBINANTES = /[\u0300-\u036f]/g;

function sansAccents(texte: string): string {
  return texte.normalize('NFD').replace(MARQUES_COMBINANTES, '').toLowerCase();
}

// eslint-disable-next-line no-control-regex -- the whole ASCII range, NUL included
const NON_ASCII = /[^\u0000-\u007f]/;

/**
 * Engines keep the result of normalize/replace in two-byte form even when every character fits
 * in one byte, and searching two-byte text is several times slower. A JSON round trip gives the
 * compact form back (same characters, lone surrogates included).
 */
function compacter(texte: string): string {
  return JSON.parse(JSON.stringify(texte)) as string;
}

/** What the user typed, in the form it is looked for. */
export function normaliserRecherche(texte: string): string {
  return compacter(sansAccents(texte).trim());
}

// Values with accents repeat from record to record (categories, statuses, payment modes): each
// is worked out once. Going through the whole joined text instead made several two-byte copies
// of it per record, over half of what a large list's loading allocated.
const VALEURS_GARDEES = 4096;
const valeursNormalisees = new Map<string, string>();

// Each Latin-1 character on its own, as sansAccents gives it: the characters do not combine and
// none has a case that depends on its neighbours, so a Latin-1 text is done character by
// character, in one-byte form and without the normalisation's copies.
// eslint-disable-next-line no-control-regex -- the whole Latin-1 range, NUL included
const HORS_LATIN1 = /[^\u0000-\u00ff]/;
const LATIN1_NON_ASCII = /[\u0080-\u00ff]/g;
const SANS_ACCENT_LATIN1 = Array.from({ length: 128 }, (_, i) => sansAccents(String.fromCharCode(0x80 + i)));
const sansAccentLatin1 = (c: string) => SANS_ACCENT_LATIN1[c.charCodeAt(0) - 0x80] as string;

function normaliserValeur(texte: string): string {
  if (HORS_LATIN1.test(texte)) return compacter(sansAccents(texte));
  return texte.replace(LATIN1_NON_ASCII, sansAccentLatin1).toLowerCase();
}

function valeurRecherche(valeur: unknown): string {
  const texte = texteValeur(valeur);
  if (!NON_ASCII.test(texte)) return texte.toLowerCase();
  let normalise = valeursNormalisees.get(texte);
  if (normalise === undefined) {
    normalise = normaliserValeur(texte);
    if (valeursNormalisees.size >= VALEURS_GARDEES) valeursNormalisees.clear();
    valeursNormalisees.set(texte, normalise);
  }
  return normalise;
}

/**
 * Every stored value of the record, joined with spaces, without accents, lower case. Worked out
 * value by value, which gives the same text as the whole joined text would: a space is a starter
 * for the normalisation and no case context crosses it.
 *
 * Not kept on the record: a loaded list's texts live in its search index alone (a second copy per
 * record, and the property that held it, were a fifth of a large list's heap). The index gives a
 * kept record's text back (texteIndexe) when a change builds segments again.
 */
export function texteRecherche(fiche: Valeurs): string {
  const valeurs = Object.values(fiche);
  for (let i = 0; i < valeurs.length; i++) valeurs[i] = valeurRecherche(valeurs[i]);
  return valeurs.join(' ');
}

/** Never produced by typing; keeps a match from spanning two records. */
const SEPARATEUR = '\u0000';

/** Records per segment of an index: one segment is built within a slice of a long load. */
const FICHES_PAR_SEGMENT = 2048;

interface Segment {
  /** Position in the loaded list of the segment's first record. */
  premiere: number;
  /** The segment's records' search texts, in loaded order, each followed by the separator. */
  texte: string;
  /** Offset of each record's text; one more entry marks the end. */
  debuts: Int32Array;
}

type IndexRecherche = Segment[];

// One search index per loaded list: a keystroke scans a few long texts with the engine's
// substring search instead of calling it once per record.
const indexParListe = new WeakMap<readonly Fiche[], IndexRecherche>();

/** The search text of a list's record i, from wherever it is at hand. */
type TexteDe = (i: number) => string;

function segment(
  fiches: readonly Fiche[],
  premiere: number,
  jusqua = fiches.length,
  texteDe: TexteDe = (i) => texteRecherche(fiches[i] as Fiche),
): Segment {
  const fin = Math.min(jusqua, premiere + FICHES_PAR_SEGMENT);
  const debuts = new Int32Array(fin - premiere + 1);
  const morceaux: string[] = [];
  let position = 0;
  for (let i = premiere; i < fin; i++) {
    const texte = texteDe(i);
    morceaux.push(texte, SEPARATEUR);
    debuts[i - premiere] = position;
    position += texte.length + 1;
  }
  debuts[fin - premiere] = position;
  return { premiere, texte: morceaux.join(''), debuts };
}

/** Builds the search index of a loaded list, so that even the first keystroke finds it ready. */
export function indexRecherche(fiches: readonly Fiche[]): IndexRecherche {
  let index = indexParListe.get(fiches);
  if (!index) {
    index = [];
    for (let premiere = 0; premiere < fiches.length; premiere += FICHES_PAR_SEGMENT)
      index.push(segment(fiches, premiere));
    indexParListe.set(fiches, index);
  }
  return index;
}

/** Kept segments smaller than this are built again with their neighbours, so saves do not crumble the index. */
const SEGMENT_GARDE_MIN = FICHES_PAR_SEGMENT / 8;

const tailleSegment = (s: Segment) => s.debuts.length - 1;

/** Record k's text in a segment (k counted from the segment's first record). */
const texteDansSegment = (s: Segment, k: number) =>
  s.texte.slice(s.debuts[k] as number, (s.debuts[k + 1] as number) - 1);

/** Record i's text as the index holds it, for an index whose segments cover every record. */
function texteIndexe(index: IndexRecherche): TexteDe {
  let s = 0;
  return (i) => {
    if (i < (index[s] as Segment).premiere) s = 0;
    while (i >= (index[s] as Segment).premiere + tailleSegment(index[s] as Segment)) s++;
    const seg = index[s] as Segment;
    return texteDansSegment(seg, i - seg.premiere);
  };
}

/**
 * The index of a list made from another by a change, without building it all again: a segment
 * whose records all stay, one after the other, is kept at its new place; the records around
 * them (written ones, and those of segments a change broke) get new segments. `versNouvelle[i]`
 * is the new position of the old list's record i, or -1 when it left. Kept records are the same
 * objects, so their texts are unchanged: they are taken from the old index.
 */
export function reporterIndexRecherche(
  ancienne: readonly Fiche[],
  nouvelle: readonly Fiche[],
  versNouvelle: Int32Array,
): void {
  const vieux = indexParListe.get(ancienne);
  // A list never searched nor fully loaded (the first screenful) gets its index when searched.
  if (!vieux || indexParListe.has(nouvelle)) return;
  const depuis = new Int32Array(nouvelle.length).fill(-1);
  for (let i = 0; i < versNouvelle.length; i++) {
    const j = versNouvelle[i] as number;
    if (j >= 0) depuis[j] = i;
  }
  const ancienTexte = texteIndexe(vieux);
  const texteDe: TexteDe = (j) => {
    const i = depuis[j] as number;
    return i >= 0 ? ancienTexte(i) : texteRecherche(nouvelle[j] as Fiche);
  };
  const index: IndexRecherche = [];
  let suite = 0;
  const construireJusqua = (fin: number) => {
    for (; suite < fin; suite = Math.min(fin, suite + FICHES_PAR_SEGMENT))
      index.push(segment(nouvelle, suite, fin, texteDe));
  };
  for (const s of vieux) {
    const n = tailleSegment(s);
    if (n < SEGMENT_GARDE_MIN) continue;
    const q = versNouvelle[s.premiere] as number;
    if (q < suite) continue;
    let k = 1;
    while (k < n && versNouvelle[s.premiere + k] === q + k) k++;
    if (k < n) continue;
    construireJusqua(q);
    index.push({ premiere: q, texte: s.texte, debuts: s.debuts });
    suite = q + n;
  }
  construireJusqua(nouvelle.length);
  indexParListe.set(nouvelle, index);
}

/**
 * The same index, one segment per slice; `textes[i]`, when given, is record i's text already
 * worked out (a batched read works them out as the records arrive).
 */
export async function preparerIndexRecherche(
  fiches: readonly Fiche[],
  tranches: Tranches,
  textes?: readonly string[],
): Promise<void> {
  if (indexParListe.has(fiches)) return;
  const index: IndexRecherche = [];
  const texteDe: TexteDe | undefined = textes && ((i) => textes[i] as string);
  for (let premiere = 0; premiere < fiches.length; premiere += FICHES_PAR_SEGMENT) {
    index.push(segment(fiches, premiere, fiches.length, texteDe));
    await tranches.peutEtre();
  }
  indexParListe.set(fiches, index);
}

/** Index of the record whose text holds `position`, searching from record `depuis` on. */
function ficheA(debuts: Int32Array, position: number, depuis: number): number {
  // Matches are often in the next few records: those are looked at first.
  const proche = Math.min(depuis + 4, debuts.length - 2);
  let bas = depuis;
  while (bas < proche && (debuts[bas + 1] as number) <= position) bas++;
  if (bas < proche) return bas;
  let haut = debuts.length - 2;
  while (bas < haut) {
    const milieu = (bas + haut + 1) >> 1;
    if ((debuts[milieu] ?? 0) <= position) bas = milieu;
    else haut = milieu - 1;
  }
  return bas;
}

/** What one search found in a loaded list: a mark per record, and the marked positions in order. */
interface Trouvees {
  recherche: string;
  marques: Uint8Array;
  positions: Int32Array;
}

/** Searches kept per loaded list: typing and erasing a few letters finds them again. */
const RECHERCHES_GARDEES = 8;
const trouveesParListe = new WeakMap<readonly Fiche[], Trouvees[]>();

function trouvees(recherche: string, marques: Uint8Array, positions: Int32Array, n: number): Trouvees {
  return { recherche, marques, positions: positions.slice(0, n) };
}

/** Over the whole index (or record by record for a search that holds the separator). */
function parcourir(fiches: readonly Fiche[], recherche: string): Trouvees {
  const marques = new Uint8Array(fiches.length);
  const positions = new Int32Array(fiches.length);
  let n = 0;
  if (recherche.includes(SEPARATEUR)) {
    const texteDe = texteIndexe(indexRecherche(fiches));
    for (let i = 0; i < fiches.length; i++)
      if (texteDe(i).includes(recherche)) {
        marques[i] = 1;
        positions[n++] = i;
      }
    return trouvees(recherche, marques, positions, n);
  }
  for (const { premiere, texte, debuts } of indexRecherche(fiches)) {
    let i = 0;
    for (let p = texte.indexOf(recherche); p !== -1; p = texte.indexOf(recherche, debuts[i + 1])) {
      i = ficheA(debuts, p, i);
      marques[premiere + i] = 1;
      positions[n++] = premiere + i;
    }
  }
  return trouvees(recherche, marques, positions, n);
}

/**
 * Among the records an earlier search found, those that hold this search too. The index is read
 * from each candidate's start on: a match in a record that is not a candidate sends the search on
 * to the next candidate, and a segment without a match left ends its candidates. (Searching each
 * candidate's own text is slower in JavaScriptCore than the whole index once.)
 */
function affiner(fiches: readonly Fiche[], avant: Trouvees, recherche: string): Trouvees {
  const marques = new Uint8Array(fiches.length);
  const candidates = avant.positions;
  const positions = new Int32Array(candidates.length);
  let n = 0;
  const index = indexRecherche(fiches);
  let k = 0;
  // Candidates are in order: the segment that holds the next one is at or after the current one.
  let s = 0;
  while (k < candidates.length) {
    const i = candidates[k] as number;
    while (i >= (index[s] as Segment).premiere + tailleSegment(index[s] as Segment)) s++;
    const { premiere, texte, debuts } = index[s] as Segment;
    const p = texte.indexOf(recherche, debuts[i - premiere]);
    if (p === -1) {
      const fin = premiere + tailleSegment(index[s] as Segment);
      while (k < candidates.length && (candidates[k] as number) < fin) k++;
      continue;
    }
    // Candidates before the record that holds the match hold none.
    const j = premiere + ficheA(debuts, p, i - premiere);
    while (k < candidates.length && (candidates[k] as number) < j) k++;
    if (candidates[k] === j) {
      marques[j] = 1;
      positions[n++] = j;
      k++;
    }
  }
  return trouvees(recherche, marques, positions, n);
}

/**
 * Per loaded record, 1 when its search text contains the normalised search. A search that
 * contains an earlier one of the same list (a letter typed after it) looks only among what that
 * one found, and a search made again (a letter erased) is found at once. The marks are shared:
 * the caller must not change them.
 */
export function correspondances(fiches: readonly Fiche[], recherche: string): Uint8Array {
  let gardees = trouveesParListe.get(fiches);
  if (!gardees) trouveesParListe.set(fiches, (gardees = []));
  const deja = gardees.findIndex((t) => t.recherche === recherche);
  let resultat: Trouvees;
  if (deja >= 0) {
    resultat = gardees.splice(deja, 1)[0] as Trouvees;
  } else {
    // The earlier search with the fewest records among those this one contains (a search that
    // holds the separator reads record by record, and never narrows).
    let base: Trouvees | undefined;
    if (!recherche.includes(SEPARATEUR))
      for (const t of gardees)
        if (recherche.includes(t.recherche) && (!base || t.positions.length < base.positions.length)) base = t;
    resultat = base ? affiner(fiches, base, recherche) : parcourir(fiches, recherche);
  }
  gardees.unshift(resultat);
  if (gardees.length > RECHERCHES_GARDEES) gardees.pop();
  return resultat.marques;
}

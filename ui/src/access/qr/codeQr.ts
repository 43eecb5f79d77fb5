// A small QR code Model 2 encoder for invitation links, drawn offline: byte mode, level L,
// versions 1 to 8, mask 000 always. Fixed choices keep it short enough to read in one sitting;
// a text longer than version 8 holds is refused with a message, never cut: a cut link would
// lead a phone somewhere else.

import { ecCorrection } from './reedSolomon';

interface Version {
  numero: number;
  cote: number;
  donnees: number;
  correctionParBloc: number;
  blocs: number;
  alignements: readonly number[];
}

const VERSIONS: readonly Version[] = [
  { numero: 1, cote: 21, donnees: 19, correctionParBloc: 7, blocs: 1, alignements: [] },
  { numero: 2, cote: 25, donnees: 34, correctionParBloc: 10, blocs: 1, alignements: [6, 18] },
  { numero: 3, cote: 29, donnees: 55, correctionParBloc: 15, blocs: 1, alignements: [6, 22] },
  { numero: 4, cote: 33, donnees: 80, correctionParBloc: 20, blocs: 1, alignements: [6, 26] },
  { numero: 5, cote: 37, donnees: 108, correctionParBloc: 26, blocs: 1, alignements: [6, 30] },
  { numero: 6, cote: 41, donnees: 136, correctionParBloc: 18, blocs: 2, alignements: [6, 34] },
  { numero: 7, cote: 45, donnees: 156, correctionParBloc: 20, blocs: 2, alignements: [6, 22, 38] },
  { numero: 8, cote: 49, donnees: 194, correctionParBloc: 24, blocs: 2, alignements: [6, 24, 42] },
];

export const CAPACITE_QR_OCTETS = 192;
const FORMAT_L_MASQUE_0 = 0x77c4;
const MOTS_VERSION: Readonly<Record<number, number>> = { 7: 0x07c94, 8: 0x085bc };
const MARGE = 4;

export type ResultatQr<T> = { ok: true; valeur: T } | { ok: false; message: string };

export function messageQrTropLong(octets: number): string {
  return (
    `Code QR indisponible : ce lien fait ${octets} octets et un code QR en porte ${CAPACITE_QR_OCTETS} au plus. ` +
    `Envoyez le lien ou le code d'invitation.`
  );
}

export interface SymboleQr {
  version: number;
  cote: number;
  /** sombre[ligne][colonne] */
  sombre: boolean[][];
}

function choisirVersion(longueur: number): Version | undefined {
  return VERSIONS.find((v) => v.donnees - 2 >= longueur);
}

function motsDeDonnees(octets: Uint8Array, v: Version): number[] {
  const bits: number[] = [];
  const pousser = (valeur: number, n: number) => {
    for (let i = n - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  const capaciteBits = v.donnees * 8;
  pousser(0b0100, 4);
  pousser(octets.length, 8);
  for (const o of octets) pousser(o, 8);
  pousser(0, Math.min(4, capaciteBits - bits.length));
  pousser(0, (8 - (bits.length % 8)) % 8);
  const mots: number[] = [];
  for (let i = 0; i < bits.length; i += 8) {
    let m = 0;
    for (let j = 0; j < 8; j++) m = (m << 1) | bits[i + j]!;
    mots.push(m);
  }
  for (let bourrage = 0xec; mots.length < v.donnees; bourrage ^= 0xec ^ 0x11) mots.push(bourrage);
  return mots;
}

function entrelacer(donnees: number[], v: Version): number[] {
  const parBloc = v.donnees / v.blocs;
  const blocs: number[][] = [];
  const corrections: number[][] = [];
  for (let b = 0; b < v.blocs; b++) {
    const bloc = donnees.slice(b * parBloc, (b + 1) * parBloc);
    blocs.push(bloc);
    corrections.push(ecCorrection(bloc, v.correctionParBloc));
  }
  const sortie: number[] = [];
  for (let i = 0; i < parBloc; i++) for (const bloc of blocs) sortie.push(bloc[i]!);
  for (let i = 0; i < v.correctionParBloc; i++) for (const c of corrections) sortie.push(c[i]!);
  return sortie;
}

class Matrice {
  readonly sombre: boolean[][];
  readonly fonction: boolean[][];
  constructor(readonly cote: number) {
    this.sombre = Array.from({ length: cote }, () => new Array<boolean>(cote).fill(false));
    this.fonction = Array.from({ length: cote }, () => new Array<boolean>(cote).fill(false));
  }
  poser(ligne: number, colonne: number, sombre: boolean): void {
    this.sombre[ligne]![colonne] = sombre;
    this.fonction[ligne]![colonne] = true;
  }
}

function poserRepere(m: Matrice, ligne: number, colonne: number): void {
  // 7×7 finder plus its light separator, clipped at the symbol's edges.
  for (let dl = -1; dl <= 7; dl++) {
    for (let dc = -1; dc <= 7; dc++) {
      const l = ligne + dl;
      const c = colonne + dc;
      if (l < 0 || c < 0 || l >= m.cote || c >= m.cote) continue;
      const anneau = Math.max(Math.abs(dl - 3), Math.abs(dc - 3));
      m.poser(l, c, anneau !== 2 && anneau !== 4);
    }
  }
}

function poserAlignement(m: Matrice, ligne: number, colonne: number): void {
  for (let dl = -2; dl <= 2; dl++) {
    for (let dc = -2; dc <= 2; dc++) m.poser(ligne + dl, colonne + dc, Math.max(Math.abs(dl), Math.abs(dc)) !== 1);
  }
}

function poserFonctions(m: Matrice, v: Version): void {
  const n = m.cote;
  for (let i = 0; i < n; i++) {
    m.poser(6, i, i % 2 === 0);
    m.poser(i, 6, i % 2 === 0);
  }
  poserRepere(m, 0, 0);
  poserRepere(m, 0, n - 7);
  poserRepere(m, n - 7, 0);
  const centres = v.alignements;
  const dernier = centres.length - 1;
  for (let i = 0; i < centres.length; i++) {
    for (let j = 0; j < centres.length; j++) {
      const surRepere = (i === 0 && j === 0) || (i === 0 && j === dernier) || (i === dernier && j === 0);
      if (!surRepere) poserAlignement(m, centres[i]!, centres[j]!);
    }
  }
  poserFormat(m);
  const motVersion = MOTS_VERSION[v.numero];
  if (motVersion !== undefined) {
    for (let i = 0; i < 18; i++) {
      const bit = ((motVersion >>> i) & 1) === 1;
      const a = Math.floor(i / 3);
      const b = n - 11 + (i % 3);
      m.poser(a, b, bit);
      m.poser(b, a, bit);
    }
  }
}

function poserFormat(m: Matrice): void {
  const n = m.cote;
  const bit = (i: number) => ((FORMAT_L_MASQUE_0 >>> i) & 1) === 1;
  for (let i = 0; i <= 5; i++) m.poser(i, 8, bit(i));
  m.poser(7, 8, bit(6));
  m.poser(8, 8, bit(7));
  m.poser(8, 7, bit(8));
  for (let i = 9; i < 15; i++) m.poser(8, 14 - i, bit(i));
  for (let i = 0; i < 8; i++) m.poser(8, n - 1 - i, bit(i));
  for (let i = 8; i < 15; i++) m.poser(n - 15 + i, 8, bit(i));
  m.poser(n - 8, 8, true);
}

function placerDonnees(m: Matrice, mots: number[]): void {
  const n = m.cote;
  const totalBits = mots.length * 8;
  let indice = 0;
  let montee = true;
  for (let droite = n - 1; droite >= 1; droite -= 2) {
    if (droite === 6) droite = 5;
    for (let k = 0; k < n; k++) {
      const ligne = montee ? n - 1 - k : k;
      for (const colonne of [droite, droite - 1]) {
        if (m.fonction[ligne]![colonne]) continue;
        let bit = false;
        if (indice < totalBits) {
          bit = ((mots[indice >>> 3]! >>> (7 - (indice & 7))) & 1) === 1;
          indice++;
        }
        m.sombre[ligne]![colonne] = (ligne + colonne) % 2 === 0 ? !bit : bit;
      }
    }
    montee = !montee;
  }
}

/** The symbol's modules for the UTF-8 bytes of `texte`, or why it cannot hold them. */
export function symboleQr(texte: string): ResultatQr<SymboleQr> {
  const octets = new TextEncoder().encode(texte);
  const v = choisirVersion(octets.length);
  if (!v) return { ok: false, message: messageQrTropLong(octets.length) };
  const m = new Matrice(v.cote);
  poserFonctions(m, v);
  placerDonnees(m, entrelacer(motsDeDonnees(octets, v), v));
  return { ok: true, valeur: { version: v.numero, cote: v.cote, sombre: m.sombre } };
}

/** The symbol as an SVG image in a data URI, square, `taille` pixels a side. */
export function codeQrSvg(texte: string, taille = 220): ResultatQr<string> {
  const symbole = symboleQr(texte);
  if (!symbole.ok) return symbole;
  const { cote, sombre } = symbole.valeur;
  const vue = cote + 2 * MARGE;
  let chemin = '';
  for (let l = 0; l < cote; l++) {
    for (let c = 0; c < cote; c++) if (sombre[l]![c]) chemin += `M${c + MARGE},${l + MARGE}h1v1h-1z`;
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taille}" height="${taille}" viewBox="0 0 ${vue} ${vue}">` +
    `<rect width="100%" height="100%" fill="#FFFFFF"/><path d="${chemin}" fill="#111318"/></svg>`;
  return { ok: true, valeur: 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg) };
}

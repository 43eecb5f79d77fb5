// Every symbol is rasterised (rsvg-convert) and read back by a standard reader (zbarimg), so
// these tests judge the encoder by what a phone would see, not by its own arithmetic.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { codeQrSvg, symboleQr, type SymboleQr } from './codeQr';

const PREFIXE = 'data:image/svg+xml;charset=utf-8,';
const dossier = mkdtempSync(join(tmpdir(), 'qr-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

let compteur = 0;
/** Rasterises the data URI and returns the bytes the reader found (null when it found no symbol). */
function lire(uri: string): Buffer | null {
  const svg = decodeURIComponent(uri.slice(PREFIXE.length));
  const base = join(dossier, String(compteur++));
  writeFileSync(`${base}.svg`, svg);
  execFileSync('rsvg-convert', ['-o', `${base}.png`, `${base}.svg`]);
  try {
    return execFileSync('zbarimg', ['-q', '--raw', '-Sbinary', `${base}.png`], { stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return null;
  }
}

function cotesVue(uri: string): number {
  const m = /viewBox="0 0 (\d+) (\d+)"/.exec(decodeURIComponent(uri));
  expect(m?.[1]).toBe(m?.[2]);
  return Number(m?.[1]);
}

const octets = (t: string) => Buffer.from(t, 'utf8');
function image(texte: string, taille?: number): string {
  const r = codeQrSvg(texte, taille);
  if (!r.ok) throw new Error(r.message);
  return r.valeur;
}
function symbole(texte: string): SymboleQr {
  const r = symboleQr(texte);
  if (!r.ok) throw new Error(r.message);
  return r.valeur;
}
const lien = 'http://192.168.1.24:47820/rejoindre-equipe?invite=004217';

// [name, text, expected version]; lengths sit on both sides of every version's capacity.
const CAS: [string, string, number][] = [
  ['empty text', '', 1],
  ['17 bytes', 'a'.repeat(17), 1],
  ['17 bytes with accents (9 characters)', 'é'.repeat(8) + 'a', 1],
  ['18 bytes', 'b'.repeat(18), 2],
  ['18 bytes in 9 accented characters', 'é'.repeat(9), 2],
  ['32 bytes', 'c'.repeat(32), 2],
  ['33 bytes', 'd'.repeat(33), 3],
  ['invitation link', lien, 4],
  ['54 bytes', 'e'.repeat(54), 4],
  ['79 bytes', 'f'.repeat(79), 5],
  ['106 bytes', 'g'.repeat(106), 5],
  ['107 bytes (two blocks)', 'h'.repeat(107), 6],
  ['135 bytes (version word)', 'i'.repeat(135), 7],
  ['154 bytes', 'j'.repeat(154), 7],
  ['155 bytes', 'k'.repeat(155), 8],
  ['192 bytes in 96 accented characters', 'é'.repeat(96), 8],
];

describe('codeQrSvg', () => {
  it.each(CAS)('%s: smallest fitting version, read back byte for byte', (_nom, texte, version) => {
    const uri = image(texte, 57 * 8);
    expect(symbole(texte).version).toBe(version);
    expect(cotesVue(uri)).toBe(17 + 4 * version + 8);
    expect(lire(uri)).toEqual(octets(texte));
  });

  // A cut link would send the phone elsewhere: beyond 192 bytes there is no symbol, only why.
  it.each([
    ['193 bytes', 'l'.repeat(193), 193],
    ['192 bytes of characters and one more accent', 'é'.repeat(96) + 'é', 194],
    ['300 bytes', 'a' + 'é'.repeat(149) + 'b', 300],
  ])('refuses %s with a message', (_nom, texte, n) => {
    const message = `Code QR indisponible : ce lien fait ${n} octets et un code QR en porte 192 au plus. Envoyez le lien ou le code d'invitation.`;
    expect(codeQrSvg(texte)).toEqual({ ok: false, message });
    expect(symboleQr(texte)).toEqual({ ok: false, message });
  });

  it('writes a percent-encoded SVG of the requested size, light background then one dark path', () => {
    const uri = image(lien, 200);
    expect(uri.startsWith(PREFIXE)).toBe(true);
    expect(uri.slice(PREFIXE.length)).not.toMatch(/[ "<>]/);
    expect(decodeURIComponent(uri.slice(PREFIXE.length))).toMatch(
      /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="200" height="200" viewBox="0 0 41 41"><rect width="100%" height="100%" fill="#FFFFFF"\/><path d="(M\d+,\d+h1v1h-1z)+" fill="#111318"\/><\/svg>$/,
    );
    expect(image('x')).toContain('width%3D%22220%22');
  });

  it('carries level L and mask 000 in both format copies', () => {
    // Read the two copies where a reader looks for them, then undo the standard's XOR mask.
    const { cote, sombre } = symbole(lien);
    const bit = (l: number, c: number) => (sombre[l]![c] ? 1 : 0);
    const premiere = [0, 1, 2, 3, 4, 5, 7, 8].map((l) => bit(l, 8));
    premiere.push(bit(8, 7), ...[5, 4, 3, 2, 1, 0].map((c) => bit(8, c)));
    const seconde = [...Array(8).keys()].map((i) => bit(8, cote - 1 - i));
    seconde.push(...[...Array(7).keys()].map((i) => bit(cote - 7 + i, 8)));
    const mot = (bits: number[]) => bits.reduce((m, b, i) => m | (b << i), 0) ^ 0x5412;
    expect(mot(premiere)).toBe(mot(seconde));
    expect(mot(premiere) >> 10).toBe(0b01000); // level L (01), mask 000
    expect(bit(cote - 8, 8)).toBe(1);
  });
});

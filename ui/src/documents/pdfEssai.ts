// For the tests of the PDF documents: files written to disk and read back with poppler's tools, as
// a user's reader would, and first pages drawn as PNG into the results for a person to look at.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const RESULTATS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../e2e/resultats');

/** A scratch folder of this run; the results folder is made too (git ignores it, a fresh clone lacks it). */
export function dossierEssai(prefixe: string): string {
  mkdirSync(RESULTATS, { recursive: true });
  return mkdtempSync(path.join(tmpdir(), prefixe));
}

/** Writes `octets` as `<nom>.pdf` in `dossier` and reads it back with pdfinfo and pdftotext. */
export function lirePdf(dossier: string, nom: string, octets: Uint8Array) {
  const fichier = path.join(dossier, `${nom}.pdf`);
  writeFileSync(fichier, octets);
  const info = execFileSync('pdfinfo', [fichier], { encoding: 'utf8' });
  const texte = execFileSync('pdftotext', ['-layout', fichier, '-'], { encoding: 'utf8' });
  return { fichier, info, texte, plat: texte.replace(/\s+/g, ' ') };
}

/** Draws page 1 of `fichier` at `dpi` as `<nom>.png` in `dossier`, copied to the results; answers its path. */
export function premierePagePng(dossier: string, fichier: string, nom: string, dpi: number): string {
  const sortie = path.join(dossier, nom);
  execFileSync('pdftoppm', ['-png', '-r', String(dpi), '-singlefile', fichier, sortie]);
  copyFileSync(`${sortie}.png`, path.join(RESULTATS, `${nom}.png`));
  return `${sortie}.png`;
}

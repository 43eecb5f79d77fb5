// Pure rules of the A4 viewer: sheet size, page cutting and zoom. The component only measures the
// stage and draws.

import type { Orientation } from './orientation';

export type ModeAjustement = 'width' | 'page' | 'manual';

export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const PAS_ZOOM = 0.12;

export function tailleFeuille(o: Orientation): { largeur: number; hauteur: number } {
  return o === 'landscape' ? { largeur: 1123, hauteur: 794 } : { largeur: 794, hauteur: 1123 };
}

export function lignesParPage(o: Orientation): number {
  return o === 'landscape' ? 10 : 16;
}

/** Consecutive slices of rows; an empty table still gives one page. */
export function decouperPages<T>(lignes: readonly T[], o: Orientation): T[][] {
  const n = lignesParPage(o);
  if (lignes.length <= n) return [[...lignes]];
  const pages: T[][] = [];
  for (let i = 0; i < lignes.length; i += n) pages.push(lignes.slice(i, i + n));
  return pages;
}

function borner(z: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

/** "−" and "+": one step, rounded to 3 decimals, kept within the bounds. */
export function zoomPas(zoom: number, sens: 1 | -1): number {
  return borner(Math.round((zoom + sens * PAS_ZOOM) * 1000) / 1000);
}

export interface MesureScene {
  largeurScene: number;
  hauteurScene: number;
  largeurFeuille: number;
  hauteurNominale: number;
  hauteurContenu: number;
}

/** The zoom after a layout change; outside manual mode it moves only past a 0.004 difference. */
export function zoomAjuste(mode: ModeAjustement, zoomActuel: number, m: MesureScene): number {
  if (mode === 'manual') return borner(zoomActuel);
  const dispoL = Math.max(240, m.largeurScene - 20);
  const dispoH = Math.max(240, m.hauteurScene - 20);
  const hauteur = Math.max(m.hauteurNominale, m.hauteurContenu);
  const brut =
    mode === 'width'
      ? Math.min(1, dispoL / m.largeurFeuille)
      : Math.min(1, Math.min(dispoL / m.largeurFeuille, dispoH / hauteur));
  const cible = borner(Math.round(brut * 10000) / 10000);
  return Math.abs(cible - zoomActuel) > 0.004 ? cible : zoomActuel;
}

export function pourcentageZoom(zoom: number): string {
  return `${Math.round(zoom * 100)} %`;
}

/** The zoom a two-finger pinch asks for: where it started, scaled by how far the fingers moved apart. */
export function zoomPincement(zoomDepart: number, ecartDepart: number, ecart: number): number {
  if (!(ecartDepart > 0) || !(ecart > 0)) return borner(zoomDepart);
  return borner(Math.round(zoomDepart * (ecart / ecartDepart) * 1000) / 1000);
}

import { describe, expect, it } from 'vitest';
import { BORNES_TITRE_ENTETE, BORNES_TITRE_VERROUILLAGE, type TailleTitre, ajusterTitre } from './ajustementTitre';

// A fake box: the text width scales with the size and shrinks with the spacing.
const boite = (largeur: number) => (t: TailleTitre) => t.taillePx * 10 * (1 + t.espacementEm * 4) > largeur + 0.5;

describe('ajusterTitre', () => {
  it('leaves a title that fits at its starting size', () => {
    expect(ajusterTitre(boite(1000), BORNES_TITRE_ENTETE)).toEqual({ taillePx: 16.5, espacementEm: 0 });
  });

  it('lowers the size first, in 0.4 px steps', () => {
    expect(ajusterTitre(boite(150), BORNES_TITRE_ENTETE)).toEqual({ taillePx: 14.9, espacementEm: 0 });
  });

  it('then tightens the spacing, then lowers the size to 10 px (header)', () => {
    const vus: TailleTitre[] = [];
    const r = ajusterTitre((t) => (vus.push(t), true), BORNES_TITRE_ENTETE);
    // 14 size steps to 11.2, 8 spacing steps to -0.04, 4 steps of 0.3 to 10: 26 steps, all within 60.
    expect(r).toEqual({ taillePx: 10, espacementEm: -0.04 });
    expect(vus[14]).toEqual({ taillePx: 11.2, espacementEm: 0 });
    expect(vus[22]).toEqual({ taillePx: 11.2, espacementEm: -0.04 });
    expect(vus).toHaveLength(27);
  });

  it('never goes below 14 px on the lock screen', () => {
    expect(ajusterTitre(() => true, BORNES_TITRE_VERROUILLAGE)).toEqual({ taillePx: 14, espacementEm: -0.04 });
  });
});

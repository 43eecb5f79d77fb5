import { describe, expect, it } from 'vitest';
import { lireBrouillon } from './brouillon';
import { grilleMois, moisAffiche } from './calendrier';
import { lignesVisibles, vueDepuis } from './fenetrage';

describe('grille du calendrier', () => {
  it.each([
    ['novembre 2026 commence un dimanche', 2026, 11, { blancs: 6, jours: 30 }],
    ['février 2028 bissextile, un mardi', 2028, 2, { blancs: 1, jours: 29 }],
    ['juin 2026 commence un lundi', 2026, 6, { blancs: 0, jours: 30 }],
  ])('%s', (_nom, annee, mois, attendu) => {
    expect(grilleMois(annee, mois)).toEqual(attendu);
  });

  it('ouvre sur la valeur valide, sinon sur le repli, dans les bornes 1920–2050', () => {
    const repli = new Date(2026, 10, 20);
    expect(moisAffiche('05/03/2031', true, repli)).toEqual({ annee: 2031, mois: 3 });
    expect(moisAffiche('05/03/20', false, repli)).toEqual({ annee: 2026, mois: 11 });
    expect(moisAffiche('05/03/1901', true, repli)).toEqual({ annee: 1920, mois: 3 });
  });
});

describe('lignes dessinées', () => {
  it('seules les lignes proches de la vue, espaces compris', () => {
    // 50 000 rows of 40 px, table scrolled 400 000 px past the top, 800 px high view.
    const f = lignesVisibles(50_000, 40, -400_000, 800, 5);
    expect(f).toEqual({ debut: 9_995, fin: 10_025, avant: 399_800, apres: (50_000 - 10_025) * 40 });
  });
  it('table plus bas que la vue : ses premières lignes, une vue et la marge', () => {
    expect(lignesVisibles(100, 40, 2_000, 800, 3)).toEqual({ debut: 0, fin: 23, avant: 0, apres: 77 * 40 });
  });
  it.each([
    // The table under the indicators of a 1 280 × 800 window: 470 px of rows, 11 rows and the margin.
    ['table sous les indicateurs', 330, { passe: 0, hauteur: 470 }, 19],
    ['table plus bas que la moitié de la vue : la moitié reste', 700, { passe: 0, hauteur: 400 }, 18],
    ['table défilée au-delà de son haut : toute la vue', -4_400, { passe: 4_400, hauteur: 800 }, 35],
  ])('%s', (_nom, haut, vue, lignes) => {
    expect(vueDepuis(haut, 800)).toEqual(vue);
    const f = lignesVisibles(10_000, 44, -vue.passe, vue.hauteur);
    expect(f.fin - f.debut).toBe(lignes);
  });
  it('table vide', () => {
    expect(lignesVisibles(0, 40, 0, 800)).toEqual({ debut: 0, fin: 0, avant: 0, apres: 0 });
  });
});

describe('brouillon', () => {
  const stockage = (valeur: string | null, jette = false) => ({
    getItem: () => {
      if (jette) throw new Error('refusé');
      return valeur;
    },
    setItem: () => undefined,
    removeItem: () => undefined,
  });
  it.each([
    ['absent', stockage(null), {}],
    ['illisible', stockage('{pas du json'), {}],
    ['tableau', stockage('[1,2]'), {}],
    ['stockage en panne', stockage(null, true), {}],
    ['lisible', stockage('{"a":"1"}'), { a: '1' }],
  ])('%s', (_nom, st, attendu) => {
    expect(lireBrouillon(st, 'k')).toEqual(attendu);
  });
});

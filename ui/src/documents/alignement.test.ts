import { describe, expect, it } from 'vitest';
import { moduleParId } from '../core';
import {
  alignementParDefaut,
  appliquerChoix,
  CLE_ALIGNEMENT,
  ID_ENTETE,
  memoriserReglages,
  nombreReglagesPerso,
  reglagesDuModule,
  reglagesParDefaut,
  reinitialiserReglages,
  styleEffectif,
  type StockageAlignement,
} from './alignement';

function stockage(initial?: unknown): StockageAlignement & { lu: () => unknown } {
  const d = new Map<string, string>();
  if (initial !== undefined) d.set(CLE_ALIGNEMENT, typeof initial === 'string' ? initial : JSON.stringify(initial));
  return {
    getItem: (c) => d.get(c) ?? null,
    setItem: (c, v) => void d.set(c, v),
    lu: () => JSON.parse(d.get(CLE_ALIGNEMENT) ?? 'null'),
  };
}

describe('table model storage', () => {
  it.each([
    ['nothing stored', undefined, reglagesParDefaut()],
    ['unreadable JSON', '{', reglagesParDefaut()],
    ['a model that is not an object', { module1: 'x' }, reglagesParDefaut()],
    [
      'invalid density and an invalid column member',
      { module1: { densiteGlobale: 'large', colonnes: { montant_mvt: { h: 'middle' } } } },
      reglagesParDefaut(),
    ],
    [
      'valid members kept, invalid ones dropped',
      {
        module1: {
          densiteGlobale: 'compact',
          colonnes: { a: { h: 'right', v: 'haut', pad: 'confort' }, b: null },
          cellules: { 'x::a': { v: 'bottom' }, 'y::a': {} },
        },
      },
      {
        densiteGlobale: 'compact',
        colonnes: { a: { h: 'right', pad: 'confort' } },
        cellules: { 'x::a': { v: 'bottom' } },
      },
    ],
  ])('reads %s', (_nom, stocke, attendu) => {
    expect(reglagesDuModule('module1', stockage(stocke))).toEqual(attendu);
  });

  it('stores one module without touching the others, and reset stores the default', () => {
    const st = stockage({ module2: { densiteGlobale: 'confort' } });
    memoriserReglages('module1', { densiteGlobale: 'compact', colonnes: { a: { h: 'center' } }, cellules: {} }, st);
    expect(st.lu()).toEqual({
      module2: { densiteGlobale: 'confort' },
      module1: { densiteGlobale: 'compact', colonnes: { a: { h: 'center' } }, cellules: {} },
    });
    expect(reinitialiserReglages('module1', st)).toEqual(reglagesParDefaut());
    expect(reglagesDuModule('module1', st)).toEqual(reglagesParDefaut());
    expect(reglagesDuModule('module2', st).densiteGlobale).toBe('confort');
  });

  it('throwing storage reads defaults and drops writes', () => {
    const casse: StockageAlignement = {
      getItem: () => {
        throw new Error('x');
      },
      setItem: () => {
        throw new Error('x');
      },
    };
    expect(reglagesDuModule('module1', casse)).toEqual(reglagesParDefaut());
    expect(reinitialiserReglages('module1', casse)).toEqual(reglagesParDefaut());
  });
});

describe('default alignment', () => {
  it('module1 columns: reference and date centred, text left, amount right, status centred', () => {
    const m = moduleParId('module1')!;
    const par = Object.fromEntries(m.champs.map((c) => [c.cle, alignementParDefaut(c.cle, c.type)]));
    expect(par).toMatchObject({
      numero_mvt: 'center',
      date_operation: 'center',
      type_mouvement: 'left',
      categorie: 'left',
      montant_mvt: 'right',
      statut: 'center',
    });
  });

  it.each([
    ['quantite', 'entier', 'right'],
    ['reste_a_payer', 'calcule', 'right'],
    ['nb_jours', 'calcule', 'right'],
    ['nb_jours', 'texte', 'left'],
    ['frais_dossier', 'texte', 'right'],
    ['id', 'texte', 'center'],
    ['id_client', 'texte', 'center'],
    ['idee', 'texte', 'left'],
    ['etat_bien', 'select', 'center'],
    ['IMMATRICULATION', 'texte', 'center'],
  ])('%s (%s) → %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});

describe('effective style and choices', () => {
  const cible = { idFiche: ID_ENTETE, cle: 'montant_mvt' };

  it('header cell scope reaches the header alone; column scope reaches header and bodies without their own', () => {
    let r = appliquerChoix(reglagesParDefaut(), cible, 'cellule', { h: 'left' });
    expect(styleEffectif(r, ID_ENTETE, 'montant_mvt', 'montant').h).toBe('left');
    expect(styleEffectif(r, 'f1', 'montant_mvt', 'montant').h).toBe('right');

    r = appliquerChoix(reglagesParDefaut(), { idFiche: 'f2', cle: 'montant_mvt' }, 'cellule', { v: 'top' });
    r = appliquerChoix(r, cible, 'colonne', { h: 'center', pad: 'compact' });
    expect(styleEffectif(r, ID_ENTETE, 'montant_mvt', 'montant')).toEqual({ h: 'center', v: 'middle', pad: 'compact' });
    expect(styleEffectif(r, 'f2', 'montant_mvt', 'montant')).toEqual({ h: 'center', v: 'top', pad: 'compact' });
  });

  it('with no target only the density acts; it reaches every cell without its own pad', () => {
    const r0 = reglagesParDefaut();
    expect(appliquerChoix(r0, null, 'cellule', { h: 'right' })).toBe(r0);
    const r = appliquerChoix(r0, null, 'cellule', { pad: 'confort' });
    expect(styleEffectif(r, 'f1', 'categorie', 'select')).toEqual({ h: 'left', v: 'middle', pad: 'confort' });
  });

  it('counts cells, columns and a non-normal density', () => {
    let r = appliquerChoix(reglagesParDefaut(), cible, 'colonne', { h: 'left' });
    r = appliquerChoix(r, null, 'cellule', { pad: 'compact' });
    expect(nombreReglagesPerso(r)).toBe(2);
    r = appliquerChoix(r, { idFiche: 'supprimee', cle: 'a' }, 'cellule', { v: 'bottom' });
    expect(nombreReglagesPerso(r)).toBe(3);
    expect(nombreReglagesPerso(reglagesParDefaut())).toBe(0);
  });
});

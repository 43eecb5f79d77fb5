import { describe, expect, it } from 'vitest';
import { catalogueModules, type DefinitionModule, type Fiche } from '../core';
import {
  celluleADroite,
  colonneSouple,
  largeurColonne,
  repartirLargeurs,
  SOUPLE_MIN,
  texteCellule,
  textesLesPlusLongs,
} from './cellules';

const budget = catalogueModules[0] as DefinitionModule;
const epargne = catalogueModules[1] as DefinitionModule;
const fiche = {
  id: 'f1',
  montant_mvt: '185000.4',
  date_operation: '05/03/2026',
  libelle_operation: 'Marché',
} as unknown as Fiche;

describe('cell formats of the module tables', () => {
  it.each([
    ['an amount, grouped with the currency', 'montant_mvt', '185 000 XAF'],
    ['a date, as typed', 'date_operation', '05/03/2026'],
    ['free text, as stored', 'libelle_operation', 'Marché'],
    ['a missing value, as nothing', 'categorie', ''],
    ['a key outside the module, as plain text', 'id', 'f1'],
  ])('%s', (_cas, cle, attendu) => {
    expect(texteCellule(budget, cle, fiche, 'XAF')).toBe(attendu);
  });

  it('puts an absent amount at zero rather than blank', () => {
    expect(texteCellule(budget, 'montant_mvt', { id: 'x' } as Fiche, 'FCFA')).toBe('0 FCFA');
  });

  it.each([
    [budget, 'montant_mvt', true],
    [epargne, 'quantite', true],
    [epargne, 'montant_total', true], // computed amount
    [budget, 'date_operation', false],
    [budget, 'libelle_operation', false],
  ])('%#: right-aligned %s is %s', (module, cle, attendu) => {
    expect(celluleADroite(module, cle)).toBe(attendu);
  });

  it.each([
    ['the first column, whatever its type', 'libelle_operation', true, '180px'],
    ['an amount', 'montant_mvt', false, '132px'],
    ['a date', 'date_operation', false, '104px'],
    ['a choice of short options', 'type_mouvement', false, '90px'],
    ['a choice with a long option', 'categorie', false, undefined],
    ['free text', 'libelle_operation', false, undefined],
    ['an unknown key', 'inconnue', false, undefined],
  ])('width of %s', (_cas, cle, premiere, attendu) => {
    expect(largeurColonne(budget, cle, premiere)).toBe(attendu);
  });
});

describe('widths of the full table', () => {
  const col = (contenu: number, souple: boolean, entete = 60, motEntete = 40) => ({
    contenu,
    entete,
    motEntete,
    souple,
  });

  it.each([
    {
      cas: 'room to spare goes to the free text, in proportion to its need',
      colonnes: [col(180, false), col(100, true), col(300, true)],
      disponible: 1000,
      largeurs: [180, 205, 615],
    },
    {
      cas: 'a narrow window squeezes only the free text, down to its minimum',
      colonnes: [col(180, false), col(100, true), col(400, true)],
      disponible: 500,
      largeurs: [180, 100, 220],
    },
    {
      cas: 'a column of short values still gets a readable minimum',
      colonnes: [col(50, false, 40, 40), col(100, true)],
      disponible: 200,
      largeurs: [80, 120],
    },
    {
      cas: 'without free text the spare room is shared by all',
      colonnes: [col(100, false), col(100, false)],
      disponible: 300,
      largeurs: [150, 150],
    },
    {
      cas: 'a long heading wraps rather than widening a date column, but never inside a word',
      colonnes: [col(90, false, 260, 110), col(200, true)],
      disponible: 300,
      largeurs: [140, 160],
    },
  ])('$cas', ({ colonnes, disponible, largeurs }) => {
    const r = repartirLargeurs(colonnes, disponible);
    expect(r.largeurs).toEqual(largeurs);
    expect(r.total).toBe(disponible);
  });

  it('wraps headings down to their longest word before squeezing free text below its minimum', () => {
    // One-line headings would need 140 + 140 + 2 × 120 = 520 px; wrapped, 90 + 90 + 2 × 120 fit in 420.
    const r = repartirLargeurs([col(80, false, 200, 90), col(80, false, 200, 90), col(300, true), col(300, true)], 420);
    expect(r.largeurs).toEqual([90, 90, 120, 120]);
    expect(r.total).toBe(420);
  });

  it('keeps references and amounts whole and scrolls when even the minimums do not fit', () => {
    const r = repartirLargeurs([col(200, false), col(500, true), col(600, true), col(120, false)], 500);
    expect(r.largeurs).toEqual([200, SOUPLE_MIN, SOUPLE_MIN, 120]);
    expect(r.total).toBeGreaterThan(500);
  });

  it('measures only the longest texts of a column', () => {
    expect(textesLesPlusLongs(['aa', 'a', 'aaaa', '', 'aaa', 'aaaaa'], 2)).toEqual(['aaaaa', 'aaaa']);
    expect(textesLesPlusLongs(['x'], 3)).toEqual(['x']);
  });

  it.each([
    ['the reference', 'numero_mvt', true, false],
    ['an amount', 'montant_mvt', false, false],
    ['a short choice', 'type_mouvement', false, false],
    ['a choice with long options', 'categorie', false, true],
    ['a description', 'libelle_operation', false, true],
  ])('%s may be cut: %s', (_cas, cle, premiere, souple) => {
    expect(colonneSouple(budget, cle as string, premiere as boolean)).toBe(souple);
  });
});

import { describe, expect, it } from 'vitest';
import { catalogueModules, type DefinitionModule, type Fiche } from '../core';
import { celluleADroite, largeurColonne, texteCellule } from './cellules';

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

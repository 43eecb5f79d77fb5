import { describe, expect, it } from 'vitest';
import { catalogueModules } from './catalogue';
import {
  avecBudget,
  budgetDe,
  budgetsDesParametres,
  etatBudget,
  lireBudgets,
  NOMBRE_MAX_BUDGETS,
  slugCategorie,
} from './budgets';

describe('slugCategorie', () => {
  it.each([
    ['Transport & Téléphone', 'transport-telephone'],
    ['Loyer / Eau / Électricité', 'loyer-eau-electricite'],
    ['  Santé / Scolarité / Divers ', 'sante-scolarite-divers'],
    ['Sans catégorie', 'sans-categorie'],
    ['---', ''],
  ])('%j → %j', (libelle, slug) => expect(slugCategorie(libelle)).toBe(slug));

  it("gives each of the budget module's categories a slug of its own", () => {
    const categories = catalogueModules[0]!.champs.find((c) => c.cle === 'categorie')!.options!;
    expect(new Set(categories.map(slugCategorie)).size).toBe(categories.length);
  });
});

describe('etatBudget', () => {
  it.each([
    [0, 50_000, 'normal', 0, '0 FCFA / 50 000 FCFA', ''],
    [39_999, 50_000, 'normal', 79.998, '39 999 FCFA / 50 000 FCFA', ''],
    [40_000, 50_000, 'alerte', 80, '40 000 FCFA / 50 000 FCFA', ''],
    [50_000, 50_000, 'alerte', 100, '50 000 FCFA / 50 000 FCFA', ''],
    [50_001, 50_000, 'depasse', 100, '50 001 FCFA / 50 000 FCFA', 'Dépassé de 1 FCFA'],
    [72_500, 50_000, 'depasse', 100, '72 500 FCFA / 50 000 FCFA', 'Dépassé de 22 500 FCFA'],
    // The amounts are compared as shown: 40 000.4 shows (and counts) as 40 000.
    [39_999.6, 50_000, 'alerte', 80, '40 000 FCFA / 50 000 FCFA', ''],
    [50_000.4, 50_000, 'alerte', 100, '50 000 FCFA / 50 000 FCFA', ''],
    [12, 15, 'alerte', 80, '12 FCFA / 15 FCFA', ''],
  ])('%d spent of %d is %s', (depense, budget, niveau, remplissage, texte, depassement) => {
    const e = etatBudget(depense, budget);
    expect(e.niveau).toBe(niveau);
    expect(e.remplissage).toBeCloseTo(remplissage, 6);
    expect(e.texte).toBe(texte);
    expect(e.depassement).toBe(depassement);
  });

  it('writes amounts in the currency it is given', () => {
    expect(etatBudget(60_000, 50_000, 'CDF').depassement).toBe('Dépassé de 10 000 CDF');
  });
});

describe('lireBudgets (a stored value may come from a file or a peer)', () => {
  it('keeps slug keys with whole positive amounts and drops every other entry', () => {
    const lu = lireBudgets({
      'transport-telephone': 30_000,
      'alimentation-marche': 80_000.4,
      'Transport & Téléphone': 1,
      'loyer-eau-electricite': '60000',
      'sante-scolarite-divers': -5,
      'tontine-cotisation': 0,
      'obligations-sociales-entraide': Number.POSITIVE_INFINITY,
      'revenu-salaire-activite': 1e16,
      ['a'.repeat(81)]: 10,
      ...(JSON.parse('{"__proto__": 5}') as object),
    });
    expect(lu).toEqual({ 'transport-telephone': 30_000, 'alimentation-marche': 80_000 });
  });

  it.each([[null], ['texte'], [[1, 2]], [42], [undefined]])('reads %j as no budget', (valeur) =>
    expect(lireBudgets(valeur)).toEqual({}),
  );

  it('stops at the bound however many entries arrive', () => {
    const enorme = Object.fromEntries(Array.from({ length: 10_000 }, (_, i) => [`c${i}`, 1_000]));
    expect(Object.keys(lireBudgets(enorme))).toHaveLength(NOMBRE_MAX_BUDGETS);
  });

  it('reads them from a whole settings record', () => {
    expect(budgetsDesParametres({ nomOrganisme: 'Famille', budgets_categories: { 'a-b': 5 } })).toEqual({ 'a-b': 5 });
    expect(budgetsDesParametres(null)).toEqual({});
  });

  it("finds a category's budget among its own entries only", () => {
    expect(budgetDe({ 'a-b': 5 }, 'a-b')).toBe(5);
    expect(budgetDe({}, 'constructor')).toBeNull();
  });

  it('sets and removes one category without touching the others', () => {
    const b = avecBudget({ 'a-b': 5 }, 'c-d', 7);
    expect(b).toEqual({ 'a-b': 5, 'c-d': 7 });
    expect(avecBudget(b, 'a-b', null)).toEqual({ 'c-d': 7 });
  });
});

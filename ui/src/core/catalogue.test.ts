import { describe, expect, it } from 'vitest';
import { calculerChamps } from './calcul';
import { catalogueModules } from './catalogue';
import { calculerIndicateurs } from './liste';
import { champsCalcules, champsMontant, champStatut, moduleParId, moduleParTable } from './modules';
import type { DefinitionModule, Fiche } from './types';

const [module1, module2, , , module5] = catalogueModules as [
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
];

function exemplesCalcules(module: DefinitionModule, extra: Partial<Fiche> = {}): Fiche[] {
  return module.exemples.map(
    (e, i) => ({ ...calculerChamps(module, e), id: `x${i}`, est_exemple: false, ...extra }) as Fiche,
  );
}

describe('catalogue as data', () => {
  it('holds five modules in order, each self-consistent', () => {
    expect(catalogueModules.map((m) => m.id)).toEqual(['module1', 'module2', 'module3', 'module4', 'module5']);
    for (const m of catalogueModules) {
      expect(m.champs.filter((c) => c.type === 'statut').map((c) => c.cle)).toEqual(['statut']);
      expect(m.indicateurs).toHaveLength(4);
      for (const cle of [...m.colonnes, m.triDefaut.colonne]) expect(m.champs.some((c) => c.cle === cle)).toBe(true);
      for (const c of m.champs) {
        expect(c.type === 'calcule').toBe(c.calcule !== undefined);
        if (c.auto) expect(['texte', 'date']).toContain(c.type);
      }
      // Examples hold every non-computed field and nothing else.
      const saisis = m.champs
        .filter((c) => c.type !== 'calcule')
        .map((c) => c.cle)
        .sort();
      for (const e of m.exemples) expect(Object.keys(e).sort()).toEqual(saisis);
    }
  });

  it('is immutable', () => {
    expect(() => (catalogueModules as DefinitionModule[]).push(module1)).toThrow();
    expect(() => {
      (module1.champs[0] as { libelle: string }).libelle = 'x';
    }).toThrow();
  });

  it('finds definitions by id and by table, and nothing outside the catalogue', () => {
    expect(moduleParId('module5')).toBe(module5);
    expect(moduleParTable('epargne_reserves_perso')).toBe(module2);
    expect(moduleParTable('journal')).toBeUndefined();
    expect(moduleParId('module6')).toBeUndefined();
    expect(champStatut(module1)?.options).toEqual(['Validée', 'Charge fixe', 'Imprévu', 'À maîtriser']);
    expect(champsCalcules(module2).map((c) => c.cle)).toEqual(['montant_total', 'reste_a_payer']);
    expect(champsMontant(module2).map((c) => c.cle)).toEqual([
      'prix_unitaire',
      'montant_total',
      'montant_verse',
      'reste_a_payer',
    ]);
  });

  it('keeps the en and em dashes of the options', () => {
    expect(moduleParId('module3')?.champs.find((c) => c.cle === 'horizon_projet')?.options?.[0]).toBe(
      'Bien durable (3\u201318 mois)',
    );
    expect(champStatut(module5)?.options?.[2]).toBe('\u00c9chu \u2014 Relancer');
  });
});

describe('computed fields', () => {
  it.each([
    ['remaining never negative', { quantite: 12, prix_unitaire: 25000, montant_verse: 400000 }, 300000, 0],
    ['empty and letters count as 0', { quantite: '', prix_unitaire: 'abc', montant_verse: 10 }, 0, 0],
    ['negative product gives 0', { quantite: -2, prix_unitaire: 5000, montant_verse: 0 }, 0, 0],
    ['numeric text is read', { quantite: '3', prix_unitaire: 1000, montant_verse: '500' }, 3000, 2500],
  ])('modules 2–4: %s', (_nom, valeurs, total, reste) => {
    const r = calculerChamps(module2, valeurs);
    expect([r.montant_total, r.reste_a_payer]).toEqual([total, reste]);
  });

  it.each([
    [{ montant_attendu: '', montant_verse: 5000 }, 0],
    [{ montant_attendu: 50000, montant_verse: 20000 }, 30000],
  ])('module 5 remaining of %o is %d', (valeurs, reste) => {
    expect(calculerChamps(module5, valeurs).reste_a_payer).toBe(reste);
  });

  it('generates references and today from the given instant', () => {
    const instant = new Date(2026, 10, 28, 9, 14, 5);
    instant.setTime(Math.floor(instant.getTime() / 10000) * 10000 + 457);
    expect(module1.champs[0]?.auto?.(instant)).toBe('CAI-2026-0457');
    expect(module1.champs[1]?.auto?.(instant)).toBe('28/11/2026');
  });
});

describe('indicators', () => {
  const valeurs = (m: DefinitionModule, fiches: Fiche[]) => calculerIndicateurs(m, fiches).map((i) => i.valeur);

  it('read the known figures on the examples of modules 1 and 5', () => {
    expect(valeurs(module1, exemplesCalcules(module1))).toEqual([185000, 113500, 71500, 2]);
    expect(valeurs(module5, exemplesCalcules(module5))).toEqual([30000, 15000, 15000, 1]);
    expect(calculerIndicateurs(module1, []).map((i) => [i.libelle, i.estMontant])).toEqual([
      ['Total entrées', true],
      ['Total sorties', true],
      ['Solde net', true],
      ['Budget & Dépenses (Validée)', false],
    ]);
  });

  it('leave cancelled records out of amounts but not out of counts of all records', () => {
    const annulee = {
      id: 'a',
      statut: 'Annulée',
      type_mouvement: 'Entrée',
      montant_mvt: 999,
      quantite: 1,
      prix_unitaire: 70,
      montant_total: 70,
    } as unknown as Fiche;
    expect(valeurs(module1, [...exemplesCalcules(module1), annulee])).toEqual([185000, 113500, 71500, 2]);
    expect(valeurs(module2, [...exemplesCalcules(module2), annulee])[0]).toBe(590000);
    expect(valeurs(module2, [...exemplesCalcules(module2), annulee])[3]).toBe(4);
  });

  it.each([
    ['ENTRÉE', true],
    ['Entrée — Créance (On me doit)', true],
    ['Sortie', false],
    ['', false],
  ])('a movement %j counts as an entry: %s', (type_mouvement, entree) => {
    const f = { id: 'f', statut: 'Validée', type_mouvement, montant_mvt: 100 } as unknown as Fiche;
    expect(valeurs(module1, [f]).slice(0, 2)).toEqual(entree ? [100, 0] : [0, 100]);
  });
});

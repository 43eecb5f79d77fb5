import { describe, expect, it } from 'vitest';
import { catalogueModules } from './catalogue';
import { classeStatut, estChampMontant, validerFiche, valeursParDefaut } from './champs';
import { moduleParId } from './modules';
import type { DefinitionModule } from './types';

const module1 = moduleParId('module1') as DefinitionModule;
const module2 = moduleParId('module2') as DefinitionModule;

describe('classeStatut', () => {
  it.each([
    ['Validée', 'vert'],
    ['En cours', 'orange'],
    ['Planifié', 'orange'],
    ['En retard', 'rouge'],
    ['ARCHIVÉ', 'gris'],
    ['Payé en attente', 'vert'], // the first matching rule wins
    ['Annulée', 'rouge'],
    ['Échu — Relancer', ''],
    ['Charge fixe', ''],
  ])('%j → %j', (statut, classe) => {
    expect(classeStatut(statut)).toBe(classe);
  });

  it('leaves every other catalogue status on the base colour', () => {
    const colores = new Set(['Validée', 'En cours', 'Planifié', 'En retard']);
    for (const m of catalogueModules) {
      for (const option of m.champs.find((c) => c.type === 'statut')?.options ?? []) {
        expect(classeStatut(option) !== '', option).toBe(colores.has(option));
      }
    }
  });
});

it.each([
  ['montant_mvt', 'montant', true],
  ['quantite', 'entier', false],
  ['reste_a_payer', 'calcule', true],
  ['cout_unitaire', 'calcule', true],
  ['ratio', 'calcule', false],
  ['montant_note', 'texte', false],
] as const)('estChampMontant(%s, %s) is %s', (cle, type, attendu) => {
  expect(estChampMontant(cle, type)).toBe(attendu);
});

describe('valeursParDefaut', () => {
  const instant = new Date(2026, 10, 28, 10, 0, 0, 0);

  it('fills generators, first options and empty texts, then computed fields', () => {
    const v = valeursParDefaut(module2, {}, instant);
    expect(v.code_cagnotte).toMatch(/^EPA-2026-\d{4}$/);
    expect(v.date_maj).toBe('28/11/2026');
    expect(v.canal_epargne).toBe('Mobile Money dédié');
    expect(v.statut).toBe('En cours');
    expect(v.intitule_reserve).toBe('');
    expect(v.quantite).toBe('');
    expect([v.montant_total, v.reste_a_payer]).toEqual([0, 0]);
  });

  it('prefers non-empty draft values and recomputes from them', () => {
    const v = valeursParDefaut(
      module2,
      { quantite: 3, prix_unitaire: 1000, statut: '', code_cagnotte: 'MA-REF' },
      instant,
    );
    expect(v.code_cagnotte).toBe('MA-REF');
    expect(v.statut).toBe('En cours');
    expect(v.montant_total).toBe(3000);
  });
});

describe('validerFiche', () => {
  const valide = {
    numero_mvt: 'CAI-2026-0001',
    date_operation: '28/11/2026',
    type_mouvement: 'Entrée',
    categorie: 'Alimentation & Marché',
    libelle_operation: 'Marché',
    montant_mvt: 0,
    mode_paiement: 'Espèces',
    statut: 'Validée',
  };

  it('accepts a complete record (0 is a value, observations optional)', () => {
    expect(validerFiche(module1, valide)).toEqual({});
  });

  it('reports the first failing rule of every field, with no-break spaces inside the quotes', () => {
    const erreurs = validerFiche(module1, {
      ...valide,
      categorie: '',
      libelle_operation: '   ',
      date_operation: '29/02/2027',
      montant_mvt: -5,
      mode_paiement: undefined,
    });
    expect(erreurs).toEqual({
      categorie: 'Le champ «\u00a0Catégorie\u00a0» est obligatoire.',
      libelle_operation: 'Le champ «\u00a0Motif / Description\u00a0» est obligatoire.',
      date_operation: "La date 29/02/2027 n'existe pas dans le calendrier.",
      montant_mvt: 'Le champ «\u00a0Montant\u00a0» ne peut pas être négatif.',
      mode_paiement: 'Le champ «\u00a0Canal\u00a0» est obligatoire.',
    });
  });

  it('refuses a negative count of module 2', () => {
    const v = {
      ...valeursParDefaut(module2),
      intitule_reserve: 'R',
      quantite: -1,
      prix_unitaire: 10,
      montant_verse: 0,
    };
    expect(validerFiche(module2, v)).toEqual({
      quantite: 'Le champ «\u00a0Nb mois cible\u00a0» ne peut pas être négatif.',
    });
  });
});

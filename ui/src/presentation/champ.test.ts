import { describe, expect, it } from 'vitest';
import { catalogueModules, champParCle, type DefinitionChamp } from '../core';
import { estCleTelephone, largeurEmEstimee, libelleCourtFormulaire, presentationChamp } from './champ';

const module = (id: string) => catalogueModules.find((m) => m.id === id)!;
const champ = (id: string, cle: string) => champParCle(module(id), cle)!;

describe('libellé court du formulaire', () => {
  it.each([
    ['module1', 'observations', 'Notes de suivi'],
    ['module2', 'observations', "Règle d'alimentation"],
    ['module3', 'intitule_projet', 'Bien durable /'],
    ['module3', 'observations', 'Caractéristiques'],
    ['module4', 'observations', "Taux d'intérêt"],
    ['module5', 'observations', 'Motif du prêt ou vente'],
    ['module1', 'numero_mvt', 'N° opération'],
  ])('%s %s → %s', (id, cle, attendu) => {
    expect(libelleCourtFormulaire(champ(id, cle).libelle)).toBe(attendu);
  });

  it.each([
    ['Numéro de la pièce', 'N° pièce'],
    ["Date d'expiration du permis", 'Fin permis'],
    ['Montant total (FCFA)', 'Total'],
    ['Montant restant à payer', 'Reste à payer'],
    ['Nombre total de places', 'Nb places'],
    ['Référence du contrat', 'Réf. contrat'],
    ['Montant des frais constatés', 'Frais'],
    ['Références diverses', 'Références diverses'],
    ['Quantité totale livrée', 'Qté livrée'],
  ])('réécriture : %s → %s', (libelle, attendu) => {
    expect(libelleCourtFormulaire(libelle)).toBe(attendu);
  });
});

describe('présentation des champs', () => {
  it('un montant porte la devise, son aide et son exemple', () => {
    expect(presentationChamp(champ('module1', 'montant_mvt'), 'FCFA')).toMatchObject({
      label: 'Montant (FCFA)',
      placeholder: 'Ex. 25 000',
      hint: 'Chiffres uniquement (espaces auto)',
      tooltip: 'Montant — Chiffres uniquement (espaces auto)',
      compatibleDemiColonne: true,
    });
  });

  it('la première parenthèse hors devise devient l’aide', () => {
    const p = presentationChamp(champ('module3', 'observations'), 'FCFA');
    expect(p.hint).toBe('Moto, solaire, frigo, PC');
    expect(p.placeholder).toBe('Précisions ou notes (facultatif)');
  });

  it('aides et exemples par type', () => {
    const p = (id: string, cle: string) => presentationChamp(champ(id, cle), 'CDF');
    expect(p('module2', 'montant_total')).toMatchObject({
      label: 'Objectif cible (CDF)',
      hint: 'Calcul automatique en temps réel',
    });
    expect(p('module1', 'statut').hint).toBe('Choisir une option');
    expect(p('module2', 'quantite')).toMatchObject({ placeholder: 'Ex. 1', hint: 'Renseigner : nb mois cible' });
    expect(p('module5', 'telephone').placeholder).toMatch(/^Ex\. \+242 /);
    expect(p('module5', 'nom_tiers').placeholder).toBe('Saisir personne / tiers');
  });

  it.each([
    ['calculé « solde » : devise', { cle: 'solde_final', type: 'calcule' }, 'Solde (FCFA)'],
    ['calculé « part_ » : devise', { cle: 'part_foyer', type: 'calcule' }, 'Solde (FCFA)'],
    ['calculé « solde » en pourcentage : sans devise', { cle: 'solde_pct', type: 'calcule' }, 'Solde'],
    ['calculé « montant » : montant même en pourcentage', { cle: 'montant_pct', type: 'calcule' }, 'Solde (FCFA)'],
    ['entier au nom de prix : sans devise', { cle: 'prix_points', type: 'entier' }, 'Solde'],
  ] as const)('%s', (_nom, c, attendu) => {
    expect(presentationChamp({ libelle: 'Solde', ...c }, 'FCFA').label).toBe(attendu);
  });

  it('un libellé trop large ne tient pas en demi-colonne', () => {
    const large: DefinitionChamp = { cle: 'x', libelle: 'Mensualité WWW', type: 'montant', obligatoire: true };
    expect(presentationChamp(large, 'FCFA').compatibleDemiColonne).toBe(false);
  });

  it.each([
    ['M', 0.92],
    ['É', 0.68],
    ['w', 0.78],
    ['i(', 0.64],
    ['f/', 0.84],
    ['a', 0.56],
    ['Montant (FCFA) *', 8.56],
  ])('largeur estimée de %s', (texte, attendu) => {
    expect(largeurEmEstimee(texte)).toBe(attendu);
  });
});

it.each([
  ['telephone', true],
  ['Tel_Contact', true],
  ['numero_whatsapp', true],
  ['nom_tiers', false],
] as const)('estCleTelephone(%s) is %s', (cle, attendu) => {
  expect(estCleTelephone(cle)).toBe(attendu);
});

import { describe, expect, it } from 'vitest';
import { catalogueModules, type DefinitionModule } from '../core';
import { colonnesCompactes, enteteComplete, libelleCourtColonne, referenceFiche } from './colonnes';

describe('colonnes compactes du catalogue', () => {
  it.each([
    ['module1', 'numero_mvt Réf. | date_operation Date | montant_mvt Montant'],
    ['module2', 'code_cagnotte Réf. | date_maj Date | montant_total Objectif'],
    ['module3', 'code_projet Réf. | date_echeance Échéance | montant_total Budget cible'],
    ['module4', 'numero_credit Réf. | date_prochaine Proch. | montant_total Total à remb.'],
    ['module5', 'numero_dossier Réf. | date_promise Date | montant_attendu Montant'],
  ])('%s', (id, attendu) => {
    const module = catalogueModules.find((m) => m.id === id)!;
    expect(
      colonnesCompactes(module)
        .map((c) => `${c.cle} ${c.libelleCourt}`)
        .join(' | '),
    ).toBe(attendu);
  });

  it('alignements : montant à droite, date au centre, texte à gauche', () => {
    const module = catalogueModules[0]!;
    expect(colonnesCompactes(module).map((c) => c.align)).toEqual(['left', 'center', 'right']);
  });

  it('avec un statut : deux colonnes, puis le montant à la place de la dernière, puis le statut', () => {
    const base = catalogueModules[1]!;
    const module: DefinitionModule = {
      ...base,
      colonnes: ['code_cagnotte', 'date_maj', 'intitule_reserve', 'montant_verse', 'statut'],
    };
    expect(colonnesCompactes(module).map((c) => c.cle)).toEqual(['code_cagnotte', 'montant_verse', 'statut']);
  });
});

describe('libellé court de colonne', () => {
  it.each([
    ['Immatriculation du véhicule', 'Véhicule'],
    ['Catégorie', 'Cat.'],
    ['Montant réellement versé', 'Versé'],
    ['Montant attendu (FCFA)', 'Attendu'],
    ['Arriérés cumulés', 'Arriéré'],
    ['Reste a verser', 'Arriéré'],
    ['Coût total', 'Coût'],
    ['Prix unitaire', 'Prix'],
    ['Solde du compte', 'Solde'],
    ['Observations générales', 'Observations'],
    ['Nom et prénoms', 'Nom et préno'],
    ['Bénéficiaire principal', 'Bénéficiaire'],
    ['Un libellé vraiment long', 'Un libellé v'],
  ])('%s → %s', (libelle, attendu) => {
    expect(libelleCourtColonne(libelle)).toBe(attendu);
  });
});

describe('référence d’une fiche', () => {
  it.each([
    ['dossier avant id', { numero_dossier: ' DOS-1 ', id: 'abc' }, 'DOS-1'],
    ['valeur vide ignorée', { designation: '  ', id: 'abc' }, 'abc'],
    ['numéro de crédit non listé : id', { numero_credit: 'CRE-1', id: 'ex-module4-1' }, 'ex-module4-1'],
  ])('%s', (_nom, fiche, attendu) => {
    expect(referenceFiche(fiche)).toBe(attendu);
  });
});

it('entête triée de la table complète', () => {
  expect(enteteComplete('Date', 'd', { triColonne: 'd', triSens: 'asc' })).toBe('Date [A-Z]');
  expect(enteteComplete('Date', 'd', { triColonne: 'd', triSens: 'desc' })).toBe('Date [Z-A]');
  expect(enteteComplete('Date', 'd', { triColonne: 'x', triSens: 'desc' })).toBe('Date');
});

import { describe, expect, it } from 'vitest';
import { catalogueModules, type DefinitionChamp } from '../core';
import { disposerFormulaire, pourcentages, profilLargeur } from './disposition';
import dispositionCatalogue from './disposition-catalogue.json';

// Rows in order, "key percent" per field, "P" when paired as a half on phones. The browser
// test checks the same table through the form's data attributes.
const ATTENDU: Record<string, string[]> = dispositionCatalogue;

describe('disposition du formulaire des cinq modules', () => {
  it.each(catalogueModules.map((m) => [m.id, m] as const))('%s suit la table de disposition', (id, module) => {
    const champs = disposerFormulaire(module.champs, 'FCFA');
    const lignes: string[] = [];
    for (const c of champs) {
      const texte = `${c.cle} ${c.pourcentage}${c.colonneMobile === 'half' ? ' P' : ''}`;
      lignes[c.ligneIndex] = lignes[c.ligneIndex] ? `${lignes[c.ligneIndex]}, ${texte}` : texte;
    }
    expect(lignes).toEqual(ATTENDU[id]);
  });

  it('chaque ligne fait 100 % et aucun champ ne descend sous 10 %', () => {
    for (const module of catalogueModules) {
      const parLigne = new Map<number, number>();
      for (const c of disposerFormulaire(module.champs, 'FCFA')) {
        expect(c.pourcentage).toBeGreaterThanOrEqual(10);
        parLigne.set(c.ligneIndex, (parLigne.get(c.ligneIndex) ?? 0) + c.pourcentage);
      }
      expect([...parLigne.values()].every((s) => s === 100)).toBe(true);
    }
  });
});

describe('pourcentages', () => {
  it.each([
    ['un champ seul', [30], [100]],
    ['somme exacte de 100', [40, 20, 20, 20], [40, 20, 20, 20]],
    ['manque donné au plus grand reste puis au plus lourd', [30, 20, 10, 20], [38, 25, 12, 25]],
    ['égalité parfaite : le premier reçoit le point', [20, 20, 20], [34, 33, 33]],
    ['plancher de 10 puis excédent repris au plus grand', [100, 5, 5], [80, 10, 10]],
  ])('%s', (_nom, poids, attendu) => {
    expect(pourcentages(poids)).toEqual(attendu);
  });
});

describe('profil de largeur hors catalogue', () => {
  const champ = (c: Partial<DefinitionChamp>): DefinitionChamp => ({ cle: 'x', libelle: 'X', type: 'texte', ...c });
  it.each([
    ['note_long en texte', champ({ cle: 'note_long' }), 'pleine_largeur'],
    ['nb_enfants', champ({ cle: 'nb_enfants', type: 'entier' }), 'compact'],
    ['libellé contenant le mot âge', champ({ cle: 'x', libelle: 'Âge du client' }), 'compact'],
    ['entier de mesure : plus compact', champ({ cle: 'kilometrage', type: 'entier' }), 'modere'],
    ['référence', champ({ cle: 'ref' }), 'modere'],
    ['adresse dans le libellé', champ({ cle: 'domicile', libelle: 'Adresse du domicile' }), 'genereux'],
    ['ville dans le libellé', champ({ cle: 'x', libelle: 'Ville' }), 'modere'],
    ['texte court sans indice', champ({ cle: 'x', court: true }), 'modere'],
  ])('%s', (_nom, c, attendu) => {
    expect(profilLargeur(c)).toBe(attendu);
  });
});

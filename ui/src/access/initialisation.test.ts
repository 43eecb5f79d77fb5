import { describe, expect, it } from 'vitest';
import {
  CLE_BROUILLON,
  construireStructure,
  ecrireBrouillon,
  formulaireParDefaut,
  lireBrouillon,
  validerInitialisation,
} from './initialisation';
import { fusionnerStructure, libelleOptionPays, paysParCode } from './structure';

function memoire(texte?: string) {
  const d = new Map<string, string>(texte === undefined ? [] : [[CLE_BROUILLON, texte]]);
  return { d, getItem: (k: string) => d.get(k) ?? null, setItem: (k: string, v: string) => void d.set(k, v) };
}

describe('validation', () => {
  it.each([
    ['   ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['Ana', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['Ana', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['Ana', '000000', null],
  ])('%j / %j', (id, pin, message) => expect(validerInitialisation(id, pin)).toBe(message));
});

describe('structure built from the form', () => {
  it('from step 1 alone keeps the step 2 defaults', () => {
    expect(construireStructure(formulaireParDefaut())).toEqual({
      nomOrganisme: 'Mon Entreprise',
      niveaux: [],
      paysCode: 'CG',
      devise: 'FCFA',
      mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
      villeSignature: 'Brazzaville',
      signataireTitre: '',
      signataireNom: '',
      signataireFonction: 'Le Directeur',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    });
  });

  it('trims, and falls back where a field was cleared', () => {
    const s = construireStructure({
      ...formulaireParDefaut(),
      nomOrganisme: '  Famille Mabiala ',
      paysCode: 'CD',
      villeSignature: ' ',
      signataireNom: ' Ana Mabiala ',
      signataireFonction: '   ',
    });
    expect(s).toMatchObject({
      nomOrganisme: 'Famille Mabiala',
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
      villeSignature: 'Brazzaville',
      signataireNom: 'Ana Mabiala',
      signataireFonction: 'Le Responsable',
    });
  });
});

describe('country table', () => {
  it('reads unknown and empty codes as the Republic of the Congo', () => {
    expect(paysParCode('ZZ').indicatif).toBe('+242');
    expect(paysParCode('').code).toBe('CG');
    expect(libelleOptionPays(paysParCode('CI'))).toBe("Côte d'Ivoire (+225 — FCFA)");
  });

  it('lays stored settings over the defaults field by field', () => {
    expect(fusionnerStructure({ nomOrganisme: 'X', paysCode: 'ZZ' })).toMatchObject({
      nomOrganisme: 'X',
      paysCode: 'ZZ',
      devise: 'FCFA',
      villeSignature: 'Brazzaville',
    });
    expect(fusionnerStructure('cassé').nomOrganisme).toBe('Mon Entreprise');
  });
});

describe('saved progress', () => {
  it('round-trips every field and the step, and never holds a PIN', () => {
    const st = memoire();
    const form = { ...formulaireParDefaut(), etape: 2, identifiant: 'Ana', nomOrganisme: 'Foyer', paysCode: 'SN' };
    ecrireBrouillon(st, { ...form, pin: '123456' } as typeof form);
    expect(lireBrouillon(st)).toEqual(form);
    expect(Object.keys(JSON.parse(st.d.get(CLE_BROUILLON)!))).not.toContain('pin');
  });

  it.each([
    ['unparsable text', '{"etape":', formulaireParDefaut()],
    [
      'wrong types are skipped one by one',
      '{"etape":"2","identifiant":5,"nomOrganisme":"Foyer","paysCode":"XX"}',
      { ...formulaireParDefaut(), nomOrganisme: 'Foyer' },
    ],
    ['a step outside 1–2', '{"etape":7}', formulaireParDefaut()],
  ])('%s', (_, texte, attendu) => expect(lireBrouillon(memoire(texte))).toEqual(attendu));
});

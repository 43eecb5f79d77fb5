import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../access/roles';
import { ECRANS, type IdEcran, ecranAutorise } from './ecrans';

describe('ecranAutorise', () => {
  it.each<[string, IdEcran, boolean, boolean]>([
    ['gestionnaire', 'journal', false, true],
    ['gestionnaire', 'equipe', false, false],
    ['gestionnaire', 'parametres', false, false],
    ['proprietaire', 'parametres', false, true],
    ['proprietaire', 'parametres', true, false],
    ['proprietaire', 'journal', true, false],
    ['lecteur', 'aide', true, true],
    ['lecteur', 'module', false, true],
  ])('%s → %s (joined device: %s)', (role, ecran, rejoint, attendu) => {
    expect(ecranAutorise(ecran, droitsDuRole(role), rejoint)).toBe(attendu);
  });
});

describe('screen list', () => {
  it('names each screen once, and a misspelt id does not type-check', () => {
    const ids = ECRANS.map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
    // @ts-expect-error: not a screen of the list
    const faute: IdEcran = 'jounral';
    expect(ids).not.toContain(faute);
  });
});

import { describe, expect, it } from 'vitest';
import type { Compte } from './comptes';
import { identifiantInitial } from './comptes';
import {
  RAISONS,
  VEILLE_APPAREIL_MAITRE,
  Veille,
  etatSaisiePin,
  preparerDeverrouillage,
  sessionAuDemarrage,
} from './session';

const compte = (id: string, identifiant: string, actif = true, role = 'operateur'): Compte => ({
  id,
  identifiant,
  nom_affiche: identifiant,
  nom_complet: identifiant,
  role,
  sel_hex: '00'.repeat(16),
  pin_hash_hex: 'ab'.repeat(32),
  actif,
  cree_le: '2026-12-12T19:56:42.123Z',
});

const proprio = compte('a', 'Ana.Mabiala', true, 'proprietaire');
const revoque = compte('b', 'bruno', false);
const actif = compte('c', 'chloe');

describe('start-up', () => {
  it.each([
    ['no account: nothing current', [], null, { courant: null, verrouille: false }],
    [
      'session key of an active account: unlocked',
      [proprio, actif],
      'c',
      { courant: actif, verrouille: false, raison: '' },
    ],
    [
      'session key of a revoked account: locked on the first',
      [proprio, revoque],
      'b',
      { courant: proprio, verrouille: true, raison: RAISONS.demarrage },
    ],
    [
      'unknown key: locked with the start reason',
      [proprio],
      'zzz',
      { courant: proprio, verrouille: true, raison: RAISONS.demarrage },
    ],
  ] as const)('%s', (_, comptes, cle, attendu) => {
    expect(sessionAuDemarrage([...comptes], cle)).toMatchObject(attendu);
  });

  it.each([
    ['the last unlocked account, wherever it sorts', [proprio, actif], 'c', 'chloe'],
    ['the first active one when none was unlocked here', [revoque, actif, proprio], null, 'chloe'],
    ['the first active one when the last one was revoked since', [proprio, revoque], 'b', 'Ana.Mabiala'],
    ['the first active one for an id no longer stored', [actif, proprio], 'zzz', 'chloe'],
    ['the first one when none is active', [revoque], null, 'bruno'],
    ['nothing without accounts', [], 'a', ''],
  ] as const)('pre-fills %s', (_, comptes, dernier, attendu) => {
    expect(identifiantInitial(comptes, dernier)).toBe(attendu);
  });
});

describe('unlock steps before hashing', () => {
  const comptes = [proprio, revoque, actif];
  it.each([
    ['  ', '123456', 'Sélectionnez ou saisissez votre identifiant.'],
    ['ana.mabiala', '12345', 'Saisissez votre code PIN personnel à 6 chiffres.'],
    ['inconnu', '123456', 'Identifiant introuvable sur cet appareil.'],
    [' BRUNO ', '123456', 'Ce compte a été révoqué par le Propriétaire.'],
  ])('%j / %j', (id, pin, erreur) => {
    expect(preparerDeverrouillage(comptes, id, pin)).toEqual({ erreur });
  });

  it('matches identifiers whatever the case and surrounding spaces', () => {
    expect(preparerDeverrouillage(comptes, '  ANA.mabiala ', '000000')).toEqual({ compte: proprio });
  });
});

describe('PIN status line', () => {
  it.each([
    [0, false, 'Saisissez vos 6 chiffres'],
    [4, false, '4 / 6 chiffres saisis'],
    [6, false, 'PIN complet — prêt à déverrouiller'],
    [6, true, 'Vérification sécurisée…'],
  ])('%i digits, verifying %s', (n, v, texte) => expect(etatSaisiePin(n, v)).toBe(texte));
});

describe('inactivity and background watch', () => {
  const MIN = 60_000;

  it('locks at the first 15-second check at or after 15 minutes without activity', () => {
    const veille = new Veille(VEILLE_APPAREIL_MAITRE, 0);
    const checks = Array.from({ length: 62 }, (_, i) => (i + 1) * 15_000);
    const premier = checks.find((t) => veille.controle(t) !== null);
    expect(premier).toBe(15 * MIN);
    expect(veille.controle(15 * MIN)).toBe(RAISONS.inactivite);
  });

  it('activity pushes the limit back', () => {
    const veille = new Veille(VEILLE_APPAREIL_MAITRE, 0);
    veille.activite(10 * MIN);
    expect(veille.controle(24 * MIN)).toBeNull();
    expect(veille.controle(25 * MIN)).toBe(RAISONS.inactivite);
  });

  it('14 minutes hidden stays unlocked and the next hiding counts afresh', () => {
    const veille = new Veille(VEILLE_APPAREIL_MAITRE, 0);
    veille.masquee(0);
    expect(veille.visible(14 * MIN)).toBeNull();
    veille.activite(14 * MIN);
    veille.masquee(14 * MIN + 1000);
    expect(veille.visible(28 * MIN)).toBeNull();
    veille.masquee(28 * MIN);
    expect(veille.visible(43 * MIN)).toBe(RAISONS.arrierePlan);
  });

  it('showing the window without having hidden it ends nothing', () => {
    expect(new Veille(VEILLE_APPAREIL_MAITRE, 0).visible(99 * MIN)).toBeNull();
  });
});

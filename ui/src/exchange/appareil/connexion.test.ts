import { execFileSync } from 'node:child_process';
import { webcrypto } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReponseBrute } from './api';
import {
  type EtatCompteDistant,
  type SaisieConnexion,
  corpsConnexion,
  erreurIdentite,
  erreurSecrets,
} from './connexion';
import { detecterModeSecondaire, libelleAppareil } from './detection';

afterEach(() => {
  vi.unstubAllGlobals();
});

const saisie: SaisieConnexion = {
  identifiant: ' Awa ',
  pin: '135790',
  motDePasse: 'depart-awa',
  nouveauMdp: 'awa-secret',
  confirmationMdp: 'awa-secret',
  nouveauPin: '975310',
  confirmationPin: '975310',
};
const premier: EtatCompteDistant = {
  sel: '00112233445566778899aabbccddeeff',
  aMotDePasse: true,
  premierAcces: true,
  codeAccepte: '482913',
};

describe('login checks made on the device, first failing rule wins', () => {
  it.each<[string, Partial<SaisieConnexion>, string]>([
    ['blank identifier', { identifiant: '  ' }, 'Saisissez votre identifiant collaborateur.'],
    ['PIN of 5 digits', { pin: '13579' }, 'Saisissez votre code PIN à 6 chiffres.'],
    ['PIN with a letter', { pin: '13579a' }, 'Saisissez votre code PIN à 6 chiffres.'],
  ])('%s', (_nom, partiel, message) => {
    expect(erreurIdentite({ ...saisie, ...partiel })).toBe(message);
  });

  it.each<[string, Partial<SaisieConnexion>, Partial<EtatCompteDistant>, string | null]>([
    ['all good', {}, {}, null],
    ['password expected, empty', { motDePasse: '' }, {}, 'Saisissez votre mot de passe.'],
    ['no password expected', { motDePasse: '' }, { aMotDePasse: false }, null],
    ['not a first access: no new secrets needed', { nouveauMdp: '', nouveauPin: '' }, { premierAcces: false }, null],
    [
      'new password too short',
      { nouveauMdp: 'abc12', confirmationMdp: 'abc12' },
      {},
      'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.',
    ],
    [
      'password confirmation differs',
      { confirmationMdp: 'awa-secreT' },
      {},
      'La confirmation du nouveau mot de passe ne correspond pas.',
    ],
    [
      'new password = initial',
      { nouveauMdp: 'depart-awa', confirmationMdp: 'depart-awa' },
      {},
      'Choisissez un mot de passe différent du mot de passe initial.',
    ],
    [
      'new PIN not 6 digits',
      { nouveauPin: '97531', confirmationPin: '97531' },
      {},
      'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.',
    ],
    [
      'PIN confirmation differs',
      { confirmationPin: '975311' },
      {},
      'La confirmation du nouveau PIN ne correspond pas.',
    ],
    [
      'new PIN = initial',
      { nouveauPin: '135790', confirmationPin: '135790' },
      {},
      'Choisissez un PIN personnel différent du PIN initial.',
    ],
  ])('%s', (_nom, partiel, compte, attendu) => {
    expect(erreurSecrets({ ...saisie, ...partiel }, { ...premier, ...compte })).toBe(attendu);
  });

  it('builds the login body with hashes equal to Python PBKDF2, without crypto.subtle', async () => {
    vi.stubGlobal('crypto', { getRandomValues: webcrypto.getRandomValues.bind(webcrypto) });
    const corps = await corpsConnexion(saisie, premier, 'Téléphone / Tablette Android');
    const reference = (secret: string, sel: string) =>
      execFileSync('python3', [
        '-c',
        'import hashlib,sys; print(hashlib.pbkdf2_hmac("sha256", sys.argv[1].encode(), bytes.fromhex(sys.argv[2]), 600000, 32).hex())',
        secret,
        sel,
      ])
        .toString()
        .trim();
    expect(corps).toMatchObject({
      identifiant: 'awa',
      code_invite: '482913',
      device_label: 'Téléphone / Tablette Android',
    });
    expect(corps.nouveau_sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(corps.nouveau_sel_hex).not.toBe(premier.sel);
    expect(corps.pin_hash_hex).toBe(reference('135790', premier.sel));
    expect(corps.mot_de_passe_hash_hex).toBe(reference('depart-awa', premier.sel));
    expect(corps.nouveau_pin_hash_hex).toBe(reference('975310', corps.nouveau_sel_hex));
    expect(corps.nouveau_mdp_hash_hex).toBe(reference('awa-secret', corps.nouveau_sel_hex));
  }, 60_000);
});

describe('detection', () => {
  const page = (chemin: string, marqueur: boolean, pont: boolean) => ({
    adresse: new URL(`http://192.168.1.20:47820${chemin}`),
    marqueur,
    pont,
  });
  const json = (corps: object, statut = 200): ReponseBrute => ({
    statut,
    typeContenu: 'application/json; charset=utf-8',
    json: corps as Record<string, unknown>,
  });
  const HOTE = json({
    app_nom: 'KORVEL Pécule Pro',
    mode_principal: true,
    revision: 7,
    structure_nom: 'Famille Diallo',
  });

  it.each<[string, ReturnType<typeof page>, ReponseBrute | null, boolean, boolean]>([
    ['desktop window, plain page: never asks', page('/', false, true), HOTE, false, false],
    ['desktop window on an invitation link still asks', page('/?invite=123456', false, true), HOTE, true, true],
    ['browser without marker nor link: never asks', page('/', false, false), HOTE, false, false],
    ['host page with the marker', page('/', true, false), HOTE, true, true],
    ['join path, host unreachable', page('/rejoindre-equipe', false, false), null, true, true],
    ['marker only, host unreachable', page('/', true, false), null, true, false],
    [
      'marker, answer not JSON',
      page('/', true, false),
      { statut: 200, typeContenu: 'text/html', json: null },
      true,
      false,
    ],
    ['invite, host answers 404', page('/?invite=1', false, false), json({}, 404), true, true],
    ['marker, mode_principal false', page('/', true, false), json({ mode_principal: false }), true, false],
  ])('%s', async (_nom, p, reponse, demande, secondaire) => {
    let appels = 0;
    const r = await detecterModeSecondaire(p, async () => {
      appels++;
      return reponse;
    });
    expect(appels).toBe(demande ? 1 : 0);
    expect(r.estSecondaire).toBe(secondaire);
  });

  it('keeps what the host says and the invite code', async () => {
    const r = await detecterModeSecondaire(
      page('/rejoindre-equipe?invite=%20482913%20', false, false),
      async () => HOTE,
    );
    expect(r).toEqual({
      estSecondaire: true,
      app_nom: 'KORVEL Pécule Pro',
      app_version: undefined,
      structure_nom: 'Famille Diallo',
      revision: 7,
      inviteParam: '482913',
    });
  });

  it.each([
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'Ordinateur Mac'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Navigateur collaborateur'],
  ])('%s → %s', (agent, libelle) => {
    expect(libelleAppareil(agent)).toBe(libelle);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from '../comptes';
import {
  type Invitation,
  LIMITE_INVITATIONS,
  RAISONS_REFUS,
  ajouterInvitation,
  codeInvitation,
  nouvelleInvitation,
  validerInvitation,
} from './invitations';
import { messageInvitation } from './message';

const compte: Compte = {
  id: '5b0d6c1e-8f43-4f7e-9a51-2f0c3c1d9e77',
  identifiant: 'grace',
  nom_affiche: 'grace',
  nom_complet: 'Grâce Nkounkou',
  role: 'operateur',
  sel_hex: '00'.repeat(16),
  pin_hash_hex: '00'.repeat(32),
  actif: true,
  premier_acces: true,
  telephone_whatsapp: '+242 06 123 45 67',
  cree_le: '2026-12-14T10:00:00.000Z',
};
const T0 = Date.UTC(2026, 11, 14, 17, 5, 30, 250);

afterEach(() => vi.restoreAllMocks());

describe('nouvelleInvitation', () => {
  it('builds the record in its field order, link without trailing slashes, expiry 15 minutes on', () => {
    const i = nouvelleInvitation(compte, 'http://192.168.1.24:47820//', T0);
    expect(Object.keys(i)).toEqual([
      'code',
      'collaborateur_id',
      'identifiant',
      'nom_complet',
      'telephone_whatsapp',
      'lien_local',
      'cree_le',
      'expire_le',
      'expire_le_ms',
      'statut',
    ]);
    expect(i).toMatchObject({
      collaborateur_id: compte.id,
      identifiant: 'grace',
      nom_complet: 'Grâce Nkounkou',
      telephone_whatsapp: '+242 06 123 45 67',
      lien_local: `http://192.168.1.24:47820/rejoindre-equipe?invite=${i.code}`,
      cree_le: '2026-12-14T17:05:30.250Z',
      expire_le: '2026-12-14T17:20:30.250Z',
      expire_le_ms: T0 + 900_000,
      statut: 'active',
    });
  });

  it.each([
    [[0, 0, 0, 7], '000007'],
    [[0xff, 0xff, 0xff, 0xff], '967295'],
    [[0x00, 0x0f, 0x42, 0x40], '000000'],
  ])('draws the code from 32 random bits modulo 10^6, zero-padded (%j → %s)', (octets, attendu) => {
    vi.spyOn(globalThis.crypto, 'getRandomValues').mockImplementation((t) => {
      (t as Uint8Array).set(octets);
      return t;
    });
    expect(codeInvitation()).toBe(attendu);
  });
});

describe('validerInvitation', () => {
  const base = nouvelleInvitation(compte, 'http://h', T0);
  const fin = base.expire_le_ms;
  it.each<[string, Partial<Invitation>, string, number, string | null]>([
    ['active, right code, at the expiry instant', {}, base.code, fin, null],
    ['reserved by the server, code with spaces around', { statut: 'reservee' }, ` ${base.code} `, T0, null],
    ['one millisecond after expiry', {}, base.code, fin + 1, RAISONS_REFUS.expiree],
    [
      'marked expired by the server and past its time',
      { statut: 'expiree' },
      base.code,
      fin + 1,
      RAISONS_REFUS.expiree,
    ],
    ['wrong code', {}, '999999', T0, RAISONS_REFUS.code],
    ['cancelled wins over everything', { statut: 'annulee' }, '999999', fin + 1, RAISONS_REFUS.annulee],
    ['consumed wins over expiry and code', { statut: 'consommee' }, '999999', fin + 1, RAISONS_REFUS.consommee],
    ['expiry wins over a wrong code', {}, '999999', fin + 1, RAISONS_REFUS.expiree],
    ['expiry text unreadable, number passed', { expire_le: 'demain' }, base.code, fin + 1, RAISONS_REFUS.expiree],
  ])('%s', (_nom, modif, code, maintenant, raison) => {
    const verdict = validerInvitation({ ...base, ...modif }, code, maintenant);
    expect(verdict).toEqual(raison === null ? { valide: true } : { valide: false, raison });
  });
});

describe('ajouterInvitation', () => {
  it('puts the new one first and lets the oldest fall off past 30', () => {
    let liste: Invitation[] = [];
    for (let n = 0; n < LIMITE_INVITATIONS + 1; n++) {
      liste = ajouterInvitation(liste, { ...nouvelleInvitation(compte, 'http://h', T0 + n), code: String(n) });
    }
    expect(liste).toHaveLength(30);
    expect(liste[0]?.code).toBe('30');
    expect(liste.at(-1)?.code).toBe('1');
  });
});

describe('messageInvitation', () => {
  const invitation = {
    ...nouvelleInvitation(compte, 'http://h', T0),
    code: '042817',
    lien_local: 'http://192.168.1.24:47820/rejoindre-equipe?invite=042817',
  };

  it('is the 18 lines the collaborator reads, expiry in local time, no final line feed', () => {
    vi.spyOn(Date.prototype, 'getHours').mockReturnValue(9);
    vi.spyOn(Date.prototype, 'getMinutes').mockReturnValue(5);
    const texte = messageInvitation('KORVEL Pécule Pro', invitation, 'Wi-Fi Équipe', 'Ana Mabiala');
    expect(texte.split('\n')).toEqual([
      "*KORVEL | Invitation à rejoindre l'équipe*",
      '',
      'Bonjour *Grâce Nkounkou*,',
      '',
      'Votre accès collaborateur à *KORVEL Pécule Pro* est prêt.',
      '',
      "*1. Rejoignez le Wi-Fi de l'équipe*",
      "Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.",
      '',
      '*2. Ouvrez votre invitation*',
      'http://192.168.1.24:47820/rejoindre-equipe?invite=042817',
      "Code d'invitation : *042817*",
      "Valable jusqu'à *09:05*, soit 15 minutes après sa génération.",
      '',
      '*3. Connectez-vous à votre compte*',
      "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *grace*, votre mot de passe et votre PIN personnel à six chiffres.",
      '',
      'Si votre invitation a expiré, demandez-en une nouvelle à Ana Mabiala.',
    ]);
    expect(texte.endsWith('\n')).toBe(false);
  });

  it('names the team network in general when no Wi-Fi name is given', () => {
    const lignes = messageInvitation('KORVEL Pécule Pro', invitation, '', 'Ana').split('\n');
    expect(lignes).toHaveLength(18);
    expect(lignes[7]).toBe(
      "Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.",
    );
  });
});

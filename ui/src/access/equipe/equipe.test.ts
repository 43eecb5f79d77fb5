import { beforeAll, describe, expect, it } from 'vitest';
import {
  type EntreeJournal,
  type Magasin,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_META,
  empreinteSecret,
  verifierJournal,
} from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import type { Compte } from '../comptes';
import { construireStructure, formulaireParDefaut } from '../initialisation';
import { creerProprietaire } from '../proprietaire';
import {
  type Acteur,
  MESSAGES_EQUIPE,
  type SaisieCollaborateur,
  basculerAcces,
  creerCollaborateur,
  inviterCollaborateur,
  verifierCodeInvitation,
} from './equipe';
import { CLE_INVITATIONS, type Invitation, RAISONS_REFUS, lireInvitations } from './invitations';

const BASE = 'http://192.168.1.24:47820';
const saisie: SaisieCollaborateur = {
  nomComplet: '  Grâce Nkounkou ',
  identifiant: ' Grace.N ',
  motDePasse: ' secret ',
  pin: '246810',
  role: 'gestionnaire',
  telephone: ' +242 06 123 45 67 ',
};

async function journal(m: Magasin) {
  return (await m.lireTout<EntreeJournal>(TABLE_JOURNAL)).sort((a, b) => (a.sequence ?? 0) - (b.sequence ?? 0));
}

/** Everything an action could touch, to show that a refusal changed nothing. */
async function photo(m: Magasin) {
  return {
    comptes: await m.lireTout(TABLE_COMPTES),
    meta: await m.lireTout(TABLE_META),
    journal: (await m.lireTout(TABLE_JOURNAL)).length,
  };
}

// One owner and one collaborator, made once: each creation costs two 600 000-iteration hashes.
let m: Magasin;
let proprietaire: Acteur;
let collab: Compte;
let invitation: Invitation;

beforeAll(async () => {
  m = await magasinEssai();
  const structure = { ...construireStructure(formulaireParDefaut()), signataireNom: 'Ana Mabiala' };
  proprietaire = { compte: await creerProprietaire(m, 'Ana', '111111', structure), adresseBase: BASE + '/' };
  const r = await creerCollaborateur(m, proprietaire, saisie);
  expect(r.ok).toBe(true);
  collab = r.compte!;
  invitation = r.invitation!;
}, 60_000);

describe('creerCollaborateur', () => {
  it('stores the collaborator lower-cased with both hashes on one salt, its invitation and the journal entry', async () => {
    expect(collab).toMatchObject({
      identifiant: 'grace.n',
      nom_affiche: 'grace.n',
      nom_complet: 'Grâce Nkounkou',
      role: 'gestionnaire',
      actif: true,
      premier_acces: true,
      telephone_whatsapp: '+242 06 123 45 67',
    });
    expect(await m.lire(TABLE_COMPTES, collab.id)).toEqual(collab);
    expect(collab.pin_hash_hex).toBe(await empreinteSecret('246810', collab.sel_hex));
    expect(collab.mot_de_passe_hash_hex).toBe(await empreinteSecret(' secret ', collab.sel_hex));
    expect(invitation.lien_local).toBe(`${BASE}/rejoindre-equipe?invite=${invitation.code}`);
    expect((await lireInvitations(m))[0]).toEqual(invitation);
    expect((await journal(m)).at(-1)).toMatchObject({
      utilisateur: 'Ana',
      action: 'AJOUT_COLLABORATEUR',
      cible: 'grace.n',
      details: 'gestionnaire',
    });
    expect(await verifierJournal(m)).toMatchObject({ intact: true });
  }, 30_000);

  it.each<[string, Partial<SaisieCollaborateur>, string]>([
    ['identifier of a collaborator in other letter case', { identifiant: 'GRACE.n' }, MESSAGES_EQUIPE.identifiantPris],
    ["the owner's identifier in other letter case", { identifiant: ' aNA ' }, MESSAGES_EQUIPE.identifiantPris],
    ['empty name', { nomComplet: '   ' }, MESSAGES_EQUIPE.saisieIncomplete],
    ['password of 5 characters', { identifiant: 'x', motDePasse: '12345' }, MESSAGES_EQUIPE.saisieIncomplete],
    ['PIN of 5 digits', { identifiant: 'x', pin: '12345' }, MESSAGES_EQUIPE.saisieIncomplete],
    ['owner role slipped into the form', { identifiant: 'x', role: 'proprietaire' }, MESSAGES_EQUIPE.saisieIncomplete],
  ])('refuses %s and writes nothing', async (_nom, modif, message) => {
    const avant = await photo(m);
    expect(await creerCollaborateur(m, proprietaire, { ...saisie, ...modif })).toEqual({ ok: false, message });
    expect(await photo(m)).toEqual(avant);
  });
});

describe('rights', () => {
  it('refuses every team action to a role that may not manage the team, changing nothing', async () => {
    const gestionnaire: Acteur = { compte: collab, adresseBase: BASE };
    const avant = await photo(m);
    const refus = { ok: false, message: MESSAGES_EQUIPE.refusRole };
    expect(await creerCollaborateur(m, gestionnaire, { ...saisie, identifiant: 'autre' })).toEqual(refus);
    expect(await inviterCollaborateur(m, gestionnaire, collab.id)).toEqual(refus);
    expect(await basculerAcces(m, gestionnaire, proprietaire.compte.id)).toEqual(refus);
    expect(await verifierCodeInvitation(m, gestionnaire, invitation.code)).toEqual(refus);
    expect(await photo(m)).toEqual(avant);
  });
});

describe('verifierCodeInvitation', () => {
  it('accepts a code once, marks it consumed with a journal entry, then refuses it', async () => {
    const m2 = await magasinEssai();
    const liste = [invitation];
    await m2.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur: liste });
    const r = await verifierCodeInvitation(m2, proprietaire, ` ${invitation.code} `, invitation.expire_le_ms);
    expect(r).toEqual({
      ok: true,
      message: `Invitation ${invitation.code} vérifiée et validée pour Grâce Nkounkou (grace.n). Ce collaborateur peut se connecter.`,
    });
    expect((await lireInvitations(m2))[0]?.statut).toBe('consommee');
    expect(await journal(m2)).toMatchObject([
      { utilisateur: 'grace.n', action: 'INVITATION_VALIDEE', cible: invitation.code, details: '15min_ok' },
    ]);
    expect(await verifierCodeInvitation(m2, proprietaire, invitation.code, invitation.expire_le_ms)).toEqual({
      ok: false,
      message: RAISONS_REFUS.consommee,
    });
    expect(await journal(m2)).toHaveLength(1);
  });

  it('decides on the newest invitation with the code and consumes every one with it', async () => {
    const m2 = await magasinEssai();
    const ancienne = { ...invitation, code: '123456', nom_complet: 'Ancienne', expire_le: '2000-01-01T00:00:00.000Z' };
    const recente = { ...invitation, code: '123456', nom_complet: 'Récente' };
    const autre = { ...invitation, code: '654321' };
    await m2.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur: [recente, autre, ancienne] });
    const r = await verifierCodeInvitation(m2, proprietaire, '123456', invitation.expire_le_ms);
    expect(r.message).toContain('pour Récente (grace.n)');
    expect((await lireInvitations(m2)).map((i) => i.statut)).toEqual(['consommee', 'active', 'consommee']);
  });

  it.each<[string, string, number, string]>([
    ['a code of five digits', '12345', 0, MESSAGES_EQUIPE.codeMalForme],
    ['letters', 'abcdef', 0, MESSAGES_EQUIPE.codeMalForme],
    ['a code no invitation has', '000001', 0, MESSAGES_EQUIPE.codeInconnu],
    ['a code one millisecond past its expiry', 'CODE', 1, RAISONS_REFUS.expiree],
  ])('refuses %s and changes nothing', async (_nom, code, apres, message) => {
    const m2 = await magasinEssai();
    await m2.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur: [invitation] });
    const avant = await photo(m2);
    const saisi = code === 'CODE' ? invitation.code : code;
    expect(await verifierCodeInvitation(m2, proprietaire, saisi, invitation.expire_le_ms + apres)).toEqual({
      ok: false,
      message,
    });
    expect(await photo(m2)).toEqual(avant);
  });
});

describe('basculerAcces and inviterCollaborateur', () => {
  it('revokes then reactivates, with a journal entry each time; the owner cannot be revoked', async () => {
    const revoque = await basculerAcces(m, proprietaire, collab.id);
    expect(revoque).toMatchObject({ ok: true, message: 'Accès de grace.n révoqué immédiatement.' });
    expect(await m.lire<Compte>(TABLE_COMPTES, collab.id)).toMatchObject({ actif: false });
    const reactive = await basculerAcces(m, proprietaire, collab.id);
    expect(reactive).toMatchObject({ ok: true, message: 'Compte grace.n réactivé.' });
    expect(await m.lire<Compte>(TABLE_COMPTES, collab.id)).toMatchObject({ actif: true });
    expect((await journal(m)).slice(-2)).toMatchObject([
      { utilisateur: 'Ana', action: 'REVOCATION_COLLAB', cible: 'grace.n', details: 'gestionnaire' },
      { utilisateur: 'Ana', action: 'REACTIVATION_COLLAB', cible: 'grace.n', details: 'gestionnaire' },
    ]);
    const avant = await photo(m);
    expect(await basculerAcces(m, proprietaire, proprietaire.compte.id)).toEqual({
      ok: false,
      message: MESSAGES_EQUIPE.proprietaireIntouchable,
    });
    expect(await photo(m)).toEqual(avant);
  });

  it('puts a fresh invitation first, keeps the earlier ones and writes no journal entry', async () => {
    const avant = await lireInvitations(m);
    const entrees = (await journal(m)).length;
    const r = await inviterCollaborateur(m, proprietaire, collab.id);
    expect(r.message).toBe(`Nouvelle invitation 15 minutes générée pour Grâce Nkounkou : code ${r.invitation?.code}.`);
    expect(await lireInvitations(m)).toEqual([r.invitation, ...avant]);
    expect(await journal(m)).toHaveLength(entrees);
  });
});

describe('lireInvitations', () => {
  it('keeps only entries of the right shape from a list replaced from outside', async () => {
    const m2 = await magasinEssai();
    const valeur = [invitation, null, 'x', { ...invitation, code: 7 }, { code: '1' }, [invitation]];
    await m2.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur });
    expect(await lireInvitations(m2)).toEqual([invitation]);
    await m2.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur: { 0: invitation } });
    expect(await lireInvitations(m2)).toEqual([]);
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { Compte } from '../../access/comptes';
import { remplacerStructure } from '../../access/enregistrementStructure';
import { basculerAcces, inviterCollaborateur } from '../../access/equipe/equipe';
import { type Invitation, ecrireInvitations, nouvelleInvitation } from '../../access/equipe/invitations';
import { fusionnerStructure } from '../../access/structure';
import {
  type Fiche,
  TABLE_COMPTES,
  TABLE_META,
  catalogueModules,
  creerFiches,
  enregistrerFiche,
  enregistrerVersement,
  genererExemples,
  journaliser,
  supprimerFiches,
} from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { resoudreConflit } from '../conflits';
import { construirePaquet, importerPaquet, lirePaquet, textePaquet } from '../paquet';
import { restaurerBase } from '../sauvegarde';
import { HoteWifi, type PontHote } from './hote';
import { InstantaneSuivi, construireInstantane } from './instantane';

const BUDGET = 'budget_depenses_perso';
const EPARGNE = 'epargne_reserves_perso';

describe('construireInstantane', () => {
  it('hands the server real records only, and each invitation with its expiry in milliseconds', async () => {
    const m = await magasinEssai();
    await enregistrerFiche(m, 'budget_depenses_perso', { id: 'reelle', libelle_operation: 'Marché' }, 'maman');
    await enregistrerFiche(m, 'budget_depenses_perso', { id: 'essai', libelle_operation: 'Exercice' }, 'maman', true);
    const awa = { id: 'c-awa', identifiant: 'awa', nom_complet: 'Awa Diallo' } as Compte;
    const invitation = nouvelleInvitation(awa, 'http://192.168.1.20:47821', Date.UTC(2026, 11, 14, 10, 0));
    // An invitation stored before the milliseconds were kept beside the ISO text.
    const { expire_le_ms: _omis, ...ancienne } = invitation;
    await m.transaction([TABLE_META], (p) => ecrireInvitations(p, [ancienne as Invitation]));

    const instantane = JSON.parse(await construireInstantane(m));
    expect(instantane.tables.budget_depenses_perso.map((f: { id: string }) => f.id)).toEqual(['reelle']);
    expect(instantane.invitations).toHaveLength(1);
    expect(instantane.invitations[0].expire_le_ms).toBe(Date.parse(invitation.expire_le));
    expect(instantane.invitations[0].expire_le_ms).toBe(Date.UTC(2026, 11, 14, 10, 15));
  });
});

function hasard(graine: number) {
  let x = graine;
  return (n: number) => {
    x = (x * 1103515245 + 12345) % 2 ** 31;
    // The high bits: the low ones of this generator repeat within a few draws.
    return Math.floor((x / 2 ** 31) * n);
  };
}

describe('the snapshot kept between pushes', () => {
  it('matches a full build after a random sequence of writes through the store (fixed seed)', async () => {
    const m = await magasinEssai();
    const suivi = new InstantaneSuivi(m);
    await suivi.actualiser();
    expect(suivi.texte()).toBe(await construireInstantane(m));
    const h = hasard(20270102);
    // Few ids, so that records come back after a deletion, and keys that sort on either side of
    // the ones held (the table is sent in key order).
    const ids = ['0a', '5', 'A-1', 'b', 'b0', 'zz', 'é', '~'];
    const fiche = (id: string) => ({
      id,
      libelle: `v${h(1000)}`,
      montant: h(5000),
      est_formation: h(5) === 0,
    });
    let [texte, version] = [suivi.texte(), suivi.version];
    for (let pas = 0; pas < 80; pas++) {
      const table = h(2) === 0 ? BUDGET : EPARGNE;
      const id = ids[h(ids.length)] as string;
      switch (h(6)) {
        case 0:
          await m.supprimer(table, id);
          break;
        case 1:
          await m.mettreLot(table, [fiche(id), fiche(ids[h(ids.length)] as string), fiche(id)]);
          break;
        case 2:
          await m.supprimerLot(table, [id, ids[h(ids.length)] as string]);
          break;
        case 3:
          // A restore: the table emptied and refilled in one transaction.
          await m.transaction([table], async (p) => {
            await p.vider(table);
            await p.mettreLot(table, [fiche(id), fiche('b')]);
          });
          break;
        default:
          await m.mettre(table, fiche(id));
      }
      await suivi.actualiser();
      const attendu = await construireInstantane(m);
      expect(suivi.texte(), `after step ${pas}`).toBe(attendu);
      // A push is skipped on an unchanged version: a new text must come with a new one.
      if (attendu !== texte) expect(suivi.version, `after step ${pas}`).toBeGreaterThan(version);
      [texte, version] = [attendu, suivi.version];
    }
    suivi.fermer();
  });

  it('re-reads no module table for a change, and takes one made while it first read them', async () => {
    const m = await magasinEssai();
    await enregistrerFiche(m, BUDGET, { id: 'r1', libelle_operation: 'Riz' }, 'maman');
    const suivi = new InstantaneSuivi(m);
    const lireTout = m.lireTout.bind(m);
    const lectures: string[] = [];
    vi.spyOn(m, 'lireTout').mockImplementation(async <T>(table: string) => {
      lectures.push(table);
      const lues = await lireTout<T>(table);
      // Saved once the table was read, before the others are: announced during the first read.
      if (table === BUDGET && lectures.length === 1)
        await enregistrerFiche(m, BUDGET, { id: 'r2', libelle_operation: 'Huile' }, 'maman');
      return lues;
    });
    await suivi.actualiser();
    expect(suivi.texte()).toBe(await construireInstantane(m));
    expect(suivi.texte()).toContain('Huile');

    lectures.length = 0;
    const avant = suivi.version;
    await enregistrerFiche(m, BUDGET, { id: 'r1', libelle_operation: 'Riz parfumé' }, 'maman');
    await suivi.actualiser();
    expect(suivi.version).toBeGreaterThan(avant);
    const modules = new Set(catalogueModules.map((mod) => mod.table));
    expect(lectures.filter((t) => modules.has(t))).toEqual([]);
    expect(suivi.texte()).toBe(await construireInstantane(m));
  });

  it("carries the payments a device's sheet lists, training ones left out, from the payment on", async () => {
    const m = await magasinEssai();
    const DETTES = 'dettes_creances_perso';
    const creance = { type_mouvement: 'Entrée — Créance (On me doit)', montant_attendu: 50000, montant_verse: 0 };
    await enregistrerFiche(m, DETTES, { id: 'd1', ...creance }, 'maman');
    await enregistrerFiche(m, DETTES, { id: 'd-essai', ...creance }, 'maman', true);
    const suivi = new InstantaneSuivi(m);
    await suivi.actualiser();
    const avant = suivi.version;
    const payer = (fiche_id: string, formation: boolean) =>
      enregistrerVersement(
        m,
        { table: DETTES, fiche_id, montant: 5000, date: '02/01/2027', canal: 'Espèces', inscrireBudget: false },
        { utilisateur: 'maman', formation },
      );
    expect((await payer('d1', false)).ok).toBe(true);
    expect((await payer('d-essai', true)).ok).toBe(true);

    await suivi.actualiser();
    expect(suivi.version).toBeGreaterThan(avant);
    expect(suivi.texte()).toBe(await construireInstantane(m));
    const tables = JSON.parse(suivi.texte()).tables;
    expect(tables.versements.map((v: { fiche_id: string; montant: number }) => [v.fiche_id, v.montant])).toEqual([
      ['d1', 5000],
    ]);
    expect(tables[DETTES].map((f: Fiche) => [f.id, f.montant_verse])).toEqual([['d1', 5000]]);
    suivi.fermer();
  });
});

const STATUT_ACTIF = JSON.stringify({
  actif: true,
  ip: '192.168.1.20',
  port: 47820,
  url_base: 'http://192.168.1.20:47820',
  sessions: [],
  revision: 1,
});

const OWNER: Compte = {
  id: 'c-maman',
  identifiant: 'maman',
  nom_affiche: 'Maman',
  nom_complet: 'Awa Maman',
  role: 'proprietaire',
  sel_hex: '00',
  pin_hash_hex: '11',
  actif: true,
  cree_le: '2026-12-01T08:00:00.000Z',
};
const BEN: Compte = { ...OWNER, id: 'c-ben', identifiant: 'ben', role: 'operateur', premier_acces: true };
const ACTEUR = { compte: OWNER, adresseBase: 'http://192.168.1.20:47820' };

/**
 * A window whose server runs (found at start-up, as after a reload), with a bridge that hands the
 * next pull given and keeps every snapshot pushed. Cycles are run by hand.
 */
async function fenetreActive() {
  const m = await magasinEssai();
  await m.mettreLot(TABLE_COMPTES, [OWNER, BEN]);
  await enregistrerFiche(m, BUDGET, { id: 'r1', libelle_operation: 'Riz', montant_mvt: 1500 }, 'maman');
  const poussees: string[] = [];
  let tirage: Record<string, unknown> = {};
  const pont: PontHote = {
    disponible: () => true,
    etat: async () => STATUT_ACTIF,
    demarrer: async () => STATUT_ACTIF,
    arreter: async () => undefined,
    tirer: async () => {
      const t = { mutations: [], sessions: [], revision: 1, accuse: {}, ...tirage };
      tirage = {};
      return JSON.stringify(t);
    },
    confirmer: async () => '{"ok":true}',
    majSnapshot: async (s) => (poussees.push(s), '{"ok":true}'),
    revoquer: async () => undefined,
  };
  const hote = new HoteWifi(pont, 3_600_000);
  await hote.reprendre({ magasin: m });
  hote.arreterCycle();
  const cycle = async () => {
    await hote.tirerEtAppliquer();
    return poussees.length;
  };
  return { m, hote, poussees, cycle, prochainTirage: (t: Record<string, unknown>) => void (tirage = t) };
}

type Fenetre = Awaited<ReturnType<typeof fenetreActive>>;

const upsertAppareil = (op: string, table: string, record: Record<string, unknown>) => ({
  op_uuid: op,
  type: 'upsert',
  table,
  utilisateur: 'ben',
  record,
});

/** Each way the store changes what the snapshot carries; `memeContenu`: the server's copy is re-fed as it was. */
const CHEMINS: [string, (f: Fenetre) => Promise<unknown>, { memeContenu?: boolean }?][] = [
  [
    'a record created from the form',
    ({ m }) => enregistrerFiche(m, BUDGET, { id: 'r2', libelle_operation: 'Pain' }, 'maman'),
  ],
  ['a record edited', ({ m }) => enregistrerFiche(m, BUDGET, { id: 'r1', libelle_operation: 'Riz local' }, 'maman')],
  ['a record deleted, with its tombstone', ({ m }) => supprimerFiches(m, BUDGET, ['r1'], 'maman')],
  [
    'lines of a CSV import',
    ({ m }) => creerFiches(m, EPARGNE, [{ libelle: 'Tontine' }, { libelle: 'Caisse' }], 'maman'),
  ],
  ['examples written', ({ m }) => genererExemples(m, 'maman')],
  [
    'a backup restored',
    ({ m }) => restaurerBase(m, { [BUDGET]: [{ id: 'y', libelle: 'Mil', version_enregistrement: 1 }] }, 'maman'),
  ],
  [
    'a synchronisation package imported',
    async ({ m }) => {
      const autre = await magasinEssai();
      await enregistrerFiche(autre, EPARGNE, { id: 'p1', libelle: 'Épargne du mois' }, 'papa');
      await supprimerFiches(autre, EPARGNE, ['absente'], 'papa');
      const paquet = lirePaquet(textePaquet(await construirePaquet(autre, 'PC de Papa', new Date().toISOString())));
      return importerPaquet(m, paquet, 'maman');
    },
  ],
  [
    'a conflict settled',
    async ({ m }) => {
      const local = (await m.lire<Fiche>(BUDGET, 'r1')) as Fiche;
      const distant = { ...local, libelle_operation: 'Riz importé', version_enregistrement: 2 };
      await resoudreConflit(m, { table: BUDGET, id: 'r1', local, distant, source: 'paquet' }, 'distant', 'maman');
    },
  ],
  ['an account deactivated on the team screen', ({ m }) => basculerAcces(m, ACTEUR, BEN.id)],
  ['an invitation issued', ({ m }) => inviterCollaborateur(m, ACTEUR, BEN.id)],
  [
    'the settings replaced',
    ({ m }) =>
      remplacerStructure({
        magasin: m,
        utilisateur: 'maman',
        structure: { ...fusionnerStructure(null), nomOrganisme: 'Famille Diallo' },
        appliquer: () => undefined,
      }),
  ],
  [
    "a device's change applied by the cycle",
    async ({ prochainTirage }) =>
      prochainTirage({ mutations: [upsertAppareil('op-1', BUDGET, { id: 'd1', libelle_operation: 'Taxi' })] }),
  ],
  [
    "a device's first access merged by the cycle",
    async ({ prochainTirage }) =>
      prochainTirage({
        comptes_maj: [{ ...BEN, pin_hash_hex: 'a1b2', premier_acces: false }],
        accuse: { comptes: 'digest' },
      }),
  ],
  [
    "a device's change the owner refuses: the server's copy, which holds it, is replaced",
    async ({ prochainTirage }) =>
      prochainTirage({ mutations: [upsertAppareil('op-2', 'comptes', { id: 'c-pirate', role: 'proprietaire' })] }),
    { memeContenu: true },
  ],
];

describe('snapshot pushes', () => {
  it('a reloaded window pushes once, then nothing while nothing changes', async () => {
    const { m, poussees, cycle } = await fenetreActive();
    expect(await cycle()).toBe(1);
    expect(poussees[0]).toBe(await construireInstantane(m));
    expect(await cycle()).toBe(1);
    expect(await cycle()).toBe(1);
  });

  it.each(CHEMINS)('%s: pushed at the next cycle with the store as it stands, once', async (_nom, ecrire, o) => {
    const f = await fenetreActive();
    expect(await f.cycle()).toBe(1);
    await ecrire(f);
    expect(await f.cycle()).toBe(2);
    const [avant, apres] = f.poussees;
    expect(apres).toBe(await construireInstantane(f.m));
    if (o?.memeContenu) expect(apres).toBe(avant);
    else expect(apres).not.toBe(avant);
    expect(await f.cycle()).toBe(2);
  });

  it.each([
    [
      'a training record saved',
      ({ m }: Fenetre) => enregistrerFiche(m, BUDGET, { id: 'e1', libelle_operation: 'Essai' }, 'maman', true),
    ],
    [
      'a journal entry alone',
      ({ m }: Fenetre) => journaliser(m, { utilisateur: 'maman', action: 'CONNEXION', cible: 'maman', details: '' }),
    ],
  ])('%s: nothing pushed', async (_nom, ecrire) => {
    const f = await fenetreActive();
    await f.cycle();
    await ecrire(f);
    expect(await f.cycle()).toBe(1);
  });

  it('the start carries the snapshot; a push that failed is made again at the next cycle', async () => {
    const m = await magasinEssai();
    const demarrages: string[] = [];
    const poussees: string[] = [];
    let panne = false;
    const pont: PontHote = {
      disponible: () => true,
      etat: async () => '{"actif":false}',
      demarrer: async (_port, s) => (demarrages.push(s), STATUT_ACTIF),
      arreter: async () => undefined,
      tirer: async () => '{"mutations":[],"accuse":{}}',
      confirmer: async () => '{"ok":true}',
      majSnapshot: async (s) => {
        if (panne) throw new Error('pont fermé');
        poussees.push(s);
        return '{"ok":true}';
      },
      revoquer: async () => undefined,
    };
    const hote = new HoteWifi(pont, 3_600_000);
    await hote.reprendre({ magasin: m });
    await hote.basculer('maman');
    hote.arreterCycle();
    expect(demarrages).toEqual([await construireInstantane(m)]);
    await hote.tirerEtAppliquer();
    expect(poussees).toEqual([]);

    await enregistrerFiche(m, BUDGET, { id: 'r1', libelle_operation: 'Sucre' }, 'maman');
    panne = true;
    await expect(hote.tirerEtAppliquer()).rejects.toThrow('pont fermé');
    panne = false;
    await hote.tirerEtAppliquer();
    expect(poussees).toEqual([await construireInstantane(m)]);
    expect(poussees[0]).toContain('Sucre');
  });
});

// Payments made on a joined device, as the owner's pull cycle receives them from the server: the
// owner computes their effects, refuses one above what is left, and applies each one once.
import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import {
  type EntreeJournal,
  type Fiche,
  type Magasin,
  type Versement,
  TABLE_JOURNAL,
  TABLE_VERSEMENTS,
  catalogueModules,
  ouvrirMagasin,
} from '../../core';
import '../../core/magasin/magasinEssai';
import { CycleWifi, type PontTirage } from './cycle';

const [BUDGET, EPARGNE, , , DETTES] = catalogueModules.map((m) => m.table) as [string, string, string, string, string];

/** Changes stay on the server until confirmed; `perdre` makes the next confirmation never arrive. */
class ServeurEssai implements PontTirage {
  en_attente: Record<string, unknown>[] = [];
  perdre = false;
  async tirer(): Promise<string> {
    return JSON.stringify({ mutations: this.en_attente, accuse: { comptes: null, invitations: null }, sessions: [] });
  }
  async confirmer(texte: string): Promise<string> {
    if (this.perdre) throw new Error('fenêtre fermée');
    const { op_uuids } = JSON.parse(texte) as { op_uuids: string[] };
    this.en_attente = this.en_attente.filter((m) => !op_uuids.includes(m.op_uuid as string));
    return '{"ok":true}';
  }
}

const versement = (op: string, id: string, montant: unknown, extra: object = {}) => ({
  op_uuid: op,
  type: 'upsert',
  table: TABLE_VERSEMENTS,
  utilisateur: 'awa',
  // As the server keeps it: the device's fields, with the marks the server adds to every record.
  record: {
    id,
    table: DETTES,
    fiche_id: 'd1',
    date: '02/01/2027',
    montant,
    canal: 'Orange Money',
    inscrire_budget: true,
    version_enregistrement: 1,
    op_uuid: op,
    est_exemple: false,
    est_formation: false,
    ...extra,
  },
});

async function magasinAvecCreance(): Promise<Magasin> {
  const m = await ouvrirMagasin({ fabrique: new IDBFactory() });
  await m.mettre(DETTES, {
    id: 'd1',
    op_uuid: 'op-d1',
    version_enregistrement: 1,
    cree_le: '2027-01-01T08:00:00.000Z',
    modifie_le: '2027-01-01T08:00:00.000Z',
    est_exemple: false,
    numero_dossier: 'CRE-PCL-001',
    type_mouvement: 'Entrée — Créance (On me doit)',
    nom_tiers: 'Cousin Jules',
    montant_attendu: 50000,
    montant_verse: 0,
    statut: 'En cours',
  });
  return m;
}

function cycle(m: Magasin, serveur: ServeurEssai, refus: string[] = []) {
  return new CycleWifi(m, serveur, { pousser: async () => undefined, surRefus: (r) => refus.push(r) });
}

async function tables(m: Magasin) {
  return {
    creance: await m.lire<Fiche>(DETTES, 'd1'),
    versements: await m.lireTout<Versement>(TABLE_VERSEMENTS),
    budget: await m.lireTout<Fiche>(BUDGET),
  };
}

describe("a device's payment pulled by the owner", () => {
  it('is applied by the owner once: pulled again after a lost confirmation, or sent again under another op', async () => {
    const m = await magasinAvecCreance();
    const serveur = new ServeurEssai();
    serveur.en_attente = [versement('op-1', 'v1', 20000)];
    serveur.perdre = true;
    await expect(cycle(m, serveur).tirerEtAppliquer()).rejects.toThrow('fenêtre fermée');

    // The next window pulls the same change, and the device's resend of the same payment.
    serveur.perdre = false;
    serveur.en_attente.push(versement('op-2', 'v1', 20000));
    const bilan = await cycle(m, serveur).tirerEtAppliquer();
    expect(bilan).toMatchObject({ appliquees: 0, deja: 2, refusees: 0, confirmees: 2 });
    expect(serveur.en_attente).toEqual([]);

    const { creance, versements, budget } = await tables(m);
    expect(creance).toMatchObject({ montant_verse: 20000, reste_a_payer: 30000, statut: 'Partiel' });
    expect(versements).toHaveLength(1);
    expect(versements[0]).toMatchObject({
      id: 'v1',
      table: DETTES,
      fiche_id: 'd1',
      montant: 20000,
      canal: 'Orange Money',
      saisi_par: 'awa',
      op_uuid: 'op-1',
      version_fiche: creance!.version_enregistrement,
      entree_budget_id: budget[0]!.id,
    });
    expect(budget).toHaveLength(1);
    expect(budget[0]).toMatchObject({
      type_mouvement: 'Entrée',
      montant_mvt: 20000,
      mode_paiement: 'Orange Money',
      libelle_operation: 'Versement — CRE-PCL-001 — Cousin Jules',
    });
    const entrees = (await m.lireTout<EntreeJournal>(TABLE_JOURNAL)).map((e) => `${e.utilisateur} ${e.cible}`);
    expect(entrees.sort()).toEqual([
      `awa ${BUDGET}:${budget[0]!.id}`,
      `awa ${DETTES}:d1`,
      `awa ${TABLE_VERSEMENTS}:v1`,
    ]);
  });

  it.each([
    ['above what is left', versement('op-3', 'v3', 50001), 'Le versement dépasse le reste dû (50 000 FCFA).'],
    ['of no amount', versement('op-3', 'v3', 'beaucoup'), 'obligatoire'],
    ['against a record gone', versement('op-3', 'v3', 100, { fiche_id: 'parti' }), "Cette fiche n'existe plus"],
    ['against a table without payments', versement('op-3', 'v3', 100, { table: BUDGET }), 'ne prend pas'],
    ['naming a table outside the modules', versement('op-3', 'v3', 100, { table: 'comptes' }), 'table de la fiche'],
    ['holding a nested value', versement('op-3', 'v3', [100]), "n'est pas une valeur simple"],
    [
      'naming a due date no date can be',
      versement('op-3', 'v3', 100, { echeance: '1'.repeat(33) }),
      'échéance illisible',
    ],
    ['deleting a payment', { ...versement('op-3', 'v3', 100), type: 'delete', id: 'v3' }, 'ne se supprime'],
  ])('refused when %s: only the journal says so, once, though pulled twice', async (_cas, change, raison) => {
    const m = await magasinAvecCreance();
    const avant = await tables(m);
    const serveur = new ServeurEssai();
    const refus: string[] = [];
    serveur.en_attente = [change];
    serveur.perdre = true;
    await expect(cycle(m, serveur, refus).tirerEtAppliquer()).rejects.toThrow('fenêtre fermée');
    serveur.perdre = false;
    expect(await cycle(m, serveur, refus).tirerEtAppliquer()).toMatchObject({ appliquees: 0, confirmees: 1 });
    expect(serveur.en_attente).toEqual([]);

    expect(await tables(m)).toEqual(avant);
    expect(refus).toHaveLength(1);
    expect(refus[0]).toContain('Versement Wi-Fi refusé : ');
    expect(refus[0]).toContain(raison);
    const journal = await m.lireTout<EntreeJournal>(TABLE_JOURNAL);
    expect(journal.map((e) => [e.action, e.utilisateur])).toEqual([['MODIFICATION_WIFI_REFUSEE', 'awa']]);
  });

  it('goes between module changes of the same batch without breaking their order', async () => {
    const m = await magasinAvecCreance();
    const serveur = new ServeurEssai();
    const reserve = (op: string, verse: number) => ({
      op_uuid: op,
      type: 'upsert',
      table: EPARGNE,
      utilisateur: 'ben',
      record: { id: 'e1', quantite: 12, prix_unitaire: 25000, montant_verse: verse, version_enregistrement: 1 },
    });
    serveur.en_attente = [reserve('op-a', 1000), versement('op-b', 'v1', 5000), reserve('op-c', 2000)];
    expect(await cycle(m, serveur).tirerEtAppliquer()).toMatchObject({ appliquees: 3, confirmees: 3 });
    expect(await m.lire(EPARGNE, 'e1')).toMatchObject({ montant_verse: 2000, version_enregistrement: 2 });
    expect((await tables(m)).creance).toMatchObject({ montant_verse: 5000 });
  });
});

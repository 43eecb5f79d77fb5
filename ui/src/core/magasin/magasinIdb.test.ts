import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { verifierJournal } from '../journal';
import { chargerFiches } from '../liste';
import { catalogueModules } from '../catalogue';
import baseV1 from './fixtures/base-v1.json';
import type { Magasin, Portee } from './magasin';
import { ouvrirMagasin } from './magasinIdb';
import { magasinEssai } from './magasinEssai';
import { VERSION_BASE, descriptionSchema, schemaBase } from './schema';

describe('schema', () => {
  it('creates every table with its key and indexes under the fixed name and version', async () => {
    const fabrique = new IDBFactory();
    (await ouvrirMagasin({ fabrique })).fermer();
    const db = await new Promise<IDBDatabase>((ok, ko) => {
      const r = fabrique.open('korvel_com_korvel_pecule');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    expect(db.version).toBe(5);
    const tx = db.transaction([...db.objectStoreNames]);
    const decrire = (nom: string) => {
      const s = tx.objectStore(nom);
      return [s.keyPath, ...[...s.indexNames].sort()];
    };
    expect(decrire('comptes')).toEqual(['id', 'actif', 'identifiant', 'role']);
    expect(decrire('parametres')).toEqual(['cle']);
    expect(decrire('meta')).toEqual(['cle']);
    expect(decrire('formation')).toEqual(['id', 'apprenant_id', 'etat', 'module_id']);
    expect(decrire('journal')).toEqual(['id', 'action', 'cible', 'horodatage', 'horodatage_sequence']);
    expect(decrire('budget_depenses_perso')).toEqual([
      'id',
      ...[
        'cree_le',
        'modifie_le',
        'est_exemple',
        'est_formation',
        'numero_mvt',
        'date_operation',
        'type_mouvement',
        'categorie',
      ].sort(),
    ]);
    expect(decrire('dettes_creances_perso')).toEqual([
      'id',
      ...[
        'cree_le',
        'modifie_le',
        'est_exemple',
        'est_formation',
        'numero_dossier',
        'date_promise',
        'type_mouvement',
        'nom_tiers',
      ].sort(),
    ]);
    expect(decrire('index_formation')).toEqual([['table', 'id']]);
    expect(decrire('versements')).toEqual(['id', 'cree_le', 'table_fiche']);
    expect(db.objectStoreNames.length).toBe(12);
    db.close();
  });
});

describe('table operations', () => {
  it('put replaces, add refuses an existing key, bulk and clear work', async () => {
    const m = await magasinEssai();
    await m.mettre('meta', { cle: 'a', valeur: 1 });
    await m.mettre('meta', { cle: 'a', valeur: 2 });
    await expect(m.ajouter('meta', { cle: 'a', valeur: 3 })).rejects.toThrow();
    expect(await m.lire('meta', 'a')).toEqual({ cle: 'a', valeur: 2 });
    await m.mettreLot('meta', [{ cle: 'b' }, { cle: 'c' }, { cle: 'd' }]);
    await m.supprimerLot('meta', ['b', 'zz']);
    await m.supprimer('meta', 'c');
    expect((await m.lireTout<{ cle: string }>('meta')).map((v) => v.cle)).toEqual(['a', 'd']);
    await m.vider('meta');
    expect(await m.lireTout('meta')).toEqual([]);
  });

  it('reads in index order both ways, with a limit, and the last entry', async () => {
    const m = await magasinEssai();
    await m.mettreLot(
      'comptes',
      ['c', 'a', 'd', 'b'].map((identifiant, i) => ({ id: `id${i}`, identifiant })),
    );
    const noms = (l: { identifiant: string }[]) => l.map((c) => c.identifiant);
    expect(noms(await m.lireSelonIndex('comptes', 'identifiant'))).toEqual(['a', 'b', 'c', 'd']);
    expect(noms(await m.lireSelonIndex('comptes', 'identifiant', { sens: 'desc', limite: 2 }))).toEqual(['d', 'c']);
    expect(noms(await m.lireSelonIndex('comptes', 'identifiant', { limite: 1 }))).toEqual(['a']);
    expect(await m.dernierSelonIndex('comptes', 'identifiant')).toEqual({ id: 'id2', identifiant: 'd' });
    expect(await m.dernierSelonIndex('formation', 'etat')).toBeUndefined();
  });
});

describe('transactions over several tables', () => {
  it('keep every write when the work succeeds', async () => {
    const m = await magasinEssai();
    const r = await m.transaction(['meta', 'parametres'], async (p) => {
      await p.mettre('meta', { cle: 'x' });
      await p.mettre('parametres', { cle: 'y' });
      return 'fait';
    });
    expect(r).toBe('fait');
    expect(await m.lire('meta', 'x')).toBeDefined();
    expect(await m.lire('parametres', 'y')).toBeDefined();
  });

  it.each([
    [
      'the work throws',
      async (p: Portee) => {
        await p.mettre('parametres', { cle: 'y' });
        throw new Error('refus');
      },
      'refus',
    ],
    [
      'a write fails',
      async (p: Portee) => {
        await p.mettre('parametres', { cle: 'y' });
        await p.ajouter('meta', { cle: 'existant' });
      },
      'constraint',
    ],
  ])('keep none when %s, and pass the failure on', async (_cas, travail, message) => {
    const m = await magasinEssai();
    await m.mettre('meta', { cle: 'existant', valeur: 'avant' });
    const echec = m.transaction(['meta', 'parametres'], async (p) => {
      await p.mettre('meta', { cle: 'existant', valeur: 'pendant' });
      await travail(p);
    });
    await expect(echec).rejects.toThrow(message);
    expect(await m.lire('meta', 'existant')).toEqual({ cle: 'existant', valeur: 'avant' });
    expect(await m.lire('parametres', 'y')).toBeUndefined();
  });
});

describe('durability', () => {
  const ecritures: [string, (m: Magasin) => Promise<unknown>][] = [
    ['transaction', (m) => m.transaction(['meta', 'budget_depenses_perso'], (p) => p.mettre('meta', { cle: 't' }))],
    ['mettre', (m) => m.mettre('budget_depenses_perso', { id: 'f', est_formation: true })],
    ['ajouter', (m) => m.ajouter('comptes', { id: 'c', identifiant: 'awa' })],
    ['supprimer', (m) => m.supprimer('budget_depenses_perso', 'f')],
    ['mettreLot', (m) => m.mettreLot('journal', [{ id: 'j1' }, { id: 'j2' }])],
    ['supprimerLot', (m) => m.supprimerLot('journal', ['j1'])],
    ['vider', (m) => m.vider('parametres')],
  ];
  const lectures: [string, (m: Magasin) => Promise<unknown>][] = [
    ['lire', (m) => m.lire('meta', 't')],
    ['lireTout', (m) => m.lireTout('journal')],
    ['lirePlage', (m) => m.lirePlage('journal', undefined, 5)],
    ['lireSelonIndex', (m) => m.lireSelonIndex('comptes', 'identifiant', { sens: 'desc', limite: 1 })],
    ['dernierSelonIndex', (m) => m.dernierSelonIndex('journal', 'horodatage')],
    ['compterFiches', (m) => m.compterFiches('budget_depenses_perso')],
  ];

  /** Every transaction the store opens during `faire`: its mode and the durability it reports. */
  async function transactionsDe(m: Magasin, faire: (m: Magasin) => Promise<unknown>) {
    const espion = vi.spyOn(IDBDatabase.prototype, 'transaction');
    try {
      await faire(m);
      return espion.mock.results.map((r) => {
        const tx = r.value as IDBTransaction;
        return { mode: tx.mode, durability: tx.durability };
      });
    } finally {
      espion.mockRestore();
    }
  }

  it.each(ecritures)('%s asks for a strict commit', async (_nom, faire) => {
    const m = await magasinEssai();
    const vues = await transactionsDe(m, faire);
    expect(vues.length).toBeGreaterThan(0);
    expect(vues).toEqual(vues.map(() => ({ mode: 'readwrite', durability: 'strict' })));
  });

  it.each(lectures)('%s reads without asking for any', async (_nom, faire) => {
    const m = await magasinEssai();
    const vues = await transactionsDe(m, faire);
    expect(vues.length).toBeGreaterThan(0);
    expect(vues).toEqual(vues.map(() => ({ mode: 'readonly', durability: 'default' })));
  });
});

type Fixture = typeof baseV1;

/** Writes the fixture's database as its version wrote it: same tables, keys, indexes and rows. */
async function ecrireFixture(fabrique: IDBFactory, f: Fixture): Promise<void> {
  const r = fabrique.open(f.nom, f.version);
  r.onupgradeneeded = () => {
    for (const t of f.tables) {
      const store = r.result.createObjectStore(t.nom, { keyPath: t.clePrimaire });
      for (const i of t.index) store.createIndex(i.nom, i.chemin);
    }
  };
  const db = await new Promise<IDBDatabase>((ok, ko) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error);
  });
  const tx = db.transaction(
    f.tables.map((t) => t.nom),
    'readwrite',
  );
  for (const t of f.tables) for (const ligne of t.lignes) tx.objectStore(t.nom).put(ligne);
  await new Promise((ok, ko) => {
    tx.oncomplete = ok;
    tx.onerror = () => ko(tx.error);
  });
  db.close();
}

function lireStructure(fabrique: IDBFactory): Promise<{ version: number; tables: Record<string, string[]> }> {
  return new Promise((ok, ko) => {
    const r = fabrique.open('korvel_com_korvel_pecule');
    r.onerror = () => ko(r.error);
    r.onsuccess = () => {
      const db = r.result;
      const tables: Record<string, string[]> = {};
      const tx = db.transaction([...db.objectStoreNames]);
      for (const nom of db.objectStoreNames) tables[nom] = [...tx.objectStore(nom).indexNames].sort();
      db.close();
      ok({ version: db.version, tables });
    };
  });
}

const lignes = (nom: string) => baseV1.tables.find((t) => t.nom === nom)?.lignes ?? [];

describe('upgrade of an installed database', () => {
  it('opens a version 1 database at the current version with every record and a verifiable journal', async () => {
    const fabrique = new IDBFactory();
    await ecrireFixture(fabrique, baseV1);
    const m = await ouvrirMagasin({ fabrique });
    for (const t of baseV1.tables) expect(await m.lireTout(t.nom)).toEqual(t.lignes);
    const budget = await chargerFiches(m, catalogueModules[0]!, false);
    expect(budget.map((f) => f.id)).toContain(baseV1.gardee);
    expect(await verifierJournal(m)).toEqual({ intact: true, total: lignes('journal').length });
    m.fermer();
    const apres = await lireStructure(fabrique);
    expect(apres.version).toBe(VERSION_BASE);
    expect(Object.keys(apres.tables).sort()).toEqual(schemaBase.map((t) => t.nom).sort());
  });

  it('adds the tables and indexes a later schema brings, and rebuilds an index whose key changed', async () => {
    const fabrique = new IDBFactory();
    await ecrireFixture(fabrique, baseV1);
    const plus = [
      ...schemaBase.map((t) =>
        t.nom === 'comptes'
          ? { ...t, index: [...t.index.filter((i) => i.nom !== 'role'), { nom: 'role', chemin: ['role', 'actif'] }] }
          : t.nom === 'journal'
            ? { ...t, index: [...t.index, { nom: 'utilisateur', chemin: 'utilisateur' }] }
            : t,
      ),
      { nom: 'module_essai', clePrimaire: 'id', index: [{ nom: 'cree_le', chemin: 'cree_le' }] },
    ];
    const m = await ouvrirMagasin({ fabrique, schema: plus, version: VERSION_BASE + 1 });
    const parUtilisateur = await m.lireSelonIndex<{ utilisateur: string }>('journal', 'utilisateur');
    expect(parUtilisateur).toHaveLength(lignes('journal').length);
    expect(await m.lireTout('comptes')).toEqual(lignes('comptes'));
    await m.mettre('module_essai', { id: 'a', cree_le: 'x' });
    expect(await m.lireSelonIndex('module_essai', 'cree_le')).toEqual([{ id: 'a', cree_le: 'x' }]);
    m.fermer();
    const apres = await lireStructure(fabrique);
    expect(apres.tables.journal).toContain('utilisateur');
    expect(apres.tables.module_essai).toEqual(['cree_le']);
    // Nothing of version 1 went missing on the way (the current schema adds index_formation and versements).
    expect(Object.keys(apres.tables)).toHaveLength(baseV1.tables.length + 3);
  });

  it('names the schema each version stands for: change a table or index, raise VERSION_BASE', () => {
    // Version 2 kept version 1's tables and indexes (it only made upgrades add what is missing).
    const v1 = baseV1.tables.map((t) => ({
      nom: t.nom,
      clePrimaire: t.clePrimaire,
      index: t.index.map((i) => ({ nom: i.nom, chemin: i.chemin })),
    }));
    const v3 = [...v1, { nom: 'index_formation', clePrimaire: ['table', 'id'], index: [] }];
    const v4 = v3.map((t) =>
      t.index.some((i) => i.nom === 'est_formation')
        ? { ...t, index: [...t.index, { nom: 'modifie_le', chemin: 'modifie_le' }] }
        : t,
    );
    const parVersion: Record<number, string> = {
      2: descriptionSchema(v1),
      // Version 3 added the list of training records.
      3: descriptionSchema(v3),
      // Version 4 indexed the module tables (those with the training flag) by modification time.
      4: descriptionSchema(v4),
      // Version 5 added the payments, read by record.
      5: descriptionSchema([
        ...v4,
        {
          nom: 'versements',
          clePrimaire: 'id',
          index: [
            { nom: 'table_fiche', chemin: ['table', 'fiche_id'] },
            { nom: 'cree_le', chemin: 'cree_le' },
          ],
        },
      ]),
    };
    expect(descriptionSchema()).toBe(parVersion[VERSION_BASE]);
  });
});

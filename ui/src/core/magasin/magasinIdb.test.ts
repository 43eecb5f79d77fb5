import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import type { Portee } from './magasin';
import { ouvrirMagasin } from './magasinIdb';
import { magasinEssai } from './magasinEssai';

describe('schema', () => {
  it('creates every table with its key and indexes under the fixed name and version', async () => {
    const fabrique = new IDBFactory();
    (await ouvrirMagasin({ fabrique })).fermer();
    const db = await new Promise<IDBDatabase>((ok, ko) => {
      const r = fabrique.open('korvel_com_korvel_pecule');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    expect(db.version).toBe(1);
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
        'est_exemple',
        'est_formation',
        'numero_dossier',
        'date_promise',
        'type_mouvement',
        'nom_tiers',
      ].sort(),
    ]);
    expect(db.objectStoreNames.length).toBe(10);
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

import { afterEach, describe, expect, it, vi } from 'vitest';
import { creerFiches, enregistrerFiche, supprimerFiches } from './fiches';
import { verifierJournal } from './journal';
import type { Magasin } from './magasin/magasin';
import { magasinEssai } from './magasin/magasinEssai';
import { lireTombstones } from './tombstones';
import type { EntreeJournal, Fiche } from './types';

const T = 'budget_depenses_perso';

const journal = async (m: Magasin) =>
  (await m.lireTout<EntreeJournal>('journal')).sort((a, b) => a.sequence - b.sequence);

afterEach(() => {
  vi.restoreAllMocks();
});

describe('enregistrerFiche', () => {
  it('creates at version 1 whatever version the caller sent, then raises it on each save', async () => {
    const m = await magasinEssai();
    const creee = await enregistrerFiche(
      m,
      T,
      { libelle_operation: 'Marché', version_enregistrement: 7, cree_le: 'hier' },
      'awa',
    );
    expect(creee.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4/);
    expect(creee).toMatchObject({ version_enregistrement: 1, est_exemple: false, est_formation: false });
    expect(creee.cree_le).toBe(creee.modifie_le);
    expect(creee.cree_le).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    const modifiee = await enregistrerFiche(m, T, { id: creee.id, montant_mvt: 5000, extra_distante: 'x' }, 'bob');
    expect(modifiee).toMatchObject({
      version_enregistrement: 2,
      libelle_operation: 'Marché',
      montant_mvt: 5000,
      extra_distante: 'x',
    });
    expect(modifiee.cree_le).toBe(creee.cree_le);
    expect(modifiee.op_uuid).not.toBe(creee.op_uuid);
    expect(await m.lire(T, creee.id)).toEqual(modifiee);

    expect((await journal(m)).map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['awa', 'CREATION', `${T}:${creee.id}`, 'version=1'],
      ['bob', 'MODIFICATION', `${T}:${creee.id}`, 'version=2'],
    ]);
  });

  it('applies the same operation once', async () => {
    const m = await magasinEssai();
    const premier = await enregistrerFiche(m, T, { id: 'r1', op_uuid: 'op-a', montant_mvt: 1 }, 'u');
    const rejoue = await enregistrerFiche(m, T, { id: 'r1', op_uuid: 'op-a', montant_mvt: 999 }, 'u');
    expect(rejoue).toEqual(premier);
    expect((await m.lire<Fiche>(T, 'r1'))?.montant_mvt).toBe(1);
    expect(await journal(m)).toHaveLength(1);
  });

  it('makes an edited example an ordinary record when the form says so', async () => {
    const m = await magasinEssai();
    await m.mettre(T, { id: 'ex-module1-1', op_uuid: 'op-ex-module1-1', version_enregistrement: 1, est_exemple: true });
    const f = await enregistrerFiche(m, T, { id: 'ex-module1-1', est_exemple: false }, 'u');
    expect(f).toMatchObject({ id: 'ex-module1-1', est_exemple: false, version_enregistrement: 2 });
  });

  it('drops the tombstone of a re-saved record, except in training mode where nothing is journaled', async () => {
    const m = await magasinEssai();
    await supprimerFiches(m, T, ['a', 'b'], 'u');
    await enregistrerFiche(m, T, { id: 'a' }, 'u', true);
    expect((await lireTombstones(m)).map((t) => t.id)).toEqual(['a', 'b']);
    expect(await m.lire(T, 'a')).toMatchObject({ est_formation: true, version_enregistrement: 1 });
    expect(await journal(m)).toHaveLength(1);

    await enregistrerFiche(m, T, { id: 'a' }, 'u');
    expect((await lireTombstones(m)).map((t) => t.id)).toEqual(['b']);
    expect((await journal(m)).map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE', 'MODIFICATION']);
  });

  it('keeps neither record, tombstone change nor journal entry when the journal write fails', async () => {
    const m = await magasinEssai();
    await supprimerFiches(m, T, ['b'], 'u');
    const [existante] = await journal(m);
    // The new entry gets the id of an existing one, so its insert is refused by the store.
    vi.spyOn(globalThis.crypto, 'randomUUID').mockReturnValue(
      existante!.id as `${string}-${string}-${string}-${string}-${string}`,
    );
    await expect(enregistrerFiche(m, T, { id: 'b', op_uuid: 'op-b', montant_mvt: 10 }, 'u')).rejects.toThrow();
    vi.restoreAllMocks();

    expect(await m.lire(T, 'b')).toBeUndefined();
    expect((await lireTombstones(m)).map((t) => t.id)).toEqual(['b']);
    expect(await journal(m)).toHaveLength(1);
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 1 });
  });

  it('passes on a failure of the table itself', async () => {
    const m = await magasinEssai();
    await expect(enregistrerFiche(m, 'table_inconnue', { id: 'x' }, 'u')).rejects.toThrow();
    expect(await journal(m)).toHaveLength(0);
  });
});

describe('supprimerFiches', () => {
  it('writes nothing for an empty selection', async () => {
    const m = await magasinEssai();
    expect(await supprimerFiches(m, T, [], 'u')).toBe(0);
    expect(await journal(m)).toEqual([]);
    expect(await m.lireTout('meta')).toEqual([]);
  });

  it('deletes, leaves one tombstone per id and one journal entry per request', async () => {
    const m = await magasinEssai();
    for (const id of ['a', 'b', 'c', 'd']) await m.mettre(T, { id });
    expect(await supprimerFiches(m, T, ['a', 'b', 'c'], 'awa')).toBe(3);
    expect((await m.lireTout<Fiche>(T)).map((f) => f.id)).toEqual(['d']);
    const [entree] = (await journal(m)).filter((e) => e.action === 'SUPPRESSION_GROUPEE');
    expect(entree).toMatchObject({ cible: T, details: 'nb=3', utilisateur: 'awa' });
    expect((await journal(m)).length).toBe(1);
    const tombstones = await lireTombstones(m);
    expect(tombstones.map((t) => [t.table, t.id, t.deleted_by])).toEqual([
      [T, 'a', 'awa'],
      [T, 'b', 'awa'],
      [T, 'c', 'awa'],
    ]);
    expect(tombstones[0]?.deleted_at).toMatch(/Z$/);
  });

  it('keeps one tombstone per id, in the place of the first deletion, with the last deletion\u2019s data', async () => {
    const m = await magasinEssai();
    const maintenant = vi.spyOn(Date, 'now');
    maintenant.mockReturnValue(Date.UTC(2026, 10, 1));
    await supprimerFiches(m, T, ['x'], 'premier');
    await supprimerFiches(m, T, ['y'], 'premier');
    maintenant.mockReturnValue(Date.UTC(2026, 10, 2));
    await supprimerFiches(m, T, ['x'], 'second');
    expect((await lireTombstones(m)).map((t) => [t.id, t.deleted_by, t.deleted_at])).toEqual([
      ['x', 'second', '2026-11-02T00:00:00.000Z'],
      ['y', 'premier', '2026-11-01T00:00:00.000Z'],
    ]);
  });

  it('keeps only the last 2000 tombstones', async () => {
    const m = await magasinEssai();
    const ids = Array.from({ length: 2001 }, (_, i) => `id${i}`);
    expect(await supprimerFiches(m, T, ids, 'u')).toBe(2001);
    const tombstones = await lireTombstones(m);
    expect(tombstones).toHaveLength(2000);
    expect(tombstones[0]?.id).toBe('id1');
    expect(tombstones.at(-1)?.id).toBe('id2000');
    expect((await journal(m))[0]?.details).toBe('nb=2001');
  });
});

describe('creerFiches', () => {
  it('crée chaque fiche en version 1 avec sa propre entrée CREATION, chaîne de journal intacte', async () => {
    const m = await magasinEssai();
    await enregistrerFiche(m, T, { libelle_operation: 'avant' }, 'awa');
    const creees = await creerFiches(
      m,
      T,
      [{ libelle_operation: 'A', id: 'imposé' }, { libelle_operation: 'B' }],
      'awa',
    );
    expect(creees.map((f) => f.id)).not.toContain('imposé');
    expect(new Set(creees.map((f) => f.id)).size).toBe(2);
    expect(creees.every((f) => f.version_enregistrement === 1 && f.est_exemple === false)).toBe(true);
    const entrees = await journal(m);
    expect(entrees.slice(1).map((e) => [e.action, e.cible])).toEqual(creees.map((f) => ['CREATION', `${T}:${f.id}`]));
    expect((await verifierJournal(m)).intact).toBe(true);
  });

  it('ne garde rien du lot quand une écriture échoue', async () => {
    const m = await magasinEssai();
    const avant = await m.lireTout(T);
    // A value the store cannot clone makes the second write fail.
    await expect(creerFiches(m, T, [{ a: 1 }, { b: () => 0 }], 'awa')).rejects.toThrow();
    expect(await m.lireTout(T)).toEqual(avant);
    expect(await journal(m)).toEqual([]);
  });

  it('en formation : fiches marquées, aucun journal', async () => {
    const m = await magasinEssai();
    const [f] = await creerFiches(m, T, [{ a: 1 }], 'awa', true);
    expect(f?.est_formation).toBe(true);
    expect(await journal(m)).toEqual([]);
  });
});

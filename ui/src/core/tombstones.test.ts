import { describe, expect, it } from 'vitest';
import type { EntreeJournal, Tombstone } from './types';
import { magasinEssai } from './magasin/magasinEssai';
import { appliquerTombstones, fusionner, fusionnerTombstones, lireTombstones } from './tombstones';

const t = (table: string, id: string, deleted_by = 'u', extra: object = {}): Tombstone => ({
  table,
  id,
  deleted_at: '2026-11-28T00:00:00.000Z',
  deleted_by,
  ...extra,
});
const cles = (l: Tombstone[]) => l.map((x) => `${x.table}|${x.id}|${x.deleted_by}`);

describe('merge rule', () => {
  it.each([
    ['appends new keys in order', [t('a', '1')], [t('a', '2'), t('b', '1')], ['a|1|u', 'a|2|u', 'b|1|u']],
    ['replaces in place', [t('a', '1'), t('a', '2')], [t('a', '1', 'v')], ['a|1|v', 'a|2|u']],
    [
      'same key twice in one list: last wins, first place',
      [],
      [t('a', '1'), t('a', '2'), t('a', '1', 'w')],
      ['a|1|w', 'a|2|u'],
    ],
    ['ignores entries that are not objects', [t('a', '1')], [null, 'x', [1]] as unknown as Tombstone[], ['a|1|u']],
  ])('%s', (_cas, stockes, entrants, attendu) => {
    expect(cles(fusionner(stockes, entrants))).toEqual(attendu);
  });

  it('keeps received extra fields and only the last 2000', () => {
    const stockes = Array.from({ length: 2000 }, (_, i) => t('a', String(i)));
    const resultat = fusionner(stockes, [t('b', 'x', 'u', { appareil: 'tel' })]);
    expect(resultat).toHaveLength(2000);
    expect(resultat[0]?.id).toBe('1');
    expect(resultat.at(-1)).toMatchObject({ id: 'x', appareil: 'tel' });
  });
});

describe('stored list', () => {
  it.each([
    ['missing', undefined],
    ['not a list', { cle: 'tombstones_sync', valeur: { a: 1 } }],
  ])('reads as empty when %s', async (_cas, valeur) => {
    const m = await magasinEssai();
    if (valeur) await m.mettre('meta', valeur);
    expect(await lireTombstones(m)).toEqual([]);
    expect(cles(await fusionnerTombstones(m, [t('a', '1')]))).toEqual(['a|1|u']);
    expect(cles(await lireTombstones(m))).toEqual(['a|1|u']);
  });
});

describe('appliquerTombstones', () => {
  const B = 'budget_depenses_perso';
  const D = 'dettes_creances_perso';

  it('deletes existing records of catalogue tables, merges everything and journals the count', async () => {
    const m = await magasinEssai();
    await m.mettreLot(B, [{ id: 'r1' }, { id: 'r2' }, { id: '' }]);
    await m.mettre(D, { id: 'r3' });
    const recus = [t(B, 'r1'), t(D, 'r3'), t(B, 'absent'), t('comptes', 'r2'), t(B, ''), t(B, 'r1', 'encore')];
    expect(await appliquerTombstones(m, recus, 'awa')).toBe(2);
    expect((await m.lireTout<{ id: string }>(B)).map((f) => f.id).sort()).toEqual(['', 'r2']);
    expect(await m.lireTout(D)).toEqual([]);
    expect(cles(await lireTombstones(m))).toEqual([
      `${B}|r1|encore`,
      `${D}|r3|u`,
      `${B}|absent|u`,
      'comptes|r2|u',
      `${B}||u`,
    ]);
    const journal = await m.lireTout<EntreeJournal>('journal');
    expect(journal.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['awa', 'SYNC_TOMBSTONES', 'sync_locale', 'nb=2'],
    ]);
  });

  it('writes no journal entry when nothing was deleted, and nothing at all for an empty list', async () => {
    const m = await magasinEssai();
    expect(await appliquerTombstones(m, [], 'u')).toBe(0);
    expect(await m.lireTout('meta')).toEqual([]);
    expect(await appliquerTombstones(m, [t(B, 'absent')], 'u')).toBe(0);
    expect(await lireTombstones(m)).toHaveLength(1);
    expect(await m.lireTout('journal')).toEqual([]);
  });
});

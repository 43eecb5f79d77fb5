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
    expect(await appliquerTombstones(m, recus, 'awa')).toEqual({ supprimes: 2, contestees: [] });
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
    expect((await appliquerTombstones(m, [], 'u')).supprimes).toBe(0);
    expect(await m.lireTout('meta')).toEqual([]);
    expect((await appliquerTombstones(m, [t(B, 'absent')], 'u')).supprimes).toBe(0);
    expect(await lireTombstones(m)).toHaveLength(1);
    expect(await m.lireTout('journal')).toEqual([]);
  });

  const AVANT = '2026-11-28T00:00:00.000Z';
  it.each([
    ['edited here after the deletion', '2026-11-28T00:00:00.001Z', AVANT, 'gardee'],
    ['edited at the same instant', AVANT, AVANT, 'supprimee'],
    ['edited before the deletion', '2026-11-27T23:59:59.999Z', AVANT, 'supprimee'],
    ['with no readable edit instant', 'hier', AVANT, 'supprimee'],
    ['with no edit instant at all', undefined, AVANT, 'supprimee'],
    ['edited later, but the deletion has no readable instant', '2026-11-29T00:00:00.000Z', '', 'supprimee'],
  ])('a record %s (edited %s, deleted %s) is %s', async (_cas, modifie_le, deleted_at, issue) => {
    const m = await magasinEssai();
    const fiche = { id: 'r1', version_enregistrement: 3, ...(modifie_le === undefined ? {} : { modifie_le }) };
    await m.mettre(B, fiche);
    const recue = t(B, 'r1', 'u', { deleted_at });
    const r = await appliquerTombstones(m, [recue, t(B, 'r2')], 'awa');
    const journal = (await m.lireTout<EntreeJournal>('journal')).map((e) => e.details);
    if (issue === 'gardee') {
      // Kept for the user, and its tombstone waits for the decision instead of entering the list.
      expect(r).toEqual({ supprimes: 0, contestees: [{ tombstone: recue, fiche }] });
      expect(await m.lire(B, 'r1')).toEqual(fiche);
      expect(cles(await lireTombstones(m))).toEqual([`${B}|r2|u`]);
      expect(journal).toEqual([]);
    } else {
      expect(r).toEqual({ supprimes: 1, contestees: [] });
      expect(await m.lire(B, 'r1')).toBeUndefined();
      expect(cles(await lireTombstones(m))).toEqual([`${B}|r1|u`, `${B}|r2|u`]);
      expect(journal).toEqual(['nb=1']);
    }
  });
});

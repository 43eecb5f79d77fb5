import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GENESE_JOURNAL, journaliser, lireJournalRecent, messageVerification, verifierJournal } from './journal';
import type { Magasin } from './magasin/magasin';
import { magasinEssai } from './magasin/magasinEssai';
import type { EntreeJournal } from './types';

afterEach(() => {
  vi.restoreAllMocks();
});

async function remplir(m: Magasin, n: number): Promise<EntreeJournal[]> {
  const entrees: EntreeJournal[] = [];
  for (let i = 0; i < n; i++) {
    entrees.push(
      await journaliser(m, { utilisateur: 'awa', action: 'MAJ_PARAMETRES', cible: 'structure', details: `n${i}` }),
    );
  }
  return entrees;
}

describe('journaliser', () => {
  it('chains the first entry to the genesis text with the documented digest', async () => {
    const m = await magasinEssai();
    const e = await journaliser(m, {
      utilisateur: 'awa',
      action: 'INITIALISATION',
      cible: 'appareil_maitre',
      details: 'Mon Entreprise',
    });
    expect(GENESE_JOURNAL).toMatch(/^[0-9a-f]{64}$/);
    expect(e.hash_precedent).toBe(GENESE_JOURNAL);
    expect(e.horodatage).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const attendu = createHash('sha256')
      .update(`${GENESE_JOURNAL}|${e.horodatage}|awa|INITIALISATION|appareil_maitre|Mon Entreprise`, 'utf8')
      .digest('hex');
    expect(e.hash_courant).toBe(attendu);
    expect(await m.lire('journal', e.id)).toEqual(e);
  });

  it('never forks the chain under concurrent appends, outside or inside a transaction', async () => {
    const m = await magasinEssai();
    const demande = (i: number) => ({ utilisateur: 'u', action: 'A', cible: 'c', details: `d${i}` });
    await Promise.all(Array.from({ length: 12 }, (_, i) => journaliser(m, demande(i))));
    await m.transaction(['journal'], (p) => Promise.all([1, 2, 3].map((i) => journaliser(p, demande(i)))));
    const entrees = await m.lireTout<EntreeJournal>('journal');
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(15);
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 15 });
  });

  it('keeps entries of the same millisecond in writing order', async () => {
    const m = await magasinEssai();
    vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2026, 10, 28, 9, 14, 5, 123));
    const ecrites = await remplir(m, 10);
    expect(new Set(ecrites.map((e) => e.horodatage))).toEqual(new Set(['2026-11-28T09:14:05.123Z']));
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 10 });
    expect((await lireJournalRecent(m, 3)).map((e) => e.details)).toEqual(['n9', 'n8', 'n7']);
  });

  it('stays verifiable when the clock is set back', async () => {
    const m = await magasinEssai();
    const horloge = vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2026, 10, 28, 10));
    await remplir(m, 1);
    horloge.mockReturnValue(Date.UTC(2026, 10, 28, 9));
    const [apres] = await remplir(m, 1);
    expect(apres?.horodatage).toBe('2026-11-28T10:00:00.000Z');
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 2 });
  });
});

describe('verifierJournal', () => {
  it('finds an empty journal intact', async () => {
    const r = await verifierJournal(await magasinEssai());
    expect(r).toEqual({ intact: true, total: 0 });
    expect(messageVerification(r)).toBe('Chaîne SHA-256 intacte (0 entrées).');
  });

  it.each([
    ['altered details', 2, (e: EntreeJournal) => ({ ...e, details: 'nb=1' })],
    ['altered user', 0, (e: EntreeJournal) => ({ ...e, utilisateur: 'intrus' })],
    ['re-hashed after the change', 3, (e: EntreeJournal) => ({ ...e, hash_courant: 'f'.repeat(64) })],
  ])('reports an entry with %s at its position', async (_cas, index, alterer) => {
    const m = await magasinEssai();
    const entrees = await remplir(m, 5);
    await m.mettre('journal', alterer(entrees[index]!));
    const r = await verifierJournal(m);
    expect(r).toEqual({ intact: false, total: 5, anomalieIndex: index });
    expect(messageVerification(r)).toBe(`Anomalie détectée à l'index ${index}.`);
  });

  it('reports a removed entry at the position of the one that followed it', async () => {
    const m = await magasinEssai();
    const entrees = await remplir(m, 5);
    await m.supprimer('journal', entrees[2]!.id);
    expect(await verifierJournal(m)).toEqual({ intact: false, total: 4, anomalieIndex: 2 });
  });

  it('sees an entry inserted without a sequence', async () => {
    const m = await magasinEssai();
    const entrees = await remplir(m, 3);
    const { sequence: _ignoree, ...sansSequence } = { ...entrees[1]!, id: 'intrus', details: 'faux' };
    await m.mettre('journal', sansSequence);
    expect((await verifierJournal(m)).intact).toBe(false);
  });
});

describe('lireJournalRecent', () => {
  it('gives the newest entries first, up to the limit', async () => {
    const m = await magasinEssai();
    await remplir(m, 5);
    expect((await lireJournalRecent(m, 80)).map((e) => e.details)).toEqual(['n4', 'n3', 'n2', 'n1', 'n0']);
    expect(await lireJournalRecent(m, 2)).toHaveLength(2);
  });
});

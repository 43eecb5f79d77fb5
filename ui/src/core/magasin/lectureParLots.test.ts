import { describe, expect, it } from 'vitest';
import { LectureAbandonnee, lireParLots } from './lectureParLots';
import type { Magasin } from './magasin';
import { magasinEssai } from './magasinEssai';

const TABLE = 'budget_depenses_perso';

/** The store with its batch reads counted. */
async function magasinCompte(n: number) {
  const m = await magasinEssai();
  await m.mettreLot(
    TABLE,
    Array.from({ length: n }, (_, i) => ({ id: `f${String(i).padStart(5, '0')}`, montant_mvt: i })),
  );
  const lectures: (string | undefined)[] = [];
  const compte: Pick<Magasin, 'lirePlage'> = {
    lirePlage: (table, apres, limite) => {
      lectures.push(apres as string | undefined);
      return m.lirePlage(table, apres, limite);
    },
  };
  return { m, compte, lectures };
}

describe('reading a whole table in batches', () => {
  it.each([
    [0, 1],
    [999, 1],
    [1000, 2],
    [2500, 3],
  ])('gives the one-request read of %i records, in %i requests', async (n, requetes) => {
    const { m, compte, lectures } = await magasinCompte(n);
    const lues = await lireParLots<{ id: string }>(compte, TABLE, { lot: 1000 });
    expect(lues).toEqual(await m.lireTout(TABLE));
    expect(lectures).toHaveLength(requetes);
  });

  it('stops before the next batch once abandoned, reading nothing more', async () => {
    const { compte, lectures } = await magasinCompte(2500);
    const lecture = lireParLots(compte, TABLE, { lot: 1000, abandonnee: () => lectures.length === 1 });
    await expect(lecture).rejects.toBeInstanceOf(LectureAbandonnee);
    expect(lectures).toEqual([undefined]);
  });
});

// A whole table read as a run of small requests rather than one: the store serves one request at
// a time, so a reader that can wait never holds up one that cannot for longer than a batch.
import type { Magasin } from './magasin';

export class LectureAbandonnee extends Error {
  constructor() {
    super('Lecture abandonnée.');
  }
}

/**
 * Every record of `table` in key order, read `lot` keys at a time (a batch of 1 000 held Chromium's
 * store for some 17 ms, which a screen opened meanwhile waited for; separate transactions: a write
 * committed between two batches is seen or not, record by record). `abandonnee` is asked before
 * each batch; once it says so the read stops with LectureAbandonnee.
 */
export async function lireParLots<T extends { id: string }>(
  m: Pick<Magasin, 'lirePlage'>,
  table: string,
  { lot = 250, abandonnee = () => false }: { lot?: number; abandonnee?: () => boolean } = {},
): Promise<T[]> {
  const toutes: T[] = [];
  let apres: string | undefined;
  for (;;) {
    if (abandonnee()) throw new LectureAbandonnee();
    const lues = await m.lirePlage<T>(table, apres, lot);
    for (const f of lues) toutes.push(f);
    if (lues.length < lot) return toutes;
    apres = (lues[lues.length - 1] as T).id;
  }
}

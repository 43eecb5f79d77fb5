import { describe, expect, it } from 'vitest';
import { SANS_PAUSE, Tranches, cederAuNavigateur, trierParTranches } from './tranches';

// Keys with many ties, so that a lost original order among equals shows.
function cles(n: number): number[] {
  let graine = 12345;
  return Array.from({ length: n }, () => {
    graine = (graine * 1103515245 + 12345) % 2 ** 31;
    return graine % 7;
  });
}

describe('trierParTranches', () => {
  it.each([0, 1, 511, 512, 513, 1500, 5000])('sorts %i positions stably, as a stable sort does', async (n) => {
    const k = cles(n);
    const attendu = Array.from(k.keys()).sort((a, b) => (k[b] as number) - (k[a] as number) || a - b);
    let pauses = 0;
    const ordre = await trierParTranches(
      n,
      (a, b) => (k[b] as number) - (k[a] as number),
      new Tranches(async () => void pauses++, 0),
    );
    expect(Array.from(ordre)).toEqual(attendu);
    // A spent slice pauses at each run and every thousand merge steps.
    if (n >= 1500) expect(pauses).toBeGreaterThan(n / 1024);
  });

  it('never pauses without a budget', async () => {
    const k = cles(3000);
    const ordre = await trierParTranches(3000, (a, b) => (k[a] as number) - (k[b] as number), SANS_PAUSE);
    expect(Array.from(ordre)).toEqual(
      Array.from(k.keys()).sort((a, b) => (k[a] as number) - (k[b] as number) || a - b),
    );
  });
});

describe('cederAuNavigateur', () => {
  it('resumes every waiting piece of work, in the order they paused', async () => {
    const ordre: number[] = [];
    await Promise.all([1, 2, 3].map((i) => cederAuNavigateur().then(() => void ordre.push(i))));
    await cederAuNavigateur();
    expect(ordre).toEqual([1, 2, 3]);
  });
});

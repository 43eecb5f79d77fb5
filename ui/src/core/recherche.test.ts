import { describe, expect, it } from 'vitest';
import { correspondances, reporterIndexRecherche, texteRecherche } from './recherche';
import type { Fiche } from './types';
import type { Valeurs } from './types';

/** The definition: the record's values joined with spaces, then the accents and case taken off the whole text. */
function texteAttendu(fiche: Valeurs): string {
  const joint = Object.values(fiche)
    .map((v) => (v === null || v === undefined ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v)))
    .join(' ');
  return joint
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

describe('search text of a record', () => {
  it.each<[string, Valeurs]>([
    ['plain ASCII with capitals', { id: 'CAI-2026-00001', modifie_le: '2026-01-01T00:00:00.000Z', n: 12.5 }],
    ['accents and the same value twice', { a: 'Électricité', b: 'Électricité', c: 'Validée', d: 'n° 12' }],
    ['every Latin-1 character', { a: Array.from({ length: 256 }, (_, i) => String.fromCharCode(i)).join('') }],
    ['a final sigma at the end of a value', { a: 'ΟΔΟΣ', b: 'ΣΑΣ' }],
    ['a dotted capital I', { a: 'İstanbul', b: 'KIŞ' }],
    ['a value that starts with a combining mark', { a: 'e', b: '\u0301x', c: 'A\u0327\u0301' }],
    ['empty, missing, boolean and nested values', { a: '', b: null, c: true, d: { x: 'Été' }, e: 'fin' }],
    ['a lone surrogate and characters past Latin-1', { a: 'x\ud800y', b: 'Ĳ ǅ ﬁ 日本' }],
  ])('%s gives the same text as the whole joined text', (_nom, fiche) => {
    expect(texteRecherche({ ...fiche })).toBe(texteAttendu(fiche));
  });

  it('stays right for values met again after many others', () => {
    const fiches = Array.from({ length: 5000 }, (_, i) => ({ a: `Café n° ${i}`, b: 'Reçu' }));
    for (const f of [...fiches, { a: 'Café n° 7', b: 'Reçu' }]) expect(texteRecherche({ ...f })).toBe(texteAttendu(f));
  });
});

describe('searches that hold the separator between records', () => {
  const fiche = (id: string, libelle: string) => ({ id, libelle }) as unknown as Fiche;
  const marquees = (fiches: readonly Fiche[], recherche: string) =>
    Array.from(correspondances(fiches, recherche)).flatMap((m, i) => (m ? [(fiches[i] as Fiche).id] : []));

  it('find the record whose own text holds it, never two neighbours joined', () => {
    const fiches = [fiche('a', 'fin'), fiche('b', 'x\u0000y'), fiche('c', 'debut')];
    // The index holds "a fin\u0000b x\u0000y\u0000c debut\u0000".
    expect(marquees(fiches, 'fin\u0000b')).toEqual([]);
    expect(marquees(fiches, 'fin\u0000')).toEqual([]);
    expect(marquees(fiches, 'x\u0000y')).toEqual(['b']);
  });

  it('read the texts a change carried over from the old index', () => {
    const avant = Array.from({ length: 3000 }, (_, i) => fiche(`f${i}`, i === 1000 ? 'p\u0000q' : `v${i}`));
    correspondances(avant, 'v');
    // The first record leaves: the first segment is built again from the old index's texts.
    const apres = avant.slice(1);
    reporterIndexRecherche(
      avant,
      apres,
      Int32Array.from(avant.keys(), (i) => i - 1),
    );
    expect(marquees(apres, 'p\u0000q')).toEqual(['f1000']);
    expect(marquees(apres, 'v5\u0000')).toEqual([]);
    expect(marquees(apres, 'v2999')).toEqual(['f2999']);
  });
});

import { describe, expect, it } from 'vitest';
import {
  CLE_ORIENTATION,
  lireOrientations,
  memoriserOrientation,
  motOrientation,
  motOrientationLong,
  orientationDuType,
  orientationRecommandee,
  reinitialiserOrientations,
  type StockageOrientation,
} from './orientation';

function stockageMemoire(initial?: string): StockageOrientation & { donnees: Map<string, string> } {
  const donnees = new Map<string, string>();
  if (initial !== undefined) donnees.set(CLE_ORIENTATION, initial);
  return {
    donnees,
    getItem: (c) => donnees.get(c) ?? null,
    setItem: (c, v) => void donnees.set(c, String(v)),
    removeItem: (c) => void donnees.delete(c),
  };
}

const stockageCasse: StockageOrientation = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
  removeItem: () => {
    throw new Error('SecurityError');
  },
};

const DEFAUTS = { fiche: 'portrait', liste: 'landscape', vierge: 'landscape' };

describe('orientation memory', () => {
  it.each([
    ['no key', undefined, DEFAUTS],
    ['unreadable JSON', '{fiche:', DEFAUTS],
    ['not an object', '"landscape"', DEFAUTS],
    ['an array', '["portrait"]', DEFAUTS],
    ['invalid word for one kind', '{"fiche":"Paysage"}', DEFAUTS],
    [
      'valid members kept, others defaulted',
      '{"fiche":"landscape","vierge":"portrait","x":1}',
      {
        fiche: 'landscape',
        liste: 'landscape',
        vierge: 'portrait',
      },
    ],
  ])('reads %s', (_nom, stocke, attendu) => {
    expect(lireOrientations(stockageMemoire(stocke))).toEqual(attendu);
  });

  it('writes one kind and keeps the others as stored', () => {
    const st = stockageMemoire('{"liste":"portrait","vierge":"bad"}');
    memoriserOrientation('fiche', 'landscape', st);
    expect(JSON.parse(st.donnees.get(CLE_ORIENTATION) as string)).toEqual({
      fiche: 'landscape',
      liste: 'portrait',
      vierge: 'landscape',
    });
    expect(orientationDuType('liste', st)).toBe('portrait');
  });

  it('reset removes the key and gives the recommendations back', () => {
    const st = stockageMemoire('{"fiche":"landscape"}');
    expect(reinitialiserOrientations(st)).toEqual(DEFAUTS);
    expect(st.donnees.has(CLE_ORIENTATION)).toBe(false);
    expect(orientationDuType('fiche', st)).toBe('portrait');
  });

  it('throwing storage gives defaults and drops writes without raising', () => {
    expect(lireOrientations(stockageCasse)).toEqual(DEFAUTS);
    expect(memoriserOrientation('liste', 'portrait', stockageCasse).liste).toBe('portrait');
    expect(reinitialiserOrientations(stockageCasse)).toEqual(DEFAUTS);
  });

  it('recommends landscape for lists and blank forms only, and names orientations in French', () => {
    expect(['fiche', 'liste', 'vierge', 'autre'].map(orientationRecommandee)).toEqual([
      'portrait',
      'landscape',
      'landscape',
      'portrait',
    ]);
    expect([motOrientation('portrait'), motOrientation('landscape')]).toEqual(['Portrait', 'Paysage']);
    expect(motOrientationLong('landscape')).toBe('Paysage (A4 horizontal)');
    expect(motOrientationLong('portrait')).toBe('Portrait (A4 vertical)');
  });
});

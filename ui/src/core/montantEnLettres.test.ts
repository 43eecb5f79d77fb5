import { describe, expect, it } from 'vitest';
import { montantEnLettres } from './montantEnLettres';

describe('amount in French words', () => {
  it.each([
    [0, 'zéro franc CFA'],
    [1, 'un franc CFA'],
    [16, 'seize francs CFA'],
    [17, 'dix-sept francs CFA'],
    [21, 'vingt et un francs CFA'],
    [22, 'vingt-deux francs CFA'],
    [70, 'soixante-dix francs CFA'],
    [71, 'soixante et onze francs CFA'],
    [77, 'soixante-dix-sept francs CFA'],
    [80, 'quatre-vingts francs CFA'],
    [81, 'quatre-vingt-un francs CFA'],
    [91, 'quatre-vingt-onze francs CFA'],
    [99, 'quatre-vingt-dix-neuf francs CFA'],
    [100, 'cent francs CFA'],
    [101, 'cent un francs CFA'],
    [180, 'cent quatre-vingts francs CFA'],
    [200, 'deux cents francs CFA'],
    [201, 'deux cent un francs CFA'],
    [1_000, 'mille francs CFA'],
    [1_080, 'mille quatre-vingts francs CFA'],
    [2_000, 'deux mille francs CFA'],
    [21_000, 'vingt et un mille francs CFA'],
    [50_000, 'cinquante mille francs CFA'],
    [80_000, 'quatre-vingt mille francs CFA'],
    [100_000, 'cent mille francs CFA'],
    [200_000, 'deux cent mille francs CFA'],
    [280_080, 'deux cent quatre-vingt mille quatre-vingts francs CFA'],
    [1_000_000, 'un million de francs CFA'],
    [1_200_000, 'un million deux cent mille francs CFA'],
    [2_000_000, 'deux millions de francs CFA'],
    [80_000_000, 'quatre-vingts millions de francs CFA'],
    [200_000_200, 'deux cents millions deux cents francs CFA'],
    [1_000_000_000, 'un milliard de francs CFA'],
    [3_001_000_001, 'trois milliards un million un francs CFA'],
    [200_000_000_000_000, 'deux cent mille milliards de francs CFA'],
  ])('%d → %s', (n, attendu) => {
    expect(montantEnLettres(n)).toBe(attendu);
  });

  it('rounds as the amount format does; refuses what is not a finite amount in bounds', () => {
    expect(montantEnLettres(49_999.5)).toBe('cinquante mille francs CFA');
    expect(montantEnLettres(-21)).toBe('moins vingt et un francs CFA');
    expect(montantEnLettres(Number.NaN)).toBeNull();
    expect(montantEnLettres(Infinity)).toBeNull();
    expect(montantEnLettres(1e15)).toBeNull();
    expect(montantEnLettres(12, { singulier: 'franc congolais', pluriel: 'francs congolais' })).toBe(
      'douze francs congolais',
    );
  });
});

import { describe, expect, it } from 'vitest';
import { anneesCalendrier, dateChoisie, decalerDecennie, grilleMois, jourActif, moisAOuvrir } from './calendrier';

describe('calendar of the date entry', () => {
  it('opens on the value\u2019s month, or today\u2019s when the value is not a valid date', () => {
    const aujourdhui = new Date(2026, 10, 28);
    expect(moisAOuvrir('05/02/2031', aujourdhui)).toEqual({ annee: 2031, mois: 2 });
    expect(moisAOuvrir('31/02/2031', aujourdhui)).toEqual({ annee: 2026, mois: 11 });
    expect(moisAOuvrir('', aujourdhui)).toEqual({ annee: 2026, mois: 11 });
  });

  it.each([
    [{ annee: 2026, mois: 11 }, 6, 30], // 1 November 2026 is a Sunday
    [{ annee: 2026, mois: 6 }, 0, 30], // a Monday
    [{ annee: 2028, mois: 2 }, 1, 29], // a Tuesday, leap year
  ])('lays out %o with %d blanks then %d days', (mois, blancs, jours) => {
    const grille = grilleMois(mois);
    expect(grille.slice(0, blancs).every((c) => c === null)).toBe(true);
    expect(grille.slice(blancs)).toEqual(Array.from({ length: jours }, (_, i) => i + 1));
  });

  it('keeps decade jumps and the year list within 1920–2050', () => {
    expect([decalerDecennie(1925, -1), decalerDecennie(1990, -1), decalerDecennie(2045, 1)]).toEqual([
      1920, 1980, 2050,
    ]);
    const annees = anneesCalendrier();
    expect([annees.length, annees[0], annees.at(-1)]).toEqual([131, 1920, 2050]);
  });

  it('gives the chosen day as JJ/MM/AAAA and marks the value\u2019s day in its month only', () => {
    expect(dateChoisie(5, { annee: 2027, mois: 3 })).toBe('05/03/2027');
    expect(jourActif('05/03/2027', { annee: 2027, mois: 3 })).toBe(5);
    expect(jourActif('05/03/2027', { annee: 2028, mois: 3 })).toBeNull();
  });
});

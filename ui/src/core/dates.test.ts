import { describe, expect, it } from 'vitest';
import {
  dateDuJour,
  isoVersAffichage,
  masquerDateSaisie,
  normaliserDate,
  segmentDate,
  verifierDate,
  verifierDateSaisie,
} from './dates';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const JOUR = 'Le jour doit être compris entre 01 et 31.';

describe('verifierDate', () => {
  it.each([
    ['29/02/2028', '2028-02-29'],
    ['  20/11/2026 ', '2026-11-20'],
    ['31/12/2100', '2100-12-31'],
    ['01/01/1900', '1900-01-01'],
    ['29/02/2000', '2000-02-29'],
  ])('accepts %j as %s', (texte, iso) => {
    expect(verifierDate(texte)).toEqual({ valide: true, iso });
  });

  it.each([
    ['29/02/2027', "La date 29/02/2027 n'existe pas dans le calendrier."],
    ['29/02/1900', "La date 29/02/1900 n'existe pas dans le calendrier."],
    ['31/04/2026', "La date 31/04/2026 n'existe pas dans le calendrier."],
    [' 00/05/2026', "La date 00/05/2026 n'existe pas dans le calendrier."],
    ['32/01/2026', "La date 32/01/2026 n'existe pas dans le calendrier."],
    ['20-11-2026', FORMAT],
    ['2/11/2026', FORMAT],
    ['', FORMAT],
    ['20/11/2026x', FORMAT],
    ['15/13/2026', MOIS],
    ['15/00/2026', MOIS],
    ['01/01/1899', ANNEE],
    ['01/01/2101', ANNEE],
  ])('refuses %j', (texte, message) => {
    expect(verifierDate(texte)).toEqual({ valide: false, message });
  });
});

describe('typing a date', () => {
  it.each([
    ['2026-11-20', '20/11/2026'],
    [' 2026-11-20T10:00:00Z', '20/11/2026'],
    ['3', '3'],
    ['32', '32'],
    ['2011', '20/11'],
    ['20112', '20/11/2'],
    ['20112026', '20/11/2026'],
    ['2011202699', '20/11/2026'],
    ['20.11.2026', '20/11/2026'],
    ['ab', ''],
  ])('masks %j as %j', (saisi, masque) => {
    expect(masquerDateSaisie(saisi)).toBe(masque);
  });

  it.each([
    ['', true, { valide: false, message: 'La date est obligatoire (format JJ/MM/AAAA).' }],
    ['  ', false, { valide: true }],
    ['3', true, { valide: true }],
    ['32', true, { valide: false, message: JOUR }],
    ['00', true, { valide: false, message: JOUR }],
    ['15/13', true, { valide: false, message: MOIS }],
    ['15/1', true, { valide: true }],
    ['29/02/2027', true, { valide: false, message: "La date 29/02/2027 n'existe pas dans le calendrier." }],
    ['00/05/2026', true, { valide: false, message: JOUR }],
    ['20/11/2026', true, { valide: true }],
  ])('checks %j (required %s) while typing', (texte, obligatoire, attendu) => {
    expect(verifierDateSaisie(texte, obligatoire)).toEqual(attendu);
  });

  it.each([
    [0, 0, 2],
    [2, 0, 2],
    [3, 3, 5],
    [5, 3, 5],
    [6, 6, 10],
    [10, 6, 10],
  ])('caret %d selects %d–%d', (position, debut, fin) => {
    expect(segmentDate(position)).toEqual({ debut, fin });
  });
});

describe('display forms', () => {
  it('turns ISO into JJ/MM/AAAA and leaves other texts alone', () => {
    expect(isoVersAffichage('2026-11-28T09:14:05.123Z')).toBe('28/11/2026');
    expect(isoVersAffichage('28/11/2026')).toBe('28/11/2026');
    expect(isoVersAffichage('2026-1-28')).toBe('2026-1-28');
  });

  it('gives the local date with two-digit day and month', () => {
    expect(dateDuJour(new Date(2027, 0, 5, 23, 59))).toBe('05/01/2027');
  });
});

describe('normaliserDate: dates as spreadsheets write them back', () => {
  it.each([
    ['JJ/MM/AA is read in 20AA', '01/12/26', '01/12/2026'],
    ['J/M/AA', '5/7/27', '05/07/2027'],
    ['J/M/AAAA', '1/2/2027', '01/02/2027'],
    ['JJ/MM/AAAA unchanged', '29/02/2028', '29/02/2028'],
    ['AAAA-MM-JJ', '2027-02-01', '01/02/2027'],
    ['AAAA-M-J', '2027-2-1', '01/02/2027'],
    ['AAAA-MM-JJ with a time', '2027-02-01 13:45:00', '01/02/2027'],
    ['ISO with a T and fraction', '2027-02-01T13:45:00.5', '01/02/2027'],
    ['blanks around', '  1/2/27 ', '01/02/2027'],
    // Left for the usual check, which refuses them with its own message.
    ['three-digit year left alone', '01/02/027', '01/02/027'],
    ['dotted form left alone', '01.12.2026', '01.12.2026'],
    ['a time zone is not guessed at', '2027-02-01T10:00:00Z', '2027-02-01T10:00:00Z'],
    ['text after the date left alone', '01/12/26 matin', '01/12/26 matin'],
    ['empty stays empty', ' ', ''],
  ])('%s', (_cas, texte, attendu) => {
    expect(normaliserDate(texte)).toBe(attendu);
  });

  it('does not make an impossible date valid', () => {
    expect(verifierDate(normaliserDate('31/4/27'))).toEqual({
      valide: false,
      message: "La date 31/04/2027 n'existe pas dans le calendrier.",
    });
  });
});

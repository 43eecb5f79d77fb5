import { describe, expect, it } from 'vitest';
import { afficherNombreSaisi, formaterMontant, lireNombreSaisi } from './nombres';

describe('lireNombreSaisi', () => {
  it.each([
    ['25 000 F', 25000],
    ['25\u00a0000', 25000],
    ['25\u202f000', 25000],
    ['1500,75', 150075],
    ['1.5', 15],
    ['-12', -12],
    ['', ''],
    ['-', ''],
    ['abc', ''],
    ['.', ''],
    ['-,', ''],
    ['5-', ''],
    ['--5', ''],
  ])('reads %j as %j', (texte, attendu) => {
    expect(lireNombreSaisi(texte)).toBe(attendu);
  });
});

describe('afficherNombreSaisi', () => {
  it.each([
    [150000, false, '150 000'],
    [150000, true, '150000'],
    ['', false, ''],
    [undefined, false, ''],
    [-1234567.9, false, '-1 234 567'],
    [999, false, '999'],
    ['12,5', false, '12'],
    ['abc', false, 'abc'],
  ])('shows %j (focused %s) as %j', (valeur, focalise, attendu) => {
    expect(afficherNombreSaisi(valeur, focalise)).toBe(attendu);
  });
});

describe('formaterMontant', () => {
  it.each([
    [185000, undefined, '185 000 FCFA'],
    [-71500, undefined, '-71 500 FCFA'],
    [0, undefined, '0 FCFA'],
    [1234567.5, undefined, '1 234 568 FCFA'],
    [2.5, undefined, '3 FCFA'],
    [-2.5, undefined, '-2 FCFA'],
    [-0.4, undefined, '0 FCFA'],
    ['pas un nombre', undefined, '0 FCFA'],
    [Infinity, undefined, '0 FCFA'],
    ['4500', 'EUR', '4 500 EUR'],
  ])('formats %j (%s) as %j', (valeur, devise, attendu) => {
    expect(formaterMontant(valeur, devise)).toBe(attendu);
  });
});

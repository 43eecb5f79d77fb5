import { describe, expect, it } from 'vitest';
import type { Fiche } from '../core';
import { texteCompte } from './textes';

const fiche = (est_exemple: boolean) => ({ id: 'x', est_exemple }) as Fiche;

describe('texte du compte', () => {
  it.each([
    ['aucun', [], false, '0 élément'],
    ['un seul', [fiche(false)], false, '1 élément'],
    ['exemples seuls', [fiche(true), fiche(true), fiche(true), fiche(true)], false, '4 éléments (exemples)'],
    ['mélange', [fiche(true), fiche(false)], false, '2 éléments'],
    ['lecteur', [fiche(false), fiche(false)], true, '2 éléments · Lecture seule'],
  ])('%s', (_nom, fiches, lecture, attendu) => {
    expect(texteCompte(fiches, lecture)).toBe(attendu);
  });
});

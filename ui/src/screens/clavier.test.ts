import { describe, expect, it } from 'vitest';
import { clavierOuvert, estChampSaisie } from './clavier';

const el = (tagName: string, type?: string) => ({ tagName, type }) as unknown as Element;

describe('on-screen keyboard guess', () => {
  it.each([
    [el('INPUT', 'text'), true],
    [el('INPUT', ''), true],
    [el('INPUT', 'search'), true],
    [el('TEXTAREA'), true],
    [el('SELECT'), true],
    [el('INPUT', 'checkbox'), false],
    [el('INPUT', 'range'), false],
    [el('INPUT', 'file'), false],
    [el('BUTTON'), false],
    [null, false],
  ])('%o is a text-entry control: %s', (e, attendu) => expect(estChampSaisie(e)).toBe(attendu));

  it.each([
    ['phone, viewport shrunk below 78 %', 390, 844, 650, false, true],
    ['phone, viewport at 80 %', 390, 844, 676, false, false],
    ['phone, text box focused', 390, 844, 844, true, true],
    ['tablet never', 640, 844, 300, true, false],
  ])('%s', (_, l, h, visible, champ, attendu) => expect(clavierOuvert(l, h, visible, champ)).toBe(attendu));
});

// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ChampSecret, type PropsChampSecret } from './ChampSecret';
import { nettoyerPin } from './champPin';

const hote = document.createElement('div');
document.body.appendChild(hote);
afterEach(() => render(null, hote));

/** Types `texte` as the box's whole value with the caret at `curseur`, as an input event does. */
function taper(champ: HTMLInputElement, texte: string, curseur = texte.length) {
  champ.value = texte;
  champ.setSelectionRange(curseur, curseur);
  champ.dispatchEvent(new Event('input', { bubbles: true }));
}

describe('PIN entry', () => {
  it.each([
    ['12a3 4-5', '12345'],
    ['٣12345', '12345'],
    ['1234567890', '123456'],
    ['abc', ''],
  ])('%j keeps %j', (saisie, attendu) => expect(nettoyerPin(saisie)).toBe(attendu));
});

describe('secret box', () => {
  it.each([
    ['pin', 'password', 'numeric', '123456'],
    ['code', 'text', 'numeric', '123456'],
    ['phrase', 'password', null, '12 3a456789'],
  ] as const)('%s: a %s box, keyboard %s, keeps %j of "12 3a456789"', (genre, type, clavier, garde) => {
    let recu = '';
    render(<ChampSecret testid="c" genre={genre} valeur="" changer={(v) => (recu = v)} />, hote);
    const champ = hote.querySelector('input')!;
    expect([champ.type, champ.getAttribute('inputmode')]).toEqual([type, clavier]);
    taper(champ, '12 3a456789');
    expect(recu).toBe(garde);
  });

  it('keeps the caret after the digits before it when a letter is typed mid-PIN', () => {
    const props: PropsChampSecret = { testid: 'c', genre: 'pin', valeur: '', changer: () => undefined };
    render(<ChampSecret {...props} />, hote);
    const champ = hote.querySelector('input')!;
    taper(champ, '12x34', 3);
    expect([champ.value, champ.selectionStart]).toEqual(['1234', 2]);
  });
});

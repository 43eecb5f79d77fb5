// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { Orientation } from './orientation';
import { SelecteurOrientation } from './SelecteurOrientation';

let hote: HTMLElement;
afterEach(() => {
  render(null, hote);
  hote.remove();
});

function monter(props: Parameters<typeof SelecteurOrientation>[0]) {
  hote = document.createElement('div');
  document.body.appendChild(hote);
  act(() => render(<SelecteurOrientation {...props} />, hote));
  const par = (id: string) => hote.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  return { par };
}

describe('orientation selector', () => {
  it('full form: ids from the prefix, current choice checked, recommendation named, click reports', () => {
    const choix: Orientation[] = [];
    const { par } = monter({
      valeur: 'portrait',
      onChoix: (o) => choix.push(o),
      type: 'liste',
      prefixe: 'param-orientation-liste',
    });
    const groupe = par('param-orientation-liste-selecteur');
    expect(groupe?.getAttribute('role')).toBe('radiogroup');
    expect(groupe?.getAttribute('aria-label')).toBe('Orientation du document A4 (impression et PDF)');
    expect(groupe?.textContent).toBe('Orientation :PortraitPaysage(Recommandé : Paysage)');
    expect(par('param-orientation-liste-portrait')?.getAttribute('aria-checked')).toBe('true');
    expect(par('param-orientation-liste-landscape')?.getAttribute('aria-checked')).toBe('false');
    act(() => par('param-orientation-liste-landscape')?.click());
    expect(choix).toEqual(['landscape']);
  });

  it('compact form: default prefix, no recommendation, arrow key switches', () => {
    const choix: Orientation[] = [];
    const { par } = monter({ valeur: 'landscape', onChoix: (o) => choix.push(o), type: 'fiche', compact: true });
    expect(par('orientation-selecteur')?.textContent).toBe('Orientation :PortraitPaysage');
    act(() => {
      par('orientation-landscape')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
    });
    expect(choix).toEqual(['portrait']);
  });
});

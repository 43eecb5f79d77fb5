// @vitest-environment jsdom
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { Dialogue } from './Dialogue';

const hote = document.createElement('div');
document.body.appendChild(hote);
afterEach(() => render(null, hote));

const dessin = () => Promise.resolve().then(() => undefined);
const echap = () =>
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
const ouverts = () => [...hote.querySelectorAll('[role="dialog"]')].map((d) => d.getAttribute('data-testid'));

// A dialog that opens a second one over itself, as the backup dialog may sit under a conflict.
function DeuxNiveaux() {
  const [bas, setBas] = useState(true);
  const [haut, setHaut] = useState(true);
  return (
    <>
      {bas && (
        <Dialogue testid="bas" nom="Bas" fermer={() => setBas(false)}>
          <button type="button">Bas</button>
        </Dialogue>
      )}
      {haut && (
        <Dialogue testid="haut" nom="Haut" fermer={() => setHaut(false)}>
          <button type="button">Haut</button>
        </Dialogue>
      )}
    </>
  );
}

describe('dialog shell', () => {
  it('Escape closes the top dialog only, then the one under it', async () => {
    render(<DeuxNiveaux />, hote);
    expect(ouverts()).toEqual(['bas', 'haut']);
    echap();
    await dessin();
    expect(ouverts()).toEqual(['bas']);
    echap();
    await dessin();
    expect(ouverts()).toEqual([]);
  });

  it('moves the focus to its first button, to the target it names, or leaves it', () => {
    const dehors = document.createElement('button');
    document.body.appendChild(dehors);
    try {
      const cas = [
        { props: {}, attendu: 'premier' },
        {
          props: { focus: (b: HTMLDivElement) => b.querySelector<HTMLElement>('[data-testid="second"]') },
          attendu: 'second',
        },
        { props: { focus: false as const }, attendu: 'dehors' },
      ];
      for (const { props, attendu } of cas) {
        dehors.focus();
        render(
          <Dialogue testid="d" nom="D" {...props}>
            <button type="button" data-testid="premier" />
            <button type="button" data-testid="second" />
          </Dialogue>,
          hote,
        );
        expect(document.activeElement === dehors ? 'dehors' : document.activeElement?.getAttribute('data-testid')).toBe(
          attendu,
        );
        render(null, hote);
      }
    } finally {
      dehors.remove();
    }
  });

  it('is modal behind a veil, or a popover with neither', () => {
    const boite = (voile?: null) => {
      render(
        <Dialogue testid="d" nom="Choix" voile={voile}>
          <p>…</p>
        </Dialogue>,
        hote,
      );
      return hote.querySelector('[role="dialog"]')!;
    };
    const modal = boite();
    expect([
      modal.getAttribute('aria-modal'),
      modal.getAttribute('aria-label'),
      modal.parentElement?.className,
    ]).toEqual(['true', 'Choix', 'korvel-voile-dialogue non-imprimable']);
    const bulle = boite(null);
    expect([bulle.hasAttribute('aria-modal'), bulle.parentElement]).toEqual([false, hote]);
  });

  it('closes on a press on its veil when told to, not on a press inside the box', async () => {
    let fermetures = 0;
    render(
      <Dialogue testid="d" nom="D" voile={{ classe: 'v', fermerAu: 'clic' }} fermer={() => fermetures++}>
        <button type="button">Dedans</button>
      </Dialogue>,
      hote,
    );
    hote.querySelector('button')!.click();
    expect(fermetures).toBe(0);
    hote.querySelector<HTMLElement>('.v')!.click();
    expect(fermetures).toBe(1);
  });
});

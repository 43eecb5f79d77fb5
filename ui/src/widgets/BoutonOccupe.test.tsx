// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { BoutonOccupe } from './BoutonOccupe';

const hote = document.createElement('div');
document.body.appendChild(hote);
afterEach(() => render(null, hote));

describe('busy button', () => {
  it.each([
    [false, undefined, false, 'Vérifier', 1],
    [true, undefined, false, 'Vérifier', 0],
    [true, 'Vérification…', false, 'Vérification…', 0],
    [false, undefined, true, 'Vérifier', 0],
  ])(
    'busy %s, busy text %j, off %s: shows %j and runs %i time(s) on a press',
    (occupe, texteOccupe, inactif, texte, appels) => {
      let n = 0;
      render(
        <BoutonOccupe
          testid="b"
          classe="c"
          occupe={occupe}
          texteOccupe={texteOccupe}
          inactif={inactif}
          onClick={() => n++}
        >
          Vérifier
        </BoutonOccupe>,
        hote,
      );
      const b = hote.querySelector('button')!;
      b.click();
      expect([b.textContent, b.getAttribute('aria-busy'), n]).toEqual([texte, String(occupe), appels]);
    },
  );

  it('submits its form when it has no action of its own', () => {
    let envois = 0;
    render(
      <form onSubmit={(e) => (e.preventDefault(), envois++)}>
        <BoutonOccupe testid="b" classe="c" occupe={false}>
          Envoyer
        </BoutonOccupe>
      </form>,
      hote,
    );
    hote.querySelector('button')!.click();
    expect(envois).toBe(1);
  });
});

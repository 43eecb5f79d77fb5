// @vitest-environment jsdom
// A key pressed as soon as a dialog or popover shows: no frame is let through between the
// opening and the key (no act(), no timer), as a quick user or a test driver would press it.
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { DialogueTitre } from '../training/DialogueTitre';
import { SaisieDate } from './module/SaisieDate';
import { type Cadre, ContexteCadre } from './contexte';
import { useState } from 'preact/hooks';

const hote = document.createElement('div');
document.body.appendChild(hote);
afterEach(() => render(null, hote));

/** Preact draws a state change in a microtask: this lets that drawing happen, and nothing after it. */
const dessin = () => Promise.resolve().then(() => undefined);

const echap = (cible: EventTarget) =>
  cible.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));

const cadre = { intercepterRetour: () => () => undefined } as unknown as Cadre;

function Titre() {
  const [ouvert, setOuvert] = useState(false);
  return (
    <>
      <button type="button" data-testid="ouvrir" onClick={() => setOuvert(true)}>
        Voir
      </button>
      {ouvert && (
        <DialogueTitre
          titre={{
            typeTitre: 'certificat',
            apprenant: 'Awa',
            moduleNom: 'Budget',
            note: 17,
            dateReussite: '02/01/2027',
            dateDelivrance: '02/01/2027',
            reference: 'CERT-1',
          }}
          fermer={() => setOuvert(false)}
        />
      )}
    </>
  );
}

const cas = [
  {
    nom: 'the date calendar',
    dessiner: () => (
      <ContexteCadre.Provider value={cadre}>
        <SaisieDate cle="d" libelle="Date" valeur="" obligatoire={false} changer={() => undefined} />
      </ContexteCadre.Provider>
    ),
    bouton: '[data-testid="calendrier-d"]',
    ouvert: '[data-testid="calendrier-popover-d"]',
  },
  {
    nom: 'the title dialog',
    dessiner: () => <Titre />,
    bouton: '[data-testid="ouvrir"]',
    ouvert: '[data-testid="dialogue-titre"]',
  },
];

describe('dialog keys from the first frame', () => {
  it.each(cas)('Escape pressed right after opening closes $nom', async ({ dessiner, bouton, ouvert }) => {
    render(dessiner(), hote);
    const b = hote.querySelector<HTMLButtonElement>(bouton)!;
    b.focus();
    b.click();
    await dessin();
    expect(hote.querySelector(ouvert)).not.toBeNull();
    // Where the key lands: the focused element, as a real key press does.
    echap(document.activeElement ?? document.body);
    await dessin();
    expect(hote.querySelector(ouvert)).toBeNull();
  });
});

// @vitest-environment jsdom
// A key pressed as soon as a dialog or popover shows: no frame is let through between the
// opening and the key (no act(), no timer), as a quick user or a test driver would press it.
import { render } from 'preact';
import type { Fiche } from '../core';
import { afterEach, describe, expect, it } from 'vitest';
import { BoutonsSauvegarde } from '../exchange/DialogueSauvegarde';
import { DialogueConflit } from '../exchange/DialogueConflit';
import { FileConflits } from '../exchange/conflits';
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

const fiche = (version: number): Fiche => ({
  id: 'a',
  op_uuid: `o${version}`,
  version_enregistrement: version,
  cree_le: '2027-01-01T00:00:00.000Z',
  modifie_le: '2027-01-01T00:00:00.000Z',
  est_exemple: false,
});

// Already queued when drawn: the dialog shows on its first render.
function Conflit() {
  const file = new FileConflits();
  file.ajouter([
    {
      id: 'a',
      table: 'budget_depenses_perso',
      local: fiche(2),
      distant: fiche(3),
      source: 'wifi',
    },
  ]);
  return (
    <DialogueConflit
      file={file}
      magasin={null}
      utilisateur="awa"
      rafraichirCompteurs={async () => undefined}
      intercepterRetour={() => () => undefined}
    />
  );
}

const sauvegarde = () => (
  <BoutonsSauvegarde
    preparer={async () => ({ nomFichier: 'x.json', octets: new Uint8Array() })}
    ouvrir={async () => {
      throw new Error('non');
    }}
    restaurer={async () => {
      throw new Error('non');
    }}
    signaler={() => undefined}
    intercepterRetour={() => () => undefined}
  />
);

// The focus left the box (a press on the veil, a click on the text): the top dialog still
// takes Escape, and the screens behind it never see that key.
const modaux = [
  {
    nom: 'the title dialog',
    dessiner: () => <Titre />,
    bouton: '[data-testid="ouvrir"]',
    ouvert: '[data-testid="dialogue-titre"]',
  },
  {
    nom: 'the conflict dialog',
    dessiner: () => <Conflit />,
    bouton: null,
    ouvert: '[data-testid="modal-conflits-sync"]',
  },
  {
    nom: 'the backup dialog',
    dessiner: sauvegarde,
    bouton: '[data-testid="btn-exporter-sauvegarde"]',
    ouvert: '[data-testid="modal-sauvegarde"]',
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

  it.each(modaux)(
    'Escape closes $nom with the focus outside it, and goes no further',
    async ({ dessiner, bouton, ouvert }) => {
      let derriere = 0;
      const ecouter = (e: KeyboardEvent) => void (e.key === 'Escape' && derriere++);
      window.addEventListener('keydown', ecouter);
      try {
        render(dessiner(), hote);
        if (bouton) hote.querySelector<HTMLButtonElement>(bouton)!.click();
        await dessin();
        expect(hote.querySelector(ouvert)).not.toBeNull();
        (document.activeElement as HTMLElement | null)?.blur();
        expect(hote.querySelector(ouvert)!.contains(document.activeElement)).toBe(false);
        echap(document.body);
        await dessin();
        expect(hote.querySelector(ouvert)).toBeNull();
        expect(derriere).toBe(0);
      } finally {
        window.removeEventListener('keydown', ecouter);
      }
    },
  );
});

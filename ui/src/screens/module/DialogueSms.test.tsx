// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { DialogueSms } from './DialogueSms';

const hote = document.createElement('div');
document.body.appendChild(hote);
afterEach(() => render(null, hote));

const dessin = () => new Promise((ok) => setTimeout(ok, 0));
const el = <T extends HTMLElement>(testid: string) => {
  const e = hote.querySelector<T>(`[data-testid="${testid}"]`);
  if (!e) throw new Error(`missing ${testid}`);
  return e;
};

const MESSAGES = [
  'Wave: Vous avez reçu 2 000F de Cheikh Ndiaye le 19/05/2027. ID: T_1QA2WS3ED4',
  'Orange Money: Profitez de 0 frais sur vos transferts !',
].join('\n\n');

async function ouvrir(ajouter: Parameters<typeof DialogueSms>[0]['ajouter'], fermer = () => undefined) {
  render(<DialogueSms devise="FCFA" fermer={fermer} ajouter={ajouter} />, hote);
  await dessin();
  const zone = el<HTMLTextAreaElement>('sms-texte');
  zone.value = MESSAGES;
  zone.dispatchEvent(new Event('input', { bubbles: true }));
  await dessin();
  el('btn-analyser-sms').click();
  await dessin();
}

describe('DialogueSms', () => {
  it('sends one batch for two presses made before the button shows as busy', async () => {
    let appels = 0;
    let finir = () => undefined as void;
    let fermetures = 0;
    await ouvrir(
      (lecture) => {
        appels++;
        expect(lecture.operations.map((o) => o.transaction)).toEqual(['T_1QA2WS3ED4']);
        expect(lecture.nonReconnus).toHaveLength(1);
        return new Promise<void>((ok) => (finir = ok));
      },
      () => void fermetures++,
    );
    const bouton = el<HTMLButtonElement>('btn-importer-sms');
    bouton.click();
    bouton.click();
    await dessin();
    expect(appels).toBe(1);
    finir();
    await dessin();
    expect(fermetures).toBe(1);
  });

  it('stays open with the reason when the batch is refused, and may be sent again', async () => {
    let appels = 0;
    let fermetures = 0;
    await ouvrir(
      async (_lecture, refuser) => {
        appels++;
        refuser('Ajout non appliqué : quota dépassé');
      },
      () => void fermetures++,
    );
    el('btn-importer-sms').click();
    await dessin();
    expect(el('erreur-sms').textContent).toBe('Ajout non appliqué : quota dépassé');
    expect(fermetures).toBe(0);
    el('btn-importer-sms').click();
    await dessin();
    expect(appels).toBe(2);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { enregistrerFichier, nomDossierApplication } from './enregistrerFichier';
import { lienWhatsApp, MESSAGE_WHATSAPP_OUVERT, ouvrirWhatsApp } from './ouvrirWhatsApp';

// The host's script message handler, as the desktop window injects it.
function installerPont(
  repondre: (message: { commande: string; arguments: Record<string, unknown> }) => Promise<unknown>,
) {
  const messages: { commande: string; arguments: Record<string, unknown> }[] = [];
  const ouvertures: unknown[][] = [];
  vi.stubGlobal('window', {
    webkit: {
      messageHandlers: {
        invoke: {
          postMessage: (texte: string) => {
            const message = JSON.parse(texte);
            messages.push(message);
            return repondre(message);
          },
        },
      },
    },
    open: (...args: unknown[]) => ouvertures.push(args),
  });
  return { messages, ouvertures };
}

afterEach(() => vi.unstubAllGlobals());

describe('nom du dossier de sortie', () => {
  it.each([
    ['KORVEL Pécule Pro', 'KORVEL Pecule Pro'],
    ['  Épargne & Crédit — 2026 ', 'Epargne  Credit  2026'],
    ['***', 'KORVEL'],
    ['', 'KORVEL'],
  ])('%s → %s', (nom, attendu) => expect(nomDossierApplication(nom)).toBe(attendu));
});

describe('enregistrement par le pont natif', () => {
  it('passe les arguments attendus et rapporte le chemin', async () => {
    const { messages } = installerPont(async () => '/home/a/Documents/KORVEL Pecule Pro/releve.pdf');
    const r = await enregistrerFichier('releve.pdf', 'application/pdf', 'JVBERg==', true);
    expect(messages).toEqual([
      {
        commande: 'enregistrer_fichier_local',
        arguments: {
          dossierApp: 'KORVEL Pecule Pro',
          nomFichier: 'releve.pdf',
          contenuBase64: 'JVBERg==',
          ouvrirApres: true,
        },
      },
    ]);
    expect(r).toEqual({
      ok: true,
      chemin: '/home/a/Documents/KORVEL Pecule Pro/releve.pdf',
      message: 'Fichier enregistré dans : /home/a/Documents/KORVEL Pecule Pro/releve.pdf',
    });
  });

  it("rapporte l'erreur native sans lever", async () => {
    installerPont(async () => {
      throw new Error('Caractère base64 invalide');
    });
    expect(await enregistrerFichier('a.pdf', 'application/pdf', '**')).toEqual({
      ok: false,
      message: "Échec d'enregistrement Windows : Caractère base64 invalide",
    });
  });
});

describe('lien WhatsApp', () => {
  it.each([
    ['+242 06 123 45 67', 'https://wa.me/242061234567?text='],
    ['(sans numéro)', 'https://wa.me/2250700000000?text='],
    [undefined, 'https://wa.me/2250700000000?text='],
  ])('destinataire %s', (destinataire, debut) => {
    expect(lienWhatsApp('x', destinataire).startsWith(debut)).toBe(true);
  });

  it("n'échappe que ce qui doit l'être", () => {
    expect(lienWhatsApp("*Épargne* (tontine) - 25 000 FCFA_!~.'\n&=?", '1')).toBe(
      "https://wa.me/1?text=*%C3%89pargne*%20(tontine)%20-%2025%20000%20FCFA_!~.'%0A%26%3D%3F",
    );
  });

  it("retombe sur l'ouverture de la vue quand l'hôte refuse", async () => {
    const { ouvertures } = installerPont(async () => {
      throw new Error('Ouverture refusée');
    });
    const r = await ouvrirWhatsApp('Bonjour', '06');
    expect(r).toEqual({ ok: true, url: 'https://wa.me/06?text=Bonjour', message: MESSAGE_WHATSAPP_OUVERT });
    expect(ouvertures).toEqual([['https://wa.me/06?text=Bonjour', '_blank', 'noopener,noreferrer']]);
  });

  it("ne double pas l'ouverture quand l'hôte l'a faite", async () => {
    const { messages, ouvertures } = installerPont(async () => null);
    await ouvrirWhatsApp('Bonjour');
    expect(messages).toEqual([
      { commande: 'ouvrir_url_externe', arguments: { url: 'https://wa.me/2250700000000?text=Bonjour' } },
    ]);
    expect(ouvertures).toEqual([]);
  });
});

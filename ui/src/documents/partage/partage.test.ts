import { afterEach, describe, expect, it, vi } from 'vitest';
import { enregistrerFichier, nomDossierApplication } from './enregistrerFichier';
import { numeroWhatsApp } from './numeroWhatsApp';
import { lienWhatsApp, MESSAGE_WHATSAPP_OUVERT, ouvrirWhatsApp } from './ouvrirWhatsApp';

// The host's bridge object, as the desktop window gives it to the top page.
function installerPont(
  repondre: (message: { commande: string; arguments: Record<string, unknown> }) => Promise<unknown>,
) {
  const messages: { commande: string; arguments: Record<string, unknown> }[] = [];
  const ouvertures: unknown[][] = [];
  vi.stubGlobal('window', {
    korvelPont: {
      postMessage: (texte: string) => {
        const message = JSON.parse(texte);
        messages.push(message);
        return repondre(message);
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

describe('numéro du destinataire', () => {
  it.each([
    ['06 123 45 67', 'CG', '242061234567'],
    ['+242 06 123 45 67', 'CM', '242061234567'],
    ['00242 06-123-45-67', 'CG', '242061234567'],
    ['(+225) 07 00 00 00 00', 'CG', '2250700000000'],
    ['6 77 12 34 56', 'CM', '237677123456'],
    ['081 234 5678', 'CD', '243812345678'],
    ['07 11 22 33', 'XX', '24207112233'],
    ['+242 ', 'CG', ''],
    ['+242', 'SN', ''],
    ['242', 'CG', ''],
    ['00221 ', 'CG', ''],
    ['  ', 'CG', ''],
    [undefined, 'CG', ''],
  ])('%s (%s) → %s', (saisi, pays, attendu) => expect(numeroWhatsApp(saisi, pays)).toBe(attendu));
});

describe('lien WhatsApp', () => {
  it('sans destinataire, WhatsApp laisse choisir le contact', () => {
    expect(lienWhatsApp('x')).toBe('https://wa.me/?text=x');
    expect(lienWhatsApp('x', '')).toBe('https://wa.me/?text=x');
    expect(lienWhatsApp('x', '242061234567')).toBe('https://wa.me/242061234567?text=x');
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
    const r = await ouvrirWhatsApp('Bonjour', '06 123 45 67', 'CG');
    const url = 'https://wa.me/242061234567?text=Bonjour';
    expect(r).toEqual({ ok: true, url, message: MESSAGE_WHATSAPP_OUVERT });
    expect(ouvertures).toEqual([[url, '_blank', 'noopener,noreferrer']]);
  });

  it("ne double pas l'ouverture quand l'hôte l'a faite", async () => {
    const { messages, ouvertures } = installerPont(async () => null);
    await ouvrirWhatsApp('Bonjour', '+242 ', 'CG');
    expect(messages).toEqual([{ commande: 'ouvrir_url_externe', arguments: { url: 'https://wa.me/?text=Bonjour' } }]);
    expect(ouvertures).toEqual([]);
  });
});

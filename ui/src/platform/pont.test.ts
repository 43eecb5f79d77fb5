import fs from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CHEMIN_DESCRIPTION, CHEMIN_MODULE, moduleCommandesNatives } from '../../outils/commandesNatives.mjs';
import paquet from '../../package.json';
import { PRODUIT } from './produit';
import { invoke } from './pont';

afterEach(() => vi.unstubAllGlobals());

describe('description partagée avec le programme natif', () => {
  it('le module des commandes natives suit leur description (npm run generer)', async () => {
    const attendu = await moduleCommandesNatives(fs.readFileSync(CHEMIN_DESCRIPTION, 'utf8'));
    expect(fs.readFileSync(CHEMIN_MODULE, 'utf8')).toBe(attendu);
  });

  it('la version du paquet est celle du produit', () => {
    expect(paquet.version).toBe(PRODUIT.version);
  });
});

describe('invoke', () => {
  it('envoie le nom et les arguments, un objet vide pour une commande qui n’en prend pas', async () => {
    const messages: unknown[] = [];
    vi.stubGlobal('window', {
      korvelPont: { postMessage: async (texte: string) => (messages.push(JSON.parse(texte)), null) },
    });
    expect(await invoke('arreter_serveur_wifi')).toBe('');
    await invoke('demarrer_serveur_wifi', { port: 47820, snapshotJson: '{}' });
    expect(messages).toEqual([
      { commande: 'arreter_serveur_wifi', arguments: {} },
      { commande: 'demarrer_serveur_wifi', arguments: { port: 47820, snapshotJson: '{}' } },
    ]);
  });

  // Never run: type-checking (npm run typecheck) fails if one of these calls compiles.
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  function appelsRefusesALaCompilation() {
    // @ts-expect-error unknown command
    void invoke('ouvrir_url_externes', { url: 'https://wa.me/1' });
    // @ts-expect-error misspelt argument key
    void invoke('ouvrir_url_externe', { lien: 'https://wa.me/1' });
    // @ts-expect-error port given as text
    void invoke('demarrer_serveur_wifi', { port: '47820', snapshotJson: '{}' });
    // @ts-expect-error missing argument
    void invoke('revoquer_session_wifi');
    // @ts-expect-error argument to a command that takes none
    void invoke('etat_serveur_wifi', { port: 1 });
  }
});

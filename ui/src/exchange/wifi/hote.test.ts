import { describe, expect, it } from 'vitest';
import { type EntreeJournal, TABLE_JOURNAL } from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { HoteWifi, MESSAGES_WIFI, type PontHote } from './hote';
import type { SessionWifi } from './statut';

const SESSION: SessionWifi = {
  // A session the server reloaded from its state file: the digest stands where the token was.
  token: 'a'.repeat(64),
  compte_id: 'c2',
  identifiant: 'ben',
  nom_complet: 'Ben Diallo',
  role: 'operateur',
  device_label: 'Téléphone de Ben',
  cree_le_ms: Date.UTC(2026, 11, 14, 9, 30),
  derniere_activite_ms: Date.UTC(2026, 11, 14, 9, 31),
  expire_le_ms: Date.UTC(2026, 11, 15, 9, 30),
  revoquee: false,
};

function pontEssai(etat: () => Promise<string>) {
  const appels: string[] = [];
  const statutActif = JSON.stringify({
    actif: true,
    ip: '192.168.1.20',
    port: 47821,
    url_base: 'http://192.168.1.20:47821',
    sessions: [SESSION],
    revision: 4,
  });
  const pont: PontHote = {
    disponible: () => true,
    etat,
    demarrer: async (port) => (appels.push(`demarrer ${port}`), statutActif),
    arreter: async () => void appels.push('arreter'),
    tirer: async () => (appels.push('tirer'), '{"mutations":[],"sessions":[],"revision":5,"accuse":{}}'),
    confirmer: async () => '{}',
    majSnapshot: async () => (appels.push('maj'), '{"ok":true}'),
    revoquer: async (t) => void appels.push(`revoquer ${t}`),
  };
  return { pont, appels, statutActif };
}

async function journal(h: { magasin: Awaited<ReturnType<typeof magasinEssai>> }) {
  return (await h.magasin.lireTout<EntreeJournal>(TABLE_JOURNAL)).map((e) => [
    e.utilisateur,
    e.action,
    e.cible,
    e.details,
  ]);
}

describe('owner host service', () => {
  it('a reloaded window finds the running server and resumes its cycle; a failing status shows the default', async () => {
    const magasin = await magasinEssai();
    const { pont, appels, statutActif } = pontEssai(async () => statutActif);
    const hote = new HoteWifi(pont, 5);
    await hote.reprendre({ magasin });
    expect(hote.adresseServeur()).toBe('http://192.168.1.20:47821');
    await expect.poll(() => appels.filter((a) => a === 'tirer').length).toBeGreaterThanOrEqual(2);
    // The cycle's pull refreshed the devices list.
    expect(hote.statut().sessions).toEqual([]);
    hote.arreterCycle();

    const enPanne = new HoteWifi(pontEssai(() => Promise.reject(new Error('pont fermé'))).pont, 5);
    await enPanne.reprendre({ magasin });
    expect(enPanne.statut()).toMatchObject({ actif: false, url_base: '', sessions: [] });
    expect(enPanne.adresseServeur()).toBeNull();
  });

  it('toggles with its journal entries, and names a revoked device without any token material', async () => {
    const magasin = await magasinEssai();
    const { pont, appels } = pontEssai(async () => '{"actif":false}');
    const hote = new HoteWifi(pont, 60_000);
    await hote.reprendre({ magasin });
    expect(await hote.basculer('maman')).toBe(MESSAGES_WIFI.actif('http://192.168.1.20:47821'));
    expect(hote.statut().sessions).toHaveLength(1);
    expect(await hote.revoquer(SESSION, 'maman')).toBe(
      'Appareil « ben (Téléphone de Ben) » déconnecté et révoqué immédiatement.',
    );
    expect(hote.statut().sessions).toEqual([]);
    expect(await hote.basculer(null)).toBe(MESSAGES_WIFI.arrete);
    expect(appels.filter((a) => !['tirer', 'maj'].includes(a))).toEqual([
      'demarrer 47820',
      `revoquer ${'a'.repeat(64)}`,
      'arreter',
    ]);
    const entrees = await journal({ magasin });
    expect(entrees.map((e) => e.slice(0, 3)).sort()).toEqual(
      [
        ['maman', 'DEMARRAGE_WIFI_LOCAL', 'http://192.168.1.20:47821'],
        ['maman', 'REVOCATION_APPAREIL_WIFI', 'ben (Téléphone de Ben)'],
        ['proprietaire', 'ARRET_WIFI_LOCAL', 'serveur_lan'],
      ].sort(),
    );
    const revocation = entrees.find((e) => e[1] === 'REVOCATION_APPAREIL_WIFI');
    expect(revocation?.[3]).toBe('session ouverte le 2026-12-14T09:30:00.000Z');
    expect(JSON.stringify(entrees)).not.toContain('aaaaaaaaaa');
  });

  it('without the native bridge the toggle explains itself and starts nothing', async () => {
    const { pont, appels } = pontEssai(async () => '{}');
    const hote = new HoteWifi({ ...pont, disponible: () => false });
    await hote.reprendre({ magasin: await magasinEssai() });
    expect(await hote.basculer('maman')).toBe(MESSAGES_WIFI.sansPont);
    expect(appels).toEqual([]);
  });
});

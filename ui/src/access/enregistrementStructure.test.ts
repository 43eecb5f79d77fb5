import { afterEach, describe, expect, it } from 'vitest';
import { TABLE_JOURNAL, TABLE_PARAMETRES, type Magasin, verifierJournal } from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import {
  MESSAGE_STRUCTURE_ENREGISTREE,
  adopterStructure,
  brancherDiffusionStructure,
  remplacerStructure,
} from './enregistrementStructure';
import { type Structure, structureParDefaut } from './structure';

function temoin() {
  const enMemoire: Structure[] = [];
  const diffusees: Structure[] = [];
  brancherDiffusionStructure((s) => void diffusees.push(s));
  return { enMemoire, diffusees, appliquer: (s: Structure) => void enMemoire.push(s) };
}

afterEach(() => brancherDiffusionStructure(null));

describe('remplacerStructure', () => {
  it('stores the row, journals MAJ_PARAMETRES, then updates memory and the network seam', async () => {
    const m = await magasinEssai();
    const t = temoin();
    const r = await remplacerStructure({
      magasin: m,
      utilisateur: 'Ana',
      structure: { nomOrganisme: 'Tontine des Palmiers', devise: 'XAF' },
      appliquer: t.appliquer,
    });
    expect(r).toMatchObject({ ok: true, message: MESSAGE_STRUCTURE_ENREGISTREE });
    // Missing fields take their defaults.
    const attendue = { ...structureParDefaut(), nomOrganisme: 'Tontine des Palmiers', devise: 'XAF' };
    expect(r.structure).toEqual(attendue);
    expect(await m.lire(TABLE_PARAMETRES, 'structure')).toEqual({ cle: 'structure', valeur: attendue });
    const journal = await m.lireTout<Record<string, string>>(TABLE_JOURNAL);
    expect(journal).toHaveLength(1);
    expect(journal[0]).toMatchObject({
      utilisateur: 'Ana',
      action: 'MAJ_PARAMETRES',
      cible: 'structure',
      details: 'Tontine des Palmiers',
    });
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 1 });
    expect(t.enMemoire).toEqual([attendue]);
    expect(t.diffusees).toEqual([attendue]);
  });

  it('journals "proprietaire" without a session and shows the caller\u2019s message', async () => {
    const m = await magasinEssai();
    const r = await remplacerStructure({
      magasin: m,
      utilisateur: null,
      structure: {},
      appliquer: () => undefined,
      message: 'Visuel importé et activé pour vos documents A4.',
    });
    expect(r.message).toBe('Visuel importé et activé pour vos documents A4.');
    const [entree] = await m.lireTout<Record<string, string>>(TABLE_JOURNAL);
    expect(entree?.utilisateur).toBe('proprietaire');
  });

  it('changes nothing, in the store or in memory, when the write is refused', async () => {
    const m = await magasinEssai();
    const refuse: Magasin = {
      ...m,
      transaction: async (tables, travail) =>
        m.transaction(tables, async (p) => {
          await travail(p);
          throw new Error('disque plein');
        }),
    };
    const t = temoin();
    const r = await remplacerStructure({ magasin: refuse, utilisateur: 'Ana', structure: {}, appliquer: t.appliquer });
    expect(r).toMatchObject({ ok: false, message: 'Paramètres non enregistrés : disque plein' });
    expect(await m.lire(TABLE_PARAMETRES, 'structure')).toBeUndefined();
    expect(await m.lireTout(TABLE_JOURNAL)).toEqual([]);
    expect([t.enMemoire, t.diffusees]).toEqual([[], []]);
  });

  it('refuses on a joined device, which keeps no settings table', async () => {
    const t = temoin();
    const r = await remplacerStructure({ magasin: null, utilisateur: 'Ana', structure: {}, appliquer: t.appliquer });
    expect(r.ok).toBe(false);
    expect(t.enMemoire).toEqual([]);
  });
});

describe('adopterStructure', () => {
  it('keeps the new value in memory even when the network push fails', () => {
    brancherDiffusionStructure(() => {
      throw new Error('hôte injoignable');
    });
    const enMemoire: Structure[] = [];
    const s = structureParDefaut();
    expect(() => adopterStructure(s, (x) => void enMemoire.push(x))).not.toThrow();
    expect(enMemoire).toEqual([s]);
  });
});

import { describe, expect, it } from 'vitest';
import { effacerExemples, genererExemples } from './exemples';
import { enregistrerFiche } from './fiches';
import { magasinEssai } from './magasin/magasinEssai';
import { lireTombstones } from './tombstones';
import type { EntreeJournal, Fiche } from './types';

const entrees = async (m: Awaited<ReturnType<typeof magasinEssai>>, action: string) =>
  (await m.lireTout<EntreeJournal>('journal'))
    .filter((e) => e.action === action)
    .sort((a, b) => a.sequence - b.sequence)
    .map((e) => [e.cible, e.details]);

describe('example records', () => {
  it('writes every example once, with computed fields, and journals each run', async () => {
    const m = await magasinEssai();
    expect(await genererExemples(m, 'awa')).toBe(16);
    const epargne = await m.lire<Fiche>('epargne_reserves_perso', 'ex-module2-1');
    expect(epargne).toMatchObject({
      code_cagnotte: 'EPG-PCL-001',
      montant_total: 300000,
      reste_a_payer: 125000,
      op_uuid: 'op-ex-module2-1',
      version_enregistrement: 1,
      est_exemple: true,
      est_formation: false,
    });
    expect(epargne?.cree_le).toBe(epargne?.modifie_le);
    expect((await m.lireTout<Fiche>('budget_depenses_perso')).map((f) => f.id).sort()).toEqual([
      'ex-module1-1',
      'ex-module1-2',
      'ex-module1-3',
      'ex-module1-4',
    ]);
    expect(await genererExemples(m, 'awa')).toBe(0);
    expect(await entrees(m, 'GENERATION_EXEMPLES')).toEqual([
      ['tous_modules', 'nb=16'],
      ['tous_modules', 'nb=0'],
    ]);
  });

  it('neither overwrites nor clears an example the user edited, and clears without tombstones', async () => {
    const m = await magasinEssai();
    await genererExemples(m, 'u');
    await enregistrerFiche(
      m,
      'budget_depenses_perso',
      { id: 'ex-module1-1', libelle_operation: 'Mon salaire', est_exemple: false },
      'u',
    );
    await m.supprimer('dettes_creances_perso', 'ex-module5-3');

    expect(await genererExemples(m, 'u')).toBe(1);
    expect(await m.lire('budget_depenses_perso', 'ex-module1-1')).toMatchObject({
      libelle_operation: 'Mon salaire',
      est_exemple: false,
    });

    expect(await effacerExemples(m, 'u')).toBe(15);
    expect((await m.lireTout<Fiche>('budget_depenses_perso')).map((f) => f.id)).toEqual(['ex-module1-1']);
    expect(await lireTombstones(m)).toEqual([]);
    expect(await effacerExemples(m, 'u')).toBe(0);
    expect(await entrees(m, 'EFFACEMENT_EXEMPLES')).toEqual([
      ['tous_modules', 'nb=15'],
      ['tous_modules', 'nb=0'],
    ]);
  });
});

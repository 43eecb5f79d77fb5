import { describe, expect, it } from 'vitest';
import { catalogueModules, type ChangementTable, type DefinitionModule, type Fiche, type Magasin } from '../../../core';
import { magasinEssai } from '../../../core/magasin/magasinEssai';
import { sourceMagasin, sourceOuverteAuBesoin } from './magasin';

const budget = catalogueModules[0] as DefinitionModule;
const parametres = { module: budget, formation: true, utilisateur: 'awa' };
const demande = (libelle: string) => ({
  valeurs: { libelle_operation: libelle, montant_mvt: 100 },
  editionId: null,
  versionBase: 1,
});

/** A store whose opening the test lets through when it chooses. */
async function ouvertureRetenue() {
  const m = await magasinEssai();
  let laisser: () => void = () => undefined;
  const prete = new Promise<void>((ok) => (laisser = ok));
  let ouvertures = 0;
  const ouvrir = async (): Promise<Magasin> => {
    ouvertures++;
    await prete;
    return m;
  };
  return { m, ouvrir, laisser: () => laisser(), ouvertures: () => ouvertures };
}

describe('a store opened on first use (a joined device training)', () => {
  it('a save made before the store is open waits for it, lands there and reaches the listener', async () => {
    const o = await ouvertureRetenue();
    const source = sourceOuverteAuBesoin(o.ouvrir, (m) => sourceMagasin(m, parametres));
    const vus: ChangementTable[] = [];
    source.suivre({ changement: (t) => vus.push(t), toutRelire: () => undefined });
    const enregistrement = source.enregistrer(demande('Savon'), () => undefined);
    o.laisser();
    const r = await enregistrement;
    expect(r.ok).toBe(true);
    const stockees = await o.m.lireTout<Fiche>(budget.table);
    expect(stockees).toMatchObject([{ libelle_operation: 'Savon', est_formation: true }]);
    expect(vus.flatMap((t) => [...t.fiches.keys()])).toEqual([stockees[0]?.id]);
    expect(await source.lire()).toHaveLength(1);
    expect(o.ouvertures()).toBe(1);
  });

  it('following stopped before the store opens never starts', async () => {
    const o = await ouvertureRetenue();
    const source = sourceOuverteAuBesoin(o.ouvrir, (m) => sourceMagasin(m, parametres));
    const vus: ChangementTable[] = [];
    const arreter = source.suivre({ changement: (t) => vus.push(t), toutRelire: () => undefined });
    arreter();
    o.laisser();
    expect((await source.enregistrer(demande('Riz'), () => undefined)).ok).toBe(true);
    expect(vus).toEqual([]);
  });
});

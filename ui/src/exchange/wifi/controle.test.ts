import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { type Fiche, effacerExemples, genererExemples, idExemple, ouvrirMagasin } from '../../core';
import '../../core/magasin/magasinEssai';
import { CycleWifi } from './cycle';

const BUDGET = 'budget_depenses_perso';

/** A pull that hands `mutations` over once and takes every confirmation. */
function pont(mutations: unknown[]) {
  let attente = mutations;
  return {
    tirer: async () => JSON.stringify({ mutations: attente, comptes_maj: null, invitations_maj: null }),
    confirmer: async () => {
      attente = [];
      return '{"ok":true}';
    },
  };
}

describe("what the owner stores of a device's change", () => {
  it('never an example nor a training record, at its own next version, so clearing examples keeps it', async () => {
    const m = await ouvrirMagasin({ fabrique: new IDBFactory() });
    await genererExemples(m, 'proprietaire');
    const exemple = idExemple('module1', 1);
    const avant = await m.lire<Fiche>(BUDGET, exemple);
    expect(avant?.est_exemple).toBe(true);
    const change = (op: string, record: Record<string, unknown>) => ({
      op_uuid: op,
      type: 'upsert',
      table: BUDGET,
      utilisateur: 'cheikh',
      record,
    });
    await new CycleWifi(
      m,
      pont([
        // A new record the device calls an example (training too), with a version pinned at the top.
        change('op-1', {
          id: 'n1',
          libelle_operation: 'Achat',
          est_exemple: true,
          est_formation: true,
          version_enregistrement: 2 ** 64,
        }),
        // An example edited on the device, which keeps calling it one.
        change('op-2', { ...avant, libelle_operation: 'Exemple retouché', est_exemple: true }),
      ]),
      { pousser: async () => undefined },
    ).tirerEtAppliquer();

    const nouvelle = await m.lire<Fiche>(BUDGET, 'n1');
    expect(nouvelle).toMatchObject({ est_exemple: false, est_formation: false, version_enregistrement: 1 });
    const retouchee = await m.lire<Fiche>(BUDGET, exemple);
    expect(retouchee).toMatchObject({
      libelle_operation: 'Exemple retouché',
      est_exemple: false,
      version_enregistrement: Number(avant?.version_enregistrement) + 1,
    });
    await effacerExemples(m, 'proprietaire');
    expect(await m.lire<Fiche>(BUDGET, 'n1')).toBeDefined();
    expect(await m.lire<Fiche>(BUDGET, exemple)).toBeDefined();
  });
});

import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { calculerApercu } from './calculApercu';
import { sourceApercu } from './useApercu';

const fiche = (id: string, valeurs: Record<string, unknown>): Fiche => ({
  id,
  op_uuid: `op-${id}`,
  version_enregistrement: 1,
  cree_le: '2027-03-01T00:00:00.000Z',
  modifie_le: '2027-03-01T00:00:00.000Z',
  est_exemple: false,
  ...valeurs,
});

const TABLES: Record<string, Fiche[]> = {
  budget_depenses_perso: [
    fiche('a', { date_operation: '05/03/2027', type_mouvement: 'Entrée', montant_mvt: 1000, statut: 'Validée' }),
    fiche('b', { date_operation: '06/03/2027', type_mouvement: 'Entrée', montant_mvt: 7, est_formation: true }),
  ],
  credits_remboursements_perso: [
    fiche('c', {
      numero_credit: 'CRD-1',
      date_prochaine: '02/04/2027',
      quantite: 2,
      prix_unitaire: 500,
      statut: 'À jour',
    }),
  ],
  epargne_reserves_perso: [
    fiche('e', { intitule_reserve: 'Caisse', quantite: 4, prix_unitaire: 100, montant_verse: 100 }),
  ],
};

const MAINTENANT = new Date(2027, 2, 31, 12, 0);

describe('the records the home reads', () => {
  it('come from the local store, or from the network client on a joined device', async () => {
    const magasin = await magasinEssai();
    for (const [table, fiches] of Object.entries(TABLES)) await magasin.mettreLot(table, fiches);
    const client = { fiches: (table: string) => TABLES[table] ?? [] };
    for (const lire of [sourceApercu(magasin, null), sourceApercu(null, client)]) {
      const a = await calculerApercu(lire!.lire, MAINTENANT);
      // The training record never counts; the credit and the goal come through.
      expect([a.budget.entrees, a.echeances?.map((e) => e.reference), a.epargne?.map((o) => o.pourcentage)]).toEqual([
        1000,
        ['CRD-1'],
        [25],
      ]);
    }
  });

  it('are none when there is neither a store nor a client offering records: the panels stay hidden', () => {
    expect(sourceApercu(null, null)).toBeNull();
    expect(sourceApercu(null, { compterFiches: () => ({}) })).toBeNull();
  });
});

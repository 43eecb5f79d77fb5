// A credit's instalment entered on a joined device, as the owner applies it: the payment names the
// due date it pays, and the owner moves that date on with it, once, or refuses it when the date
// was entered on this computer meanwhile.
import { describe, expect, it } from 'vitest';
import { catalogueModules } from './catalogue';
import { verifierJournal } from './journal';
import { avecCredit } from './creditEssai';
import type { Magasin } from './magasin/magasin';
import { TABLE_JOURNAL } from './magasin/schema';
import { MESSAGE_ECHEANCE_DEJA_SAISIE, MESSAGE_ECHEANCE_MODULE, saisirMensualite } from './mensualites';
import type { EntreeJournal, Fiche } from './types';
import { lireVersements } from './versements';
import { appliquerVersementDistant, type VersementDistant } from './versementsDistants';

const budget = catalogueModules[0]!.table;
const epargne = catalogueModules[1]!.table;
const credits = catalogueModules[3]!.table;

const mensualite = (ficheId: string, op = 'op-1', autres: Partial<VersementDistant['demande']> = {}) => ({
  op_uuid: op,
  utilisateur: 'moussa',
  demande: {
    id: 'v1',
    op_uuid: op,
    table: credits,
    fiche_id: ficheId,
    montant: 45_000,
    date: '15/04/2027',
    canal: 'Wave',
    inscrireBudget: true,
    echeance: '31/03/2027',
    ...autres,
  },
});

async function etat(m: Magasin, id: string) {
  return {
    credit: await m.lire<Fiche>(credits, id),
    versements: await lireVersements(m, credits, id),
    budget: await m.lireTout<Fiche>(budget),
  };
}

describe("a credit's instalment from a joined device, applied by the owner", () => {
  it('moves the due date on once, though the payment is pulled again or resent under another op', async () => {
    const { m, credit } = await avecCredit();
    const premiere = await appliquerVersementDistant(m, mensualite(credit.id));
    expect(premiere).toMatchObject({ etat: 'applique', resultat: { fiche: { date_prochaine: '30/04/2027' } } });
    expect(await appliquerVersementDistant(m, mensualite(credit.id))).toEqual({ etat: 'deja' });
    expect(await appliquerVersementDistant(m, mensualite(credit.id, 'op-2'))).toEqual({ etat: 'deja' });

    const { credit: stocke, versements, budget: entrees } = await etat(m, credit.id);
    // One change of the record: the payment and the due date share its version.
    expect(stocke).toMatchObject({ date_prochaine: '30/04/2027', montant_verse: 315_000, version_enregistrement: 2 });
    expect(versements).toHaveLength(1);
    expect(versements[0]).toMatchObject({ id: 'v1', montant: 45_000, saisi_par: 'moussa', echeance: '31/03/2027' });
    expect(entrees).toHaveLength(1);
    expect(entrees[0]).toMatchObject({ montant_mvt: 45_000, type_mouvement: 'Sortie', mode_paiement: 'Wave' });
    expect((await verifierJournal(m)).intact).toBe(true);
  });

  it('refuses a due date entered on this computer meanwhile: its mark and journal entry, nothing else', async () => {
    const { m, credit } = await avecCredit();
    const saisie = await saisirMensualite(
      m,
      { table: credits, id: credit.id, date: '31/03/2027', utilisateur: 'ana' },
      new Date(2027, 3, 14),
    );
    expect(saisie.ok).toBe(true);
    const avant = await etat(m, credit.id);

    const issue = await appliquerVersementDistant(m, mensualite(credit.id));
    expect(issue).toEqual({ etat: 'refuse', message: `Versement Wi-Fi refusé : ${MESSAGE_ECHEANCE_DEJA_SAISIE}` });
    expect(await etat(m, credit.id)).toEqual(avant);
    const journal = await m.lireTout<EntreeJournal>(TABLE_JOURNAL);
    expect(journal.filter((e) => e.utilisateur === 'moussa').map((e) => [e.action, e.cible])).toEqual([
      ['MODIFICATION_WIFI_REFUSEE', 'versements:v1'],
    ]);
    // Pulled again (its confirmation lost), the refusal's mark answers: nothing journalled twice.
    expect(await appliquerVersementDistant(m, mensualite(credit.id))).toEqual({ etat: 'deja' });
  });

  it.each([
    ['a due date the record never had', { echeance: '28/02/2027' }, MESSAGE_ECHEANCE_DEJA_SAISIE],
    ['a module whose records have no due date', { table: epargne }, MESSAGE_ECHEANCE_MODULE],
    ['an amount above what is left', { montant: 270_001 }, 'dépasse le reste dû'],
  ])('refuses %s and leaves the credit as it was', async (_cas, autres, raison) => {
    const { m, credit } = await avecCredit();
    const avant = await etat(m, credit.id);
    const issue = await appliquerVersementDistant(m, mensualite(credit.id, 'op-1', autres));
    expect(issue.etat).toBe('refuse');
    expect(issue.etat === 'refuse' && issue.message).toContain(raison);
    expect(await etat(m, credit.id)).toEqual(avant);
  });
});

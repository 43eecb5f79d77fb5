import { describe, expect, it } from 'vitest';
import { catalogueModules } from './catalogue';
import { verifierJournal } from './journal';
import { avecCredit } from './creditEssai';
import { MESSAGE_ECHEANCE_DEJA_SAISIE, saisirMensualite } from './mensualites';
import type { Fiche } from './types';
import { enregistrerVersement, lireVersements } from './versements';

const credits = catalogueModules[3]!.table;
const budget = catalogueModules[0]!.table;
const LE_15_AVRIL = new Date(2027, 3, 15, 9, 0);

describe('saisirMensualite', () => {
  it('records the instalment as a payment reaching the budget and moves the due date one month on', async () => {
    const { m, credit } = await avecCredit();
    const r = await saisirMensualite(
      m,
      { table: credits, id: credit.id, date: '31/03/2027', utilisateur: 'ana' },
      LE_15_AVRIL,
    );
    expect(r.ok).toBe(true);
    const stocke = await m.lire<Fiche>(credits, credit.id);
    // The 31st of March moves to the last day of April.
    expect(stocke).toMatchObject({ date_prochaine: '30/04/2027', montant_verse: 315_000, version_enregistrement: 2 });
    const [v] = await lireVersements(m, credits, credit.id);
    expect(v).toMatchObject({ montant: 45_000, date: '15/04/2027', canal: 'Espèces', saisi_par: 'ana' });
    const entrees = await m.lireTout<Fiche>(budget);
    expect(entrees).toHaveLength(1);
    expect(entrees[0]).toMatchObject({ montant_mvt: 45_000, type_mouvement: 'Sortie', date_operation: '15/04/2027' });
    expect((await verifierJournal(m)).intact).toBe(true);
  });

  it("asks the last, smaller instalment, settles the credit and uses the credit's last channel", async () => {
    const { m, credit } = await avecCredit({ montant_verse: 500_000, date_prochaine: '10/04/2027' });
    const avant = await enregistrerVersement(
      m,
      {
        table: credits,
        fiche_id: credit.id,
        montant: 20_000,
        date: '01/04/2027',
        canal: 'Wave',
        inscrireBudget: false,
      },
      { utilisateur: 'ana' },
    );
    expect(avant.ok).toBe(true);
    const r = await saisirMensualite(
      m,
      { table: credits, id: credit.id, date: '10/04/2027', utilisateur: 'ana' },
      LE_15_AVRIL,
    );
    expect(r).toMatchObject({ ok: true, versement: { montant: 20_000, canal: 'Wave' } });
    expect(await m.lire<Fiche>(credits, credit.id)).toMatchObject({ statut: 'Soldé', date_prochaine: '10/05/2027' });
  });

  it('refuses a due date already entered (a second tap, another window) and writes nothing', async () => {
    const { m, credit } = await avecCredit();
    const demande = { table: credits, id: credit.id, date: '31/03/2027', utilisateur: 'ana' };
    expect((await saisirMensualite(m, demande, LE_15_AVRIL)).ok).toBe(true);
    const apres = await m.lire<Fiche>(credits, credit.id);
    expect(await saisirMensualite(m, demande, LE_15_AVRIL)).toEqual({
      ok: false,
      message: MESSAGE_ECHEANCE_DEJA_SAISIE,
    });
    expect(await m.lire<Fiche>(credits, credit.id)).toEqual(apres);
    expect(await m.lireTout(budget)).toHaveLength(1);
    expect(await lireVersements(m, credits, credit.id)).toHaveLength(1);
  });

  it.each([
    ['a settled credit', { montant_verse: 540_000 }],
    ['a credit with no instalment', { prix_unitaire: 0 }],
  ])('refuses %s and writes nothing', async (_cas, valeurs) => {
    const { m, credit } = await avecCredit(valeurs);
    const r = await saisirMensualite(
      m,
      { table: credits, id: credit.id, date: '31/03/2027', utilisateur: 'ana' },
      LE_15_AVRIL,
    );
    expect(r.ok).toBe(false);
    expect(await m.lire<Fiche>(credits, credit.id)).toEqual(credit);
    expect(await m.lireTout(budget)).toEqual([]);
  });
});

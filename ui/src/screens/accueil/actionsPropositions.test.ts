// The home's proposals acted on, against a memory store, and the rules and budgets they leave
// carried by a backup, a sync package and the snapshot a joined device reads.
import { describe, expect, it } from 'vitest';
import { fusionnerStructure, structureParDefaut } from '../../access/structure';
import { budgetsDesParametres, propositionsDuMois, type Fiche, type Magasin } from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { importerPaquet, construirePaquet, lirePaquet, textePaquet } from '../../exchange/paquet';
import { preparerSauvegarde, restaurerDepuisFichier } from '../../exchange/sauvegarde';
import { controlerChangement } from '../../exchange/wifi/controle';
import { construireInstantane } from '../../exchange/wifi/instantane';
import { ignorerProposition, saisirProposition, type ContextePropositions } from './actionsPropositions';

const BUDGET = 'budget_depenses_perso';
const CREDITS = 'credits_remboursements_perso';
const LE_15_AVRIL = new Date(2027, 3, 15, 9, 0);

const regle = (id: string, libelle: string, jour: number): Fiche => ({
  id,
  op_uuid: `op-${id}`,
  version_enregistrement: 2,
  cree_le: '2027-01-01T00:00:00.000Z',
  modifie_le: '2027-01-01T00:00:00.000Z',
  est_exemple: false,
  numero_mvt: `CAI-2027-000${id.length}`,
  date_operation: '05/03/2027',
  type_mouvement: 'Sortie',
  categorie: 'Tontine & Cotisation',
  libelle_operation: libelle,
  montant_mvt: 25_000,
  mode_paiement: 'Espèces',
  statut: 'Charge fixe',
  recurrence_jour: jour,
});

async function magasinAvecRegles(): Promise<Magasin> {
  const m = await magasinEssai();
  await m.mettreLot(BUDGET, [regle('tontine', 'Cotisation tontine', 5), regle('loyer', 'Loyer', 31)]);
  return m;
}

const contexte = (magasin: Magasin, peutEcrire = true): ContextePropositions => ({
  magasin,
  appareilRejoint: false,
  utilisateur: 'ana',
  peutEcrire,
  devise: 'FCFA',
});

async function proposees(m: Magasin, quand = LE_15_AVRIL) {
  return propositionsDuMois(await m.lireTout<Fiche>(BUDGET), await m.lireTout<Fiche>(CREDITS), quand);
}

const trouver = async (m: Magasin, libelle: string) => {
  const p = (await proposees(m)).find((x) => x.libelle === libelle);
  if (!p) throw new Error(`${libelle} non proposé`);
  return p;
};

describe('acting on a proposal', () => {
  it('enters one as a new entry of today and skips another for the month only', async () => {
    const m = await magasinAvecRegles();
    const ctx = contexte(m);
    const saisie = await saisirProposition(ctx, await trouver(m, 'Cotisation tontine'), LE_15_AVRIL);
    expect(saisie).toEqual({ ok: true, message: expect.stringContaining('Cotisation tontine') });
    const ignoree = await ignorerProposition(ctx, await trouver(m, 'Loyer'), LE_15_AVRIL);
    expect(ignoree.ok).toBe(true);

    const fiches = await m.lireTout<Fiche>(BUDGET);
    const nouvelle = fiches.find((f) => f.recurrence_de === 'tontine');
    expect(nouvelle).toMatchObject({ date_operation: '15/04/2027', montant_mvt: 25_000 });
    expect(nouvelle).not.toHaveProperty('recurrence_jour');
    const loyer = fiches.find((f) => f.id === 'loyer');
    expect(loyer).toMatchObject({ recurrence_jour: 31, recurrence_ignores: '2027-04', montant_mvt: 25_000 });
    expect(await proposees(m)).toEqual([]);
    // Both ask again next month, the 31st on May's own.
    expect((await proposees(m, new Date(2027, 4, 2))).map((p) => [p.libelle, p.date])).toEqual([
      ['Cotisation tontine', '05/05/2027'],
      ['Loyer', '31/05/2027'],
    ]);
  });

  it('refuses a role that may not write and writes nothing', async () => {
    const m = await magasinAvecRegles();
    const avant = await m.lireTout<Fiche>(BUDGET);
    const p = await trouver(m, 'Loyer');
    for (const action of [saisirProposition, ignorerProposition])
      expect((await action(contexte(m, false), p, LE_15_AVRIL)).ok).toBe(false);
    expect(await m.lireTout<Fiche>(BUDGET)).toEqual(avant);
  });
});

describe('rules and budgets travel with the data', () => {
  const structure = { ...structureParDefaut(), budgets_categories: { 'alimentation-marche': 40_000 } };

  async function apresUnMois(): Promise<Magasin> {
    const m = await magasinAvecRegles();
    await ignorerProposition(contexte(m), await trouver(m, 'Loyer'), LE_15_AVRIL);
    return m;
  }

  it('a backup restored elsewhere keeps the rules, their skipped months and the budgets', async () => {
    const { octets } = await preparerSauvegarde(await apresUnMois(), structure, 'tontine été 2026');
    const ailleurs = await magasinEssai();
    const r = await restaurerDepuisFichier(ailleurs, new TextDecoder().decode(octets), 'tontine été 2026', 'ana');
    expect(r.structure && budgetsDesParametres(fusionnerStructure(r.structure))).toEqual({
      'alimentation-marche': 40_000,
    });
    expect((await proposees(ailleurs)).map((p) => p.libelle)).toEqual(['Cotisation tontine']);
  });

  it('a sync package carries the rules and their skipped months', async () => {
    const paquet = lirePaquet(textePaquet(await construirePaquet(await apresUnMois(), 'bureau', '2027-04-15')));
    const ailleurs = await magasinEssai();
    await importerPaquet(ailleurs, paquet, 'ana');
    expect((await proposees(ailleurs)).map((p) => p.libelle)).toEqual(['Cotisation tontine']);
  });

  it("a joined device reads them from the host's snapshot and may send a skipped month back", async () => {
    const m = await apresUnMois();
    const instantane = JSON.parse(await construireInstantane(m, structure)) as {
      structure: unknown;
      tables: Record<string, Fiche[]>;
    };
    expect(budgetsDesParametres(fusionnerStructure(instantane.structure))).toEqual({ 'alimentation-marche': 40_000 });
    const loyer = instantane.tables[BUDGET]?.find((f) => f.id === 'loyer');
    expect(loyer).toMatchObject({ recurrence_jour: 31, recurrence_ignores: '2027-04' });
    // What the device's "Ignorer ce mois" sends is a record the host's check takes.
    const envoi = { op_uuid: 'op-appareil', type: 'upsert', table: BUDGET, utilisateur: 'moussa', record: loyer };
    expect(controlerChangement(envoi).ok).toBe(true);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { catalogueModules } from './catalogue';
import { enregistrerFiche } from './fiches';
import { verifierJournal } from './journal';
import type { Magasin } from './magasin/magasin';
import { magasinEssai } from './magasin/magasinEssai';
import type { DefinitionModule, EntreeJournal, Fiche, Valeurs } from './types';
import {
  appliquerVersement,
  enregistrerVersement,
  lireVersements,
  sensEntreeBudget,
  type DemandeVersement,
} from './versements';

const [budget, epargne, projets, credits, dettes] = catalogueModules as DefinitionModule[] as [
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
];

const creance: Valeurs = {
  numero_dossier: 'CRE-PCL-001',
  type_mouvement: 'Entrée — Créance (On me doit)',
  nom_tiers: 'Cousin Jules',
  montant_attendu: 50000,
  montant_verse: 0,
  statut: 'En cours',
};
const dette: Valeurs = { ...creance, numero_dossier: 'DET-1', type_mouvement: 'Sortie — Dette (Je dois)' };
const credit: Valeurs = { numero_credit: 'CRD-1', quantite: 12, prix_unitaire: 45000, montant_verse: 270000 };
const reserve: Valeurs = { quantite: 12, prix_unitaire: 25000, montant_verse: 175000, statut: 'Palier 50 %+' };
const projet: Valeurs = { quantite: 10, prix_unitaire: 65000, montant_verse: 350000, statut: 'En épargne' };

describe('payment rules', () => {
  it.each([
    ['a part of a claim', dettes, { ...creance, statut: 'Échu — Relancer' }, 20000, 20000, 30000, 'Partiel'],
    ['the rest of a claim', dettes, { ...creance, montant_verse: 20000 }, 30000, 50000, 0, 'Soldé'],
    ['an instalment', credits, { ...credit, statut: 'À jour' }, 45000, 315000, 225000, 'À jour'],
    ['the last instalments', credits, { ...credit, statut: 'En retard' }, 270000, 540000, 0, 'Soldé'],
    ['a deposit short of the goal', epargne, reserve, 1000, 176000, 124000, 'Palier 50 %+'],
    ['a deposit reaching the goal', epargne, reserve, 125000, 300000, 0, 'Objectif atteint'],
    ['a deposit past the goal', epargne, reserve, 200000, 375000, 0, 'Objectif atteint'],
    ['a project contribution, no status of its own', projets, { ...projet }, 300000, 650000, 0, 'En épargne'],
  ])('%s', (_cas, module, fiche, montant, verse, reste, statut) => {
    const regle = module.versement!;
    const suite = appliquerVersement(module, regle, fiche, montant);
    expect(suite).toMatchObject({ ok: true, valeurs: { montant_verse: verse, reste_a_payer: reste, statut } });
  });

  it.each([
    ['a claim', dettes, { ...creance, montant_verse: 20000 }, 30001, '30 000 FCFA'],
    ['a debt', dettes, { ...dette, montant_verse: 49999 }, 2, '1 FCFA'],
    ['a credit', credits, credit, 270001, '270 000 FCFA'],
    ['a settled credit', credits, { ...credit, montant_verse: 540000 }, 1, '0 FCFA'],
  ])('refuses a payment above what is left of %s', (_cas, module, fiche, montant, reste) => {
    expect(appliquerVersement(module, module.versement!, fiche, montant)).toEqual({
      ok: false,
      message: `Le versement dépasse le reste dû (${reste}).`,
    });
  });

  it.each([
    [epargne, reserve, 'Sortie'],
    [projets, projet, 'Sortie'],
    [credits, credit, 'Sortie'],
    [dettes, dette, 'Sortie'],
    [dettes, creance, 'Entrée'],
  ])('writes the budget entry of a %s payment in its direction', (module, fiche, sens) => {
    expect(sensEntreeBudget(module.versement!, fiche)).toBe(sens);
  });

  it('leaves module 1 without payments', () => {
    expect(budget.versement).toBeUndefined();
    expect(catalogueModules.slice(1).every((m) => m.versement?.champVerse === 'montant_verse')).toBe(true);
  });
});

const T = dettes.table;

afterEach(() => {
  vi.useRealTimers();
});

async function avecCreance(valeurs: Valeurs = creance): Promise<{ m: Magasin; fiche: Fiche }> {
  const m = await magasinEssai();
  const fiche = await enregistrerFiche(m, T, valeurs, 'awa');
  return { m, fiche };
}

function demande(fiche: Fiche, champs: Partial<DemandeVersement> = {}): DemandeVersement {
  return {
    table: T,
    fiche_id: fiche.id,
    montant: 20000,
    date: '02/01/2027',
    canal: 'Wave',
    inscrireBudget: true,
    ...champs,
  };
}

async function contenu(m: Magasin) {
  return {
    fiches: await m.lireTout<Fiche>(T),
    budget: await m.lireTout<Fiche>(budget.table),
    versements: await m.lireTout('versements'),
    journal: await m.lireTout<EntreeJournal>('journal'),
  };
}

describe('enregistrerVersement', () => {
  it('records a partial then a full repayment of a claim with their budget entries and journal', async () => {
    const { m, fiche } = await avecCreance();
    const premier = await enregistrerVersement(m, demande(fiche), { utilisateur: 'awa' });
    expect(premier).toMatchObject({
      ok: true,
      deja: false,
      fiche: { montant_verse: 20000, reste_a_payer: 30000, statut: 'Partiel', version_enregistrement: 2 },
      entreeBudget: {
        type_mouvement: 'Entrée',
        montant_mvt: 20000,
        mode_paiement: 'Wave',
        date_operation: '02/01/2027',
        libelle_operation: 'Versement — CRE-PCL-001 — Cousin Jules',
      },
    });
    const second = await enregistrerVersement(
      m,
      demande(fiche, { montant: '30000', date: '03/01/2027', canal: 'Espèces' }),
      { utilisateur: 'bob' },
    );
    expect(second).toMatchObject({ ok: true, fiche: { montant_verse: 50000, reste_a_payer: 0, statut: 'Soldé' } });

    const apres = await contenu(m);
    expect(apres.fiches).toEqual([second.ok && second.fiche]);
    expect(apres.budget.map((f) => [f.montant_mvt, f.mode_paiement, f.categorie])).toEqual(
      expect.arrayContaining([
        [20000, 'Wave', 'Obligations sociales / Entraide'],
        [30000, 'Espèces', 'Obligations sociales / Entraide'],
      ]),
    );
    const historique = await lireVersements(m, T, fiche.id);
    expect(historique.map((v) => [v.date, v.montant, v.canal, v.saisi_par])).toEqual([
      ['03/01/2027', 30000, 'Espèces', 'bob'],
      ['02/01/2027', 20000, 'Wave', 'awa'],
    ]);
    expect(historique[1]!.entree_budget_id).toBe(premier.ok ? premier.entreeBudget!.id : '');
    // Creation of the claim, then per payment: the record, the budget entry, the payment row.
    expect(apres.journal.sort((a, b) => a.sequence - b.sequence).map((e) => e.action)).toEqual([
      'CREATION',
      'MODIFICATION',
      'CREATION',
      'CREATION',
      'MODIFICATION',
      'CREATION',
      'CREATION',
    ]);
    expect((await verifierJournal(m)).intact).toBe(true);
  });

  it('refuses a payment above what is left and writes nothing', async () => {
    const { m, fiche } = await avecCreance({ ...creance, montant_verse: 20000 });
    const avant = await contenu(m);
    const r = await enregistrerVersement(m, demande(fiche, { montant: 30001 }), { utilisateur: 'awa' });
    expect(r).toEqual({ ok: false, message: 'Le versement dépasse le reste dû (30 000 FCFA).' });
    expect(await contenu(m)).toEqual(avant);
  });

  it.each([
    ['an empty amount', { montant: '' }, 'Le champ «\u00A0Montant\u00A0» est obligatoire.'],
    ['a zero amount', { montant: 0 }, 'Le champ «\u00A0Montant\u00A0» est obligatoire.'],
    ['a negative amount', { montant: -5 }, 'Le champ «\u00A0Montant\u00A0» ne peut pas être négatif.'],
    ['a text amount', { montant: '20 000abc' }, 'Le champ «\u00A0Montant\u00A0» est obligatoire.'],
    ['an impossible date', { date: '31/02/2027' }, "La date 31/02/2027 n'existe pas dans le calendrier."],
    ['an unknown channel', { canal: 'Bitcoin' }, 'Choisissez un canal de la liste.'],
    ['a deleted record', { fiche_id: 'absente' }, "Cette fiche n'existe plus : le versement n'a pas été enregistré."],
    ['a budget record', { table: budget.table }, 'Ce module ne prend pas de versement.'],
  ])('refuses %s with its message and writes nothing', async (_cas, champs, message) => {
    const { m, fiche } = await avecCreance();
    const avant = await contenu(m);
    expect(await enregistrerVersement(m, demande(fiche, champs), { utilisateur: 'awa' })).toEqual({
      ok: false,
      message,
    });
    expect(await contenu(m)).toEqual(avant);
  });

  it('writes no budget entry when not asked, and a payment received twice once', async () => {
    const { m, fiche } = await avecCreance();
    const d = demande(fiche, { inscrireBudget: false, id: 'v-1', op_uuid: 'op-1' });
    const r = await enregistrerVersement(m, d, { utilisateur: 'awa' });
    expect(r).toMatchObject({ ok: true, entreeBudget: null, versement: { id: 'v-1', entree_budget_id: '' } });
    const avant = await contenu(m);
    expect(await enregistrerVersement(m, d, { utilisateur: 'awa' })).toMatchObject({ ok: true, deja: true });
    expect(await contenu(m)).toEqual(avant);
    expect(avant.budget).toEqual([]);
    expect(avant.fiches[0]).toMatchObject({ montant_verse: 20000 });
  });

  it('lists two payments of the same day and millisecond newest first', async () => {
    vi.useFakeTimers({ now: new Date('2027-01-02T10:00:00.000Z'), toFake: ['Date'] });
    const { m, fiche } = await avecCreance();
    for (const montant of [1000, 2000, 3000]) {
      expect(await enregistrerVersement(m, demande(fiche, { montant }), { utilisateur: 'awa' })).toMatchObject({
        ok: true,
      });
    }
    expect((await lireVersements(m, T, fiche.id)).map((v) => v.montant)).toEqual([3000, 2000, 1000]);
  });

  it('keeps a training record in training: no journal entry, training budget entry', async () => {
    const m = await magasinEssai();
    const fiche = await enregistrerFiche(m, T, creance, 'awa', true);
    const r = await enregistrerVersement(m, demande(fiche), { utilisateur: 'awa', formation: true });
    expect(r).toMatchObject({ ok: true, fiche: { est_formation: true }, entreeBudget: { est_formation: true } });
    expect(await m.lireTout('journal')).toEqual([]);
    expect(await m.compterFiches(budget.table)).toBe(0);
  });
});

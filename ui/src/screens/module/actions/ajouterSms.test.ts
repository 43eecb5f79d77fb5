import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../../../access/roles';
import {
  type Fiche,
  type Magasin,
  TABLE_JOURNAL,
  analyserSms,
  catalogueModules,
  type DefinitionModule,
} from '../../../core';
import { magasinEssai } from '../../../core/magasin/magasinEssai';
import { type EtatModule, etatModuleInitial, transitionModule } from '../etatModule';
import { sourceMagasin } from '../sources/magasin';
import { ajouterSms } from './ajouterSms';
import type { ContexteAction } from './contexte';

const budget = catalogueModules[0] as DefinitionModule;

const COLLE = [
  'Wave: Vous avez reçu 2 000F de Cheikh Ndiaye le 19/05/2027. ID: T_1QA2WS3ED4',
  'MTN MoMo: Transfert de 15 000 F CFA à Mireille Nkounkou réussi le 2027-05-13 08:05. Frais 150 F CFA. Trans ID: MP270513.0805.B21543',
  'Orange Money: Profitez de 0 frais sur vos transferts !',
].join('\n\n');

function contexte(magasin: Magasin, role = 'proprietaire') {
  let etat: EtatModule = etatModuleInitial();
  let comptages = 0;
  const source = sourceMagasin(magasin, { module: budget, formation: false, utilisateur: 'awa' });
  const ctx: ContexteAction = {
    module: budget,
    source,
    utilisateur: 'awa',
    droits: droitsDuRole(role),
    modeFormation: false,
    stockage: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
    brouillon: 'korvel-draft-module1-op',
    etat: () => etat,
    envoyer: (ev) => void (etat = transitionModule(etat, ev)),
    relire: () => source.lire(),
    rafraichirCompteurs: async () => void comptages++,
    defilement: { memoriserPosition: () => undefined, hautDePage: () => undefined, restaurerPosition: () => undefined },
  };
  return { ctx, etat: () => etat, comptages: () => comptages };
}

function lecture() {
  const r = analyserSms(COLLE);
  if (!r.ok) throw new Error(r.message);
  return r;
}

async function ajouter(ctx: ContexteAction) {
  const refus: string[] = [];
  const r = lecture();
  const ecrit = await ajouterSms(ctx, {
    operations: r.operations,
    nonReconnus: r.nonReconnus.length,
    refuser: (m) => refus.push(m),
  });
  return { ecrit, refus };
}

describe('adding pasted Mobile Money messages to the budget', () => {
  it('writes the operations with their fees and journal entries, then the same paste adds nothing', async () => {
    const m = await magasinEssai();
    const t = contexte(m);
    expect(await ajouter(t.ctx)).toEqual({ ecrit: true, refus: [] });
    expect(
      (await m.lireTout<Fiche>(budget.table)).map((f) => f.montant_mvt).sort((a, b) => Number(a) - Number(b)),
    ).toEqual([150, 2000, 15000]);
    expect(await m.lireTout(TABLE_JOURNAL)).toHaveLength(3);
    expect(t.etat().message).toBe('2 opération(s) ajoutée(s), 0 déjà présente(s), 1 message(s) non reconnu(s).');
    expect(t.comptages()).toBe(1);

    expect(await ajouter(t.ctx)).toEqual({ ecrit: false, refus: [] });
    expect(await m.lireTout(budget.table)).toHaveLength(3);
    expect(t.etat().message).toBe('0 opération(s) ajoutée(s), 2 déjà présente(s), 1 message(s) non reconnu(s).');
    expect(t.comptages()).toBe(1);
  });

  it('writes nothing and tells the dialog why when the store refuses the batch', async () => {
    const m = await magasinEssai();
    // Reads go through; the batch's write transaction is refused.
    const refuse = new Proxy(m, {
      get: (cible, cle: keyof Magasin) =>
        cle === 'transaction'
          ? () => Promise.reject(new Error('quota dépassé'))
          : typeof cible[cle] === 'function'
            ? (cible[cle] as (...a: unknown[]) => unknown).bind(cible)
            : cible[cle],
    });
    const t = contexte(refuse);
    expect(await ajouter(t.ctx)).toEqual({ ecrit: false, refus: ['Ajout non appliqué : quota dépassé'] });
    expect(await m.lireTout(budget.table)).toEqual([]);
    expect(t.comptages()).toBe(0);
  });

  it('refuses a reader before reading anything', async () => {
    const m = await magasinEssai();
    const t = contexte(m, 'lecteur');
    expect(await ajouter(t.ctx)).toEqual({ ecrit: false, refus: [] });
    expect(await m.lireTout(budget.table)).toEqual([]);
    expect(t.etat().message).toBe("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
  });
});

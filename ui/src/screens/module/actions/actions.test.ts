import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../../../access/roles';
import { type Fiche, type Magasin, TABLE_JOURNAL, catalogueModules, type DefinitionModule } from '../../../core';
import { magasinEssai } from '../../../core/magasin/magasinEssai';
import { type EtatModule, type EvenementModule, etatModuleInitial, transitionModule } from '../etatModule';
import { SOURCE_ABSENTE } from '../source';
import { sourceMagasin } from '../sources/magasin';
import type { ContexteAction } from './contexte';
import { enregistrer } from './enregistrer';
import { nouvelleFiche } from './ouvrir';
import { quitterFormulaire } from './quitter';
import { changerValeur } from './saisir';
import { confirmerSuppression, demanderSuppression } from './supprimer';
import { unSeulAppui } from './unSeulAppui';

const budget = catalogueModules[0] as DefinitionModule;

function memoire(): Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> & { cles: Map<string, string> } {
  const cles = new Map<string, string>();
  return {
    cles,
    getItem: (k) => cles.get(k) ?? null,
    setItem: (k, v) => void cles.set(k, v),
    removeItem: (k) => void cles.delete(k),
  };
}

/** A context over a test store whose events go through the real reducer. */
function contexte(magasin: Magasin | null, role = 'proprietaire') {
  let etat: EtatModule = etatModuleInitial();
  const evenements: EvenementModule['type'][] = [];
  const defilements: string[] = [];
  let comptages = 0;
  const stockage = memoire();
  const source = magasin
    ? sourceMagasin(magasin, { module: budget, formation: false, utilisateur: 'awa' })
    : SOURCE_ABSENTE;
  const ctx: ContexteAction = {
    module: budget,
    source,
    utilisateur: 'awa',
    droits: droitsDuRole(role),
    modeFormation: false,
    stockage,
    brouillon: 'korvel-draft-module1-op',
    etat: () => etat,
    envoyer: (ev) => {
      evenements.push(ev.type);
      etat = transitionModule(etat, ev);
    },
    relire: () => source.lire(),
    rafraichirCompteurs: async () => void comptages++,
    defilement: {
      memoriserPosition: () => void defilements.push('memoriser'),
      hautDePage: () => void defilements.push('haut'),
      restaurerPosition: () => void defilements.push('restaurer'),
    },
  };
  return { ctx, evenements, defilements, stockage, etat: () => etat, comptages: () => comptages };
}

function remplir(ctx: ContexteAction) {
  nouvelleFiche(ctx);
  changerValeur(ctx, 'libelle_operation', 'Marché Total');
  changerValeur(ctx, 'montant_mvt', 12500);
}

describe('saving a new record', () => {
  it('stores it once with its journal entry, clears the draft and comes back to the list', async () => {
    const m = await magasinEssai();
    const t = contexte(m);
    remplir(t.ctx);
    expect(t.stockage.cles.has('korvel-draft-module1-op')).toBe(true);
    expect(await enregistrer(t.ctx)).toBe(true);
    const stockees = await m.lireTout<Fiche>(budget.table);
    expect(stockees).toHaveLength(1);
    expect(stockees[0]).toMatchObject({ libelle_operation: 'Marché Total', montant_mvt: 12500, est_exemple: false });
    expect(await m.lireTout(TABLE_JOURNAL)).toHaveLength(1);
    expect(t.stockage.cles.has('korvel-draft-module1-op')).toBe(false);
    expect(t.etat()).toMatchObject({ vue: 'liste', message: 'Enregistrement créé avec succès.' });
    expect(t.etat().fiches).toHaveLength(1);
    expect([t.defilements.at(-1), t.comptages()]).toEqual(['restaurer', 1]);
  });

  it('ignores a second press while the first save runs', async () => {
    const m = await magasinEssai();
    const t = contexte(m);
    remplir(t.ctx);
    const uneFois = unSeulAppui((c: ContexteAction) => enregistrer(c), false);
    const resultats = await Promise.all([uneFois(t.ctx), uneFois(t.ctx)]);
    expect(resultats).toEqual([true, false]);
    expect(await m.lireTout(budget.table)).toHaveLength(1);
    // Free again once the first one is done.
    remplir(t.ctx);
    expect(await uneFois(t.ctx)).toBe(true);
  });

  it.each([
    ['a reader', 'lecteur', 'Rôle Lecteur : enregistrement refusé (lecture seule).', 'formulaire'],
    ['an empty required field', 'proprietaire', '', 'formulaire'],
  ])('refuses for %s and stores nothing', async (_cas, role, message, vue) => {
    const m = await magasinEssai();
    const t = contexte(m);
    nouvelleFiche(t.ctx);
    changerValeur(t.ctx, 'libelle_operation', '');
    t.ctx.droits = droitsDuRole(role);
    expect(await enregistrer(t.ctx)).toBe(false);
    expect(await m.lireTout(budget.table)).toEqual([]);
    expect(t.etat()).toMatchObject({ vue, message });
    if (role === 'proprietaire') expect(t.etat().formulaire?.erreurs).toHaveProperty('libelle_operation');
  });

  it('keeps the form and its values when the store refuses the write', async () => {
    const m = await magasinEssai();
    const refuse: Magasin = { ...m, transaction: () => Promise.reject(new Error('quota dépassé')) };
    const t = contexte(refuse);
    remplir(t.ctx);
    expect(await enregistrer(t.ctx)).toBe(false);
    expect(t.etat()).toMatchObject({ vue: 'formulaire', message: 'Enregistrement non appliqué : quota dépassé' });
    expect(t.etat().formulaire?.valeurs).toMatchObject({ libelle_operation: 'Marché Total' });
    // The draft survives for the next try; nothing was written, so nothing is counted again.
    expect(t.stockage.cles.has('korvel-draft-module1-op')).toBe(true);
    expect(t.comptages()).toBe(0);
  });
});

describe('deleting records', () => {
  it('removes the batch with one journal entry; a second confirmation press does nothing', async () => {
    const m = await magasinEssai();
    const t = contexte(m);
    for (const libelle of ['a', 'b', 'c']) {
      nouvelleFiche(t.ctx);
      changerValeur(t.ctx, 'libelle_operation', libelle);
      changerValeur(t.ctx, 'montant_mvt', 1);
      await enregistrer(t.ctx);
    }
    const ids = (t.etat().fiches ?? []).map((f) => f.id);
    demanderSuppression(t.ctx, ids, '3 élément(s) sélectionné(s)');
    const uneFois = unSeulAppui((c: ContexteAction) => confirmerSuppression(c), undefined);
    await Promise.all([uneFois(t.ctx), uneFois(t.ctx)]);
    expect(await m.lireTout(budget.table)).toEqual([]);
    const actions = (await m.lireTout<{ action: string; details: string }>(TABLE_JOURNAL)).map((e) => e.action);
    expect(actions.filter((a) => a === 'SUPPRESSION_GROUPEE')).toHaveLength(1);
    expect(t.etat()).toMatchObject({ suppression: null, message: '3 élément(s) supprimé(s) définitivement.' });
  });

  it('refuses to ask for a role without the right', async () => {
    const t = contexte(await magasinEssai(), 'operateur');
    demanderSuppression(t.ctx, ['x'], 'x');
    expect(t.etat()).toMatchObject({
      suppression: null,
      message: "Votre rôle ne permet pas la suppression d'enregistrements.",
    });
  });
});

describe('leaving the form', () => {
  it('asks first when the form holds input, and leaves at once when forced or clean', () => {
    const t = contexte(null);
    nouvelleFiche(t.ctx);
    quitterFormulaire(t.ctx, false);
    expect(t.etat().vue).toBe('liste');
    nouvelleFiche(t.ctx);
    changerValeur(t.ctx, 'libelle_operation', 'x');
    quitterFormulaire(t.ctx, false);
    expect(t.etat()).toMatchObject({ vue: 'formulaire', formulaire: { dialogueQuitter: true } });
    quitterFormulaire(t.ctx, true);
    expect(t.etat()).toMatchObject({ vue: 'liste', formulaire: null });
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { ChangementHote, ResultatMutation, SourceHote } from '../../../access/reseau';
import { droitsDuRole } from '../../../access/roles';
import { type DefinitionModule, type Fiche, catalogueModules } from '../../../core';
import { type EtatModule, etatModuleInitial, transitionModule } from '../etatModule';
import type { ContexteAction } from '../actions/contexte';
import { enregistrer } from '../actions/enregistrer';
import { modifierFiche, nouvelleFiche } from '../actions/ouvrir';
import { changerValeur } from '../actions/saisir';
import { confirmerSuppression, demanderSuppression } from '../actions/supprimer';
import { sourceHote } from './hote';

const budget = catalogueModules[0] as DefinitionModule;

/** A host holding `fiches`; `reponses` answers the changes in order (accepted when none is left). */
function hote(fiches: Fiche[], reponses: ResultatMutation[] = []) {
  const envoyes: ChangementHote[] = [];
  const source: SourceHote = {
    fiches: () => fiches,
    envoyerMutation: async (c) => {
      envoyes.push(c);
      return reponses.shift() ?? { ok: true };
    },
    abonnerDonnees: () => () => undefined,
  };
  return { source, envoyes };
}

/** A joined device's context: the host as the record source, events through the real reducer. */
function contexte(hote: SourceHote, role = 'gestionnaire') {
  let etat: EtatModule = etatModuleInitial();
  const cles = new Map<string, string>();
  const source = sourceHote(hote, { module: budget });
  const ctx: ContexteAction = {
    module: budget,
    source,
    utilisateur: 'awa',
    droits: droitsDuRole(role),
    modeFormation: false,
    stockage: {
      getItem: (k) => cles.get(k) ?? null,
      setItem: (k, v) => void cles.set(k, v),
      removeItem: (k) => void cles.delete(k),
    },
    brouillon: 'korvel-draft-module1-op',
    etat: () => etat,
    envoyer: (ev) => {
      etat = transitionModule(etat, ev);
    },
    relire: () => source.lire(),
    rafraichirCompteurs: async () => undefined,
    defilement: { memoriserPosition: () => undefined, hautDePage: () => undefined, restaurerPosition: () => undefined },
  };
  return { ctx, etat: () => etat };
}

const existante = {
  id: 'r1',
  numero_mvt: 'CAI-1',
  date_operation: '02/12/2026',
  type_mouvement: 'Sortie',
  categorie: 'Alimentation & Marché',
  libelle_operation: 'Marché',
  montant_mvt: 5000,
  mode_paiement: 'Espèces',
  statut: 'Validée',
  version_enregistrement: 3,
  op_uuid: 'op-ancien',
  cree_le: '2026-12-01T08:00:00.000Z',
  est_exemple: true,
  champ_inconnu_du_formulaire: 'gardé',
} as unknown as Fiche;

describe('saves and deletions of a joined device', () => {
  it('an edit goes to the host with its base version, keeps the fields the form does not show, is no example', async () => {
    const h = hote([existante]);
    const t = contexte(h.source);
    modifierFiche(t.ctx, existante);
    changerValeur(t.ctx, 'libelle_operation', 'Marché du samedi');
    expect(await enregistrer(t.ctx)).toBe(true);
    expect(h.envoyes).toHaveLength(1);
    const [c] = h.envoyes;
    expect(c).toMatchObject({ type: 'upsert', table: budget.table, base_version: 3 });
    expect(c?.type === 'upsert' && c.record).toMatchObject({
      id: 'r1',
      libelle_operation: 'Marché du samedi',
      champ_inconnu_du_formulaire: 'gardé',
      est_exemple: false,
      est_formation: false,
    });
    expect(t.etat()).toMatchObject({ vue: 'liste', message: 'Modifications enregistrées.' });
  });

  it.each<[string, { regle: boolean; message: string }, object]>([
    [
      'put off: the form stays open with the typed values',
      { regle: false, message: 'Conflit reporté : …' },
      { vue: 'formulaire', message: 'Conflit reporté : …' },
    ],
    [
      'settled: back to the list with the settlement',
      { regle: true, message: 'Conflit résolu sur r1 (version locale conservée).' },
      { vue: 'liste', message: 'Conflit résolu sur r1 (version locale conservée).' },
    ],
  ])('an edit meeting a conflict waits on the dialog; %s', async (_nom, issue, attendu) => {
    let repondre: (i: typeof issue) => void = () => undefined;
    const reglement = new Promise<typeof issue>((fin) => (repondre = fin));
    const conflit = 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.';
    const h = hote([existante], [{ ok: false, conflit: true, message: conflit, reglement }]);
    const t = contexte(h.source);
    modifierFiche(t.ctx, existante);
    changerValeur(t.ctx, 'libelle_operation', 'Marché du samedi');
    const fin = enregistrer(t.ctx);
    // While the dialog is open the form is still there, saying why.
    await vi.waitFor(() => expect(t.etat()).toMatchObject({ vue: 'formulaire', message: conflit }));
    repondre(issue);
    expect(await fin).toBe(issue.regle);
    expect(t.etat()).toMatchObject(attendu);
    if (!issue.regle) expect(t.etat().formulaire?.valeurs.libelle_operation).toBe('Marché du samedi');
  });

  it.each<[string, ResultatMutation, object]>([
    [
      'offline: queued, back to the list with the offline message',
      { ok: true, horsLigne: true, message: 'Hors ligne : …' },
      { vue: 'liste', message: 'Hors ligne : …' },
    ],
    [
      'refused: the form stays open with the host message',
      { ok: false, message: 'Table « x » refusée.' },
      { vue: 'formulaire', message: 'Table « x » refusée.' },
    ],
  ])('a new record, %s', async (_nom, reponse, attendu) => {
    const h = hote([], [reponse]);
    const t = contexte(h.source);
    nouvelleFiche(t.ctx);
    changerValeur(t.ctx, 'libelle_operation', 'Savon');
    changerValeur(t.ctx, 'montant_mvt', 1500);
    await enregistrer(t.ctx);
    const [c] = h.envoyes;
    expect(c?.type === 'upsert' && c.base_version).toBeUndefined();
    expect(t.etat()).toMatchObject(attendu);
  });

  it('a deletion of several records stops at the first refusal and removes only what the host took', async () => {
    const h = hote([], [{ ok: true }, { ok: false, message: 'Session révoquée par le Propriétaire.' }]);
    const t = contexte(h.source);
    demanderSuppression(t.ctx, ['a', 'b', 'c'], '3 fiches');
    await confirmerSuppression(t.ctx);
    expect(h.envoyes).toEqual([
      { type: 'delete', table: budget.table, id: 'a' },
      { type: 'delete', table: budget.table, id: 'b' },
    ]);
    expect(t.etat().suppression).toBeNull();
    expect(t.etat().message).toContain('Session révoquée par le Propriétaire.');
  });

  it('imported lines go one by one, each a new record; a refused line is skipped and the next follows', async () => {
    const h = hote([], [{ ok: true }, { ok: false, message: 'Enregistrement refusé : valeur trop longue.' }]);
    const n = await sourceHote(h.source, { module: budget }).importer([
      { libelle_operation: 'A' },
      { libelle_operation: 'B' },
      { libelle_operation: 'C' },
    ]);
    expect(n).toBe(2);
    const envoyes = h.envoyes.map((c) => (c.type === 'upsert' ? c.record : null));
    expect(envoyes.map((r) => r?.libelle_operation)).toEqual(['A', 'B', 'C']);
    expect(new Set(envoyes.map((r) => r?.id)).size).toBe(3);
  });
});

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

describe('the opening read of a joined device', () => {
  const f = (id: string, modifie_le: string, est_formation = false) =>
    ({ id, modifie_le, est_formation, libelle_operation: id }) as unknown as Fiche;
  const suivi = (premieres: string[][], connues: readonly Fiche[] | null = null) => ({
    connues,
    premieres: (l: readonly Fiche[]) => premieres.push(l.map((x) => x.id)),
    tri: () => ({ colonne: 'date_operation', sens: 'desc' as const }),
    surLot: () => undefined,
  });

  it('draws the first page the host gives while its table is read, then the whole table in the loaded order', async () => {
    const table = [f('a', '2026-12-01'), f('b', '2026-12-03'), f('c', '2026-12-02')];
    let tenue: Fiche[] = [];
    let finir: () => void = () => undefined;
    const source: SourceHote = {
      fiches: () => tenue,
      envoyerMutation: async () => ({ ok: true }),
      abonnerDonnees: () => () => undefined,
      lireTable: (_t, premieres) => {
        premieres?.([f('b', '2026-12-03'), f('x', '2026-12-04', true)]);
        return new Promise<void>((ok) => {
          finir = () => {
            tenue = table;
            ok();
          };
        });
      },
    };
    const premieres: string[][] = [];
    const lecture = sourceHote(source, { module: budget }).premiereLecture(suivi(premieres));
    // A training record never shows among the host's.
    expect(premieres).toEqual([['b']]);
    finir();
    expect((await lecture).map((x) => x.id)).toEqual(['b', 'c', 'a']);
    expect(premieres).toHaveLength(1);
  });

  it('a held copy: its newest records drawn first, and again at the next opening while the copy stands', async () => {
    // More than a screenful, out of order, training records among them.
    const copie = Array.from({ length: 150 }, (_, i) =>
      f(
        `r${String((i * 37) % 150).padStart(3, '0')}`,
        `2026-12-${String(1 + ((i * 37) % 150) / 10).padStart(4, '0')}`,
        i % 10 === 3,
      ),
    );
    let tenue: readonly Fiche[] = copie;
    const source: SourceHote = {
      fiches: () => tenue,
      envoyerMutation: async () => ({ ok: true }),
      abonnerDonnees: () => () => undefined,
      lireTable: async () => undefined,
    };
    const s = sourceHote(source, { module: budget });
    const premieres: string[][] = [];
    const liste = await s.premiereLecture(suivi(premieres));
    expect(liste).toHaveLength(135);
    expect(premieres).toEqual([liste.slice(0, 60).map((x) => x.id)]);
    expect(s.connues()?.map((x) => x.id)).toEqual(premieres[0]);
    // Drawn from the screen's first state at the next opening: not sent again.
    const encore: string[][] = [];
    await s.premiereLecture(suivi(encore, s.connues()));
    expect(encore).toEqual([]);
    // A refreshed copy is another one.
    tenue = [...copie];
    expect(s.connues()).toBeNull();
  });

  it.each<[string, ReadonlySet<string> | undefined, number]>([
    ['another table changed: not read again', new Set(['epargne_reserves_perso']), 0],
    ['its table changed', new Set([budget.table]), 1],
    ['any may have changed', undefined, 1],
  ])('%s', (_nom, tables, relectures) => {
    let annoncer: (t?: ReadonlySet<string>) => void = () => undefined;
    const source: SourceHote = {
      fiches: () => [],
      envoyerMutation: async () => ({ ok: true }),
      abonnerDonnees: (e) => {
        annoncer = e;
        return () => undefined;
      },
    };
    const toutRelire = vi.fn();
    sourceHote(source, { module: budget }).suivre({ changement: () => undefined, toutRelire });
    annoncer(tables);
    expect(toutRelire).toHaveBeenCalledTimes(relectures);
  });
});

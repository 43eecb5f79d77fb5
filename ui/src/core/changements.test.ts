import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { catalogueModules } from './catalogue';
import { ecouterChangements, ecouterEcritures, regrouperChangements, type Changement } from './changements';
import { etatListeInitial } from './etatListe';
import { effacerExemples, genererExemples } from './exemples';
import { creerFiches, enregistrerFiche, supprimerFiches } from './fiches';
import { appliquerChangement, calculerIndicateurs, chargerFiches, fichesAffichees, type EtatListe } from './liste';
import type { Magasin } from './magasin/magasin';
import { ouvrirMagasin } from './magasin/magasinIdb';
import { magasinEssai } from './magasin/magasinEssai';
import { moisPresents } from './periode';
import { schemaBase, TABLE_INDEX_FORMATION } from './magasin/schema';
import { appliquerTombstones } from './tombstones';
import type { DefinitionModule, Fiche } from './types';

const budget = catalogueModules[0] as DefinitionModule;
const epargne = catalogueModules[1] as DefinitionModule;

function hasard(graine: number) {
  let x = graine;
  const suivant = (n: number) => {
    x = (x * 1103515245 + 12345) % 2 ** 31;
    return x % n;
  };
  return { entier: suivant, parmi: <T>(l: readonly T[]): T => l[suivant(l.length)] as T };
}

/** Non-training records per table, counted the slow way. */
async function compterEnLisant(m: Magasin, table: string): Promise<number> {
  return (await m.lireTout<Fiche>(table)).filter((f) => f.est_formation !== true).length;
}

const ETATS: EtatListe[] = [
  etatListeInitial(budget),
  { ...etatListeInitial(budget), triColonne: 'libelle_operation', triSens: 'asc', recherche: 'ma' },
  { ...etatListeInitial(budget), triColonne: 'montant_mvt', triSens: 'desc', filtreStatut: 'Validée' },
  { ...etatListeInitial(budget), triColonne: 'date_operation', triSens: 'asc', recherche: 'true' },
];

/** What a user sees of a loaded list: shown records and indicators for several list states, months offered. */
function vues(liste: readonly Fiche[]) {
  const etats = ETATS.map((etat) => {
    const affichees = fichesAffichees(liste, etat, budget);
    return { ids: affichees.map((f) => f.id), indicateurs: calculerIndicateurs(budget, affichees) };
  });
  return { etats, mois: moisPresents(liste, 'date_operation') };
}

describe('lists and counts follow committed writes without reading again', () => {
  it('match a fresh reload after a random sequence of writes (fixed seed)', async () => {
    const m = await magasinEssai();
    const h = hasard(20261214);
    const mondes = [false, true] as const;
    const listes = new Map<boolean, readonly Fiche[]>();
    for (const formation of mondes) listes.set(formation, await chargerFiches(m, budget, formation));
    const changements: Changement[] = [];
    ecouterChangements(m, (c) => {
      changements.push(c);
      for (const formation of mondes) {
        const l = listes.get(formation) as readonly Fiche[];
        listes.set(formation, appliquerChangement(l, c.get(budget.table), budget, formation));
      }
    });
    const libelles = ['Marché', 'marché du soir', 'Loyer', 'Électricité', 'tontine', 'Zèbre', ''];
    const statuts = ['Validée', 'Imprévu', 'Charge fixe'];
    const valeurs = () => ({
      libelle_operation: h.parmi(libelles),
      montant_mvt: h.entier(5) === 0 ? '' : h.entier(200_000),
      type_mouvement: h.parmi(['Entrée', 'Sortie']),
      statut: h.parmi(statuts),
      // Several records share a date: the sort keeps the loaded order among them. A few fall in
      // months of their own, which deletions and edits then empty.
      date_operation: h.entier(8) === 0 ? `15/1${h.entier(3)}/2025` : `0${1 + h.entier(3)}/0${1 + h.entier(3)}/2026`,
    });
    const ids = async (formation: boolean) =>
      (await m.lireTout<Fiche>(budget.table)).filter((f) => (f.est_formation === true) === formation).map((f) => f.id);

    const operations: [string, () => Promise<unknown>][] = [
      ['save new', () => enregistrerFiche(m, budget.table, valeurs(), 'u', h.entier(4) === 0)],
      [
        'edit',
        async () => {
          const formation = h.entier(4) === 0;
          const l = await ids(formation);
          if (l.length) await enregistrerFiche(m, budget.table, { id: h.parmi(l), ...valeurs() }, 'u', formation);
        },
      ],
      // A record saved again from the other world moves between the two lists.
      [
        'edit across worlds',
        async () => {
          const l = await ids(false);
          if (l.length) await enregistrerFiche(m, budget.table, { id: h.parmi(l) }, 'u', true);
        },
      ],
      ['bulk entry', () => creerFiches(m, budget.table, [valeurs(), valeurs(), valeurs()], 'u', h.entier(3) === 0)],
      [
        'delete',
        async () => {
          const l = [...(await ids(false)), ...(await ids(true))];
          const choisis = l.filter(() => h.entier(3) === 0);
          await supprimerFiches(m, budget.table, [...choisis, 'absent'], 'u');
        },
      ],
      ['examples', () => genererExemples(m, 'u')],
      ['clear examples', () => effacerExemples(m, 'u')],
      [
        'received tombstones',
        async () => {
          const l = await ids(false);
          if (l.length)
            await appliquerTombstones(
              m,
              [{ table: budget.table, id: h.parmi(l), deleted_at: 'x', deleted_by: 'v' }],
              'u',
            );
        },
      ],
      [
        'restore',
        async () => {
          const garder = (await m.lireTout<Fiche>(budget.table)).filter(() => h.entier(2) === 0);
          await m.transaction([budget.table], async (p) => {
            await p.vider(budget.table);
            await p.mettreLot(budget.table, garder);
          });
        },
      ],
    ];

    // Caches of every kind exist before the first write, so carrying them over is what is checked.
    for (const formation of mondes) vues(listes.get(formation) as readonly Fiche[]);
    const faites: string[] = [];
    for (let pas = 0; pas < 60; pas++) {
      const [nom, operation] = h.parmi(operations);
      faites.push(nom);
      await operation();
      for (const formation of mondes) {
        const enPlace = listes.get(formation) as readonly Fiche[];
        const relue = await chargerFiches(m, budget, formation);
        const contexte = `after ${faites.join(', ')} (training ${formation})`;
        expect(enPlace, contexte).toEqual(relue);
        expect(vues(enPlace), contexte).toEqual(vues(relue));
      }
      expect(await m.compterFiches(budget.table)).toBe(await compterEnLisant(m, budget.table));
    }
    expect(new Set(faites).size).toBe(operations.length);
    // Only module tables are announced, once per committed transaction.
    expect(changements.every((c) => [...c.keys()].every((t) => catalogueModules.some((x) => x.table === t)))).toBe(
      true,
    );
  });

  it('announce nothing for a transaction that fails, nor for other tables', async () => {
    const m = await magasinEssai();
    const recus: Changement[] = [];
    ecouterChangements(m, (c) => recus.push(c));
    await expect(
      m.transaction([budget.table], async (p) => {
        await p.mettre(budget.table, { id: 'a', est_formation: true });
        throw new Error('refus');
      }),
    ).rejects.toThrow('refus');
    await m.mettre('meta', { cle: 'x', valeur: 1 });
    expect(recus).toEqual([]);
    expect(await m.lireTout(TABLE_INDEX_FORMATION)).toEqual([]);
    // Another store's listeners hear nothing of this one.
    const autre = await magasinEssai();
    const entendus: Changement[] = [];
    ecouterChangements(autre, (c) => entendus.push(c));
    await enregistrerFiche(m, budget.table, { id: 'b' }, 'u');
    expect(entendus).toEqual([]);
    expect([...(recus[0]?.get(budget.table)?.fiches.keys() ?? [])]).toEqual(['b']);
  });

  it('name every table a committed transaction wrote, not those it only read, nor a failed one', async () => {
    const m = await magasinEssai();
    const recus: string[][] = [];
    ecouterEcritures(m, (tables) => recus.push([...tables].sort()));
    await m.transaction([budget.table, 'meta', 'comptes'], async (p) => {
      await p.lire('comptes', 'x');
      await p.mettre('meta', { cle: 'x', valeur: 1 });
      await p.supprimer(budget.table, 'absent');
    });
    await m.lireTout('meta');
    await expect(
      m.transaction(['parametres'], async (p) => {
        await p.mettre('parametres', { cle: 'y', valeur: 2 });
        throw new Error('refus');
      }),
    ).rejects.toThrow('refus');
    // A writer of several transactions is heard once, at its end.
    await regrouperChangements(m, async () => {
      await m.mettre('parametres', { cle: 'z', valeur: 3 });
      expect(recus).toHaveLength(1);
      await m.vider(epargne.table);
    });
    expect(recus).toEqual([
      [budget.table, 'meta'],
      [epargne.table, 'parametres'],
    ]);
  });

  it('announce examples loaded or cleared once, when every module is done', async () => {
    const m = await magasinEssai();
    const recus: Changement[] = [];
    ecouterChangements(m, (c) => recus.push(c));
    const n = await genererExemples(m, 'u');
    expect(recus).toHaveLength(1);
    const ecrites = [...(recus[0]?.values() ?? [])].reduce((total, t) => total + t.fiches.size, 0);
    expect([recus[0]?.size, ecrites]).toEqual([catalogueModules.length, n]);
    await effacerExemples(m, 'u');
    expect(recus).toHaveLength(2);
    expect([...(recus[1]?.get(budget.table)?.fiches.values() ?? [])]).toEqual(budget.exemples.map(() => null));
  });
});

describe('home counts from key counts', () => {
  it('leave training records out through saves, deletions, examples and moves between worlds', async () => {
    const m = await magasinEssai();
    const compter = () => Promise.all([m.compterFiches(budget.table), m.compterFiches(epargne.table)]);
    expect(await compter()).toEqual([0, 0]);
    await genererExemples(m, 'u');
    const exemples = [budget.exemples.length, epargne.exemples.length];
    expect(await compter()).toEqual(exemples);
    const reelle = await enregistrerFiche(m, budget.table, { libelle_operation: 'x' }, 'u');
    const [f1, f2] = await creerFiches(m, budget.table, [{}, {}], 'u', true);
    await enregistrerFiche(m, epargne.table, {}, 'u', true);
    expect(await compter()).toEqual([exemples[0]! + 1, exemples[1]]);
    // A training record saved outside training mode now counts; a real one saved in it no longer does.
    await enregistrerFiche(m, budget.table, { id: f1!.id }, 'u', false);
    await enregistrerFiche(m, budget.table, { id: reelle.id }, 'u', true);
    expect(await compter()).toEqual([exemples[0]! + 1, exemples[1]]);
    await supprimerFiches(m, budget.table, [f2!.id, f1!.id, 'absent'], 'u');
    expect(await compter()).toEqual([exemples[0], exemples[1]]);
    await effacerExemples(m, 'u');
    expect(await compter()).toEqual([0, 0]);
    await supprimerFiches(m, budget.table, [reelle.id], 'u');
    expect(await m.lireTout(TABLE_INDEX_FORMATION)).toEqual([{ table: epargne.table, id: expect.any(String) }]);
  });

  it('count a large table range by range, whatever its keys', async () => {
    const m = await magasinEssai();
    // Distinct ids spread like UUIDs (enough for the ranged count), and keys on and around
    // every range's edges.
    const ids = [
      ...Array.from(
        { length: 4_500 },
        (_, i) => `${(Math.imul(i + 1, 2654435761) >>> 0).toString(16).padStart(8, '0')}-x`,
      ),
      ...[...'0123456789abcdef'].flatMap((c) => [c, `${c}${'f'.repeat(8)}`]),
      '',
      'ex-module1-1',
      'FF',
      'zz',
      'éa',
    ];
    await m.mettreLot(
      budget.table,
      ids.map((id, i) => ({ id, est_formation: i % 7 === 0 })),
    );
    await enregistrerFiche(m, budget.table, { id: ids[3] }, 'u', true);
    expect(await m.compterFiches(budget.table)).toBe(await compterEnLisant(m, budget.table));
    expect(await m.compterFiches(budget.table)).toBe(ids.length - Math.ceil(ids.length / 7) - 1);
  });

  it('follow the last write of a record written twice in one batch', async () => {
    const m = await magasinEssai();
    await m.mettreLot(budget.table, [
      { id: 'a', est_formation: true },
      { id: 'b', est_formation: false },
      { id: 'a', est_formation: false },
      { id: 'b', est_formation: true },
    ]);
    expect(await m.compterFiches(budget.table)).toBe(1);
    expect(await m.compterFiches(budget.table)).toBe(await compterEnLisant(m, budget.table));
  });

  it('are exact on a database of the previous version once it is upgraded', async () => {
    const fabrique = new IDBFactory();
    // Version 2 had every table but the training index.
    const avant = await ouvrirMagasin({
      fabrique,
      schema: schemaBase.filter((t) => t.nom !== TABLE_INDEX_FORMATION),
      version: 2,
    });
    await avant.mettreLot(budget.table, [
      { id: 'a', est_formation: true },
      { id: 'b', est_formation: false },
      { id: 'c' },
      { id: 'd', est_formation: true },
    ]);
    await avant.mettreLot(epargne.table, [{ id: 'e', est_formation: true }]);
    avant.fermer();

    const m = await ouvrirMagasin({ fabrique });
    expect(await m.compterFiches(budget.table)).toBe(2);
    expect(await m.compterFiches(epargne.table)).toBe(0);
    await supprimerFiches(m, budget.table, ['a'], 'u');
    await enregistrerFiche(m, budget.table, { id: 'd' }, 'u', false);
    expect(await m.compterFiches(budget.table)).toBe(await compterEnLisant(m, budget.table));
    expect(await m.compterFiches(budget.table)).toBe(3);
  });
});

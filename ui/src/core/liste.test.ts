import { describe, expect, it } from 'vitest';
import { calculerChamps } from './calcul';
import { etatListeInitial, memoriserEtatListe, rappelerEtatListe } from './etatListe';
import { annoncerChangement, ecouterChangements, type ChangementTable } from './changements';
import { enregistrerFiche, supprimerFiches } from './fiches';
import {
  basculerTri,
  calculerIndicateurs,
  calculerTotaux,
  appliquerChangement,
  chargerFiches,
  chargerFichesParLots,
  chargerPremieres,
  premieresConnues,
  colonnesMontant,
  fichesAffichees,
  type EtatListe,
} from './liste';
import { magasinEssai } from './magasin/magasinEssai';
import { moduleParId } from './modules';
import { basculerSelection, basculerSelectionTout, retirerDeSelection } from './selection';
import type { DefinitionModule, Fiche } from './types';

const module1 = moduleParId('module1') as DefinitionModule;
const module5 = moduleParId('module5') as DefinitionModule;

function exemples(module: DefinitionModule): Fiche[] {
  return module.exemples.map((e, i) => ({
    ...calculerChamps(module, e),
    id: `ex-${module.id}-${i + 1}`,
    op_uuid: `op-ex-${module.id}-${i + 1}`,
    version_enregistrement: 1,
    cree_le: '2026-11-28T09:00:00.000Z',
    modifie_le: `2026-11-28T09:00:0${i}.000Z`,
    est_exemple: true,
    est_formation: false,
  }));
}

function reelle(valeurs: Record<string, unknown>): Fiche {
  return {
    id: 'c0ffee00-0000-4000-8000-000000000001',
    op_uuid: 'o',
    version_enregistrement: 1,
    cree_le: '',
    modifie_le: '',
    est_exemple: false,
    ...valeurs,
  };
}

const etat = (module: DefinitionModule, change: Partial<EtatListe> = {}): EtatListe => ({
  ...etatListeInitial(module),
  ...change,
});
const numeros = (l: readonly Fiche[], cle = 'numero_mvt') => l.map((f) => f[cle]);

describe('search and status filter', () => {
  const fiches = exemples(module1);

  it.each([
    ['electricite', ['BUD-PCL-002']],
    ['ÉLEC', ['BUD-PCL-002']],
    ['  Électricité ', ['BUD-PCL-002']],
    ['true', ['BUD-PCL-004', 'BUD-PCL-003', 'BUD-PCL-002', 'BUD-PCL-001']],
    ['ex-module1-3', ['BUD-PCL-003']],
    ['185000', ['BUD-PCL-001']],
    ['2026-11-28t09:00:03', ['BUD-PCL-004']],
    ['introuvable', []],
    ['', ['BUD-PCL-004', 'BUD-PCL-003', 'BUD-PCL-002', 'BUD-PCL-001']],
  ])('%j finds %j', (recherche, attendu) => {
    expect(
      numeros(
        fichesAffichees(fiches, etat(module1, { recherche, triColonne: 'numero_mvt', triSens: 'desc' }), module1),
      ),
    ).toEqual(attendu);
  });

  it('combines the exact status filter with the search', () => {
    const l = fichesAffichees(
      fiches,
      etat(module1, { recherche: 'tontine', filtreStatut: 'Validée', triColonne: 'numero_mvt', triSens: 'asc' }),
      module1,
    );
    expect(numeros(l)).toEqual(['BUD-PCL-001', 'BUD-PCL-003']);
    expect(fichesAffichees(fiches, etat(module1, { filtreStatut: 'validée' }), module1)).toEqual([]);
  });

  it('never matches across two records', () => {
    const fiches = [reelle({ id: 'a', x: 'fin ab' }), reelle({ id: 'b', x: 'cd debut' })].map((f) => ({
      ...f,
      op_uuid: '',
      cree_le: '',
    }));
    const ids = (recherche: string) => fichesAffichees(fiches, etat(module1, { recherche }), module1).map((f) => f.id);
    expect(ids('ab')).toEqual(['a']);
    // The first text ends with "ab" and the second starts with its id "b".
    expect(ids('abb')).toEqual([]);
    expect(ids('ab\u0000b')).toEqual([]);
    expect(ids('debut')).toEqual(['b']);
  });

  it('finds matches in every segment of a large list, at their edges too', () => {
    const n = 5000;
    const cibles = new Set([0, 997, 2047, 2048, 2049, 4095, 4096, 4999]);
    const fiches = Array.from({ length: n }, (_, i) =>
      reelle({ id: `f${i}`, libelle_operation: cibles.has(i) ? `Tontine ${i}` : `Marché ${i}` }),
    );
    const ids = fichesAffichees(fiches, etat(module1, { recherche: 'tontine' }), module1).map((f) => f.id);
    expect(new Set(ids)).toEqual(new Set([...cibles].map((i) => `f${i}`)));
    expect(ids).toHaveLength(cibles.size);
  });

  it('typing, erasing and typing anew finds what a search of a fresh list finds', () => {
    // Seeded: the same sequence on every run.
    let graine = 7;
    const hasard = (n: number) => {
      graine = (graine * 1103515245 + 12345) % 2 ** 31;
      return graine % n;
    };
    const mots = ['tontine', 'tonton', 'marché', 'Tôle', 'transport', 'loyer', 'ton7', 'école'];
    const fiches = Array.from({ length: 3000 }, (_, i) =>
      reelle({ id: `f${i}`, libelle_operation: `${mots[hasard(mots.length)]} ${hasard(100)}` }),
    );
    const frappes = ['t', 'to', 'ton', 'tont', 'tonti', 'ton', 'to', 'tol', 'tole', 'o', 'on', 'ton7', 'n 7', ''];
    for (let i = 0; i < 60; i++) {
      const mot = mots[hasard(mots.length)] as string;
      frappes.push(mot.slice(hasard(3), 1 + hasard(mot.length)), String(hasard(100)));
    }
    for (const recherche of frappes) {
      const e = etat(module1, { recherche });
      const ids = (l: readonly Fiche[]) => fichesAffichees(l, e, module1).map((f) => f.id);
      expect(ids(fiches), recherche).toEqual(ids([...fiches]));
    }
  });

  it('after changes applied in place, typing finds what a search of a fresh list finds', () => {
    let graine = 11;
    const hasard = (n: number) => {
      graine = (graine * 1103515245 + 12345) % 2 ** 31;
      return graine % n;
    };
    const mots = ['tontine', 'marché', 'loyer', 'école', 'riz'];
    let version = 0;
    const nouvelle = (id: string) =>
      reelle({
        id,
        op_uuid: `o${++version}`,
        modifie_le: `2026-12-01T00:00:${String(version).padStart(6, '0')}`,
        libelle_operation: `${mots[hasard(mots.length)]} ${hasard(50)}`,
      });
    // Three segments and more; loaded order is newest first.
    let liste: readonly Fiche[] = Array.from({ length: 5000 }, (_, i) => nouvelle(`f${i}`)).reverse();
    const recherches = ['t', 'to', 'ton', 'tontine 1', 'r', 'ri', 'riz 4', 'loyer 3', 'é', ''];
    const verifier = (apres: string) => {
      for (const recherche of recherches) {
        const e = etat(module1, { recherche });
        const ids = (l: readonly Fiche[]) => fichesAffichees(l, e, module1).map((f) => f.id);
        expect(ids(liste), `${apres}, "${recherche}"`).toEqual(ids([...liste]));
      }
    };
    verifier('loaded');
    for (let pas = 0; pas < 40; pas++) {
      const fiches = new Map<string, Fiche | null>();
      const genre = hasard(4);
      // An edit moves one record to the front; a bulk edit several; new records; deletions.
      const nombre = genre === 1 ? 1 + hasard(30) : 1;
      for (let k = 0; k < nombre; k++) {
        const id = genre === 2 ? `n${pas}-${k}` : (liste[hasard(liste.length)] as Fiche).id;
        fiches.set(id, genre === 3 ? null : nouvelle(id));
      }
      liste = appliquerChangement(liste, { videe: false, fiches }, module1, false);
      verifier(`step ${pas} (${genre})`);
    }
  });

  it('searches a record again after it was saved with new values', () => {
    const avant = [reelle({ libelle_operation: 'Pain' })];
    expect(fichesAffichees(avant, etat(module1, { recherche: 'pain' }), module1)).toHaveLength(1);
    const apres = [{ ...avant[0]!, libelle_operation: 'Riz' }];
    expect(fichesAffichees(apres, etat(module1, { recherche: 'pain' }), module1)).toHaveLength(0);
  });

  it('searches frozen records too, and leaves a record as it was stored', () => {
    const gelee = Object.freeze(reelle({ id: 'g', libelle_operation: 'Pâtes' }));
    const libre = reelle({ id: 'l', libelle_operation: 'Pâtisserie' });
    const copie = structuredClone(libre);
    const ids = fichesAffichees([gelee, libre], etat(module1, { recherche: 'pat' }), module1).map((f) => f.id);
    expect(ids.sort()).toEqual(['g', 'l']);
    // What the search keeps on a record is seen by no listing, copy or clone of it.
    expect(Object.keys(libre)).toEqual(Object.keys(copie));
    expect(structuredClone(libre)).toEqual(copie);
    expect({ ...libre }).toStrictEqual(copie);
  });
});

describe('sort', () => {
  it('orders JJ/MM/AAAA dates by year, month then day', () => {
    const l = fichesAffichees(exemples(module5), etat(module5), module5);
    expect(numeros(l, 'date_promise')).toEqual(['25/11/2026', '05/12/2026', '15/12/2026']);
  });

  it('orders amounts as numbers with an empty or non-numeric amount as 0', () => {
    const fiches = [
      ...exemples(module1),
      reelle({ numero_mvt: 'VIDE', montant_mvt: '' }),
      reelle({ numero_mvt: 'TEXTE', montant_mvt: 'n/a' }),
      reelle({ numero_mvt: 'GRAND', montant_mvt: 1850000 }),
    ];
    const l = fichesAffichees(fiches, etat(module1, { triColonne: 'montant_mvt', triSens: 'asc' }), module1);
    expect(l.map((f) => f.montant_mvt)).toEqual(['', 'n/a', 18500, 35000, 60000, 185000, 1850000]);
  });

  it('compares text with French collation', () => {
    const fiches = ['Zèbre', 'étage', 'Etable', 'abeille', 'Étage'].map((libelle_operation) =>
      reelle({ libelle_operation }),
    );
    const l = fichesAffichees(fiches, etat(module1, { triColonne: 'libelle_operation', triSens: 'asc' }), module1);
    expect(l.map((f) => f.libelle_operation)).toEqual(['abeille', 'Etable', 'étage', 'Étage', 'Zèbre']);
  });

  it('keeps the loaded order of equal keys in both directions', () => {
    const fiches = [
      reelle({ numero_mvt: 'recent', date_operation: '01/12/2026' }),
      reelle({ numero_mvt: 'ancien', date_operation: '01/12/2026' }),
      reelle({ numero_mvt: 'autre', date_operation: '02/12/2026' }),
    ];
    expect(numeros(fichesAffichees(fiches, etat(module1, { triSens: 'asc' }), module1))).toEqual([
      'recent',
      'ancien',
      'autre',
    ]);
    expect(numeros(fichesAffichees(fiches, etat(module1, { triSens: 'desc' }), module1))).toEqual([
      'autre',
      'recent',
      'ancien',
    ]);
  });

  it('toggles: same column flips, another column starts ascending', () => {
    const e = etat(module1);
    expect(e).toMatchObject({
      triColonne: 'date_operation',
      triSens: 'desc',
      filtreStatut: 'TOUS',
      recherche: '',
      scrollY: 0,
    });
    expect(basculerTri(e, 'date_operation').triSens).toBe('asc');
    expect(basculerTri(basculerTri(e, 'date_operation'), 'date_operation').triSens).toBe('desc');
    expect(basculerTri(e, 'montant_mvt')).toMatchObject({ triColonne: 'montant_mvt', triSens: 'asc' });
  });
});

describe('indicators over the shown list', () => {
  it('leave examples out while a real record is shown', () => {
    const fiches = [
      ...exemples(module1),
      reelle({ type_mouvement: 'Entrée', montant_mvt: 10000, statut: 'Validée', libelle_operation: 'Vente' }),
    ];
    const totalEntrees = (recherche: string) =>
      calculerIndicateurs(module1, fichesAffichees(fiches, etat(module1, { recherche }), module1))[0]?.valeur;
    expect(totalEntrees('')).toBe(10000);
    expect(totalEntrees('bud-pcl')).toBe(185000);
  });

  it('give the same figures from a shown list as from a plain copy of it', () => {
    const fiches = Object.freeze([
      ...exemples(module1),
      reelle({ id: 'r1', type_mouvement: 'ENTRÉE', montant_mvt: '2500', statut: 'Validée' }),
      reelle({ id: 'r2', type_mouvement: 'Sortie', montant_mvt: 700.5, statut: 'Annulée' }),
      reelle({ id: 'r3', type_mouvement: 'Sortie', montant_mvt: 'n/a', statut: 'Imprévu' }),
    ]);
    for (const recherche of ['', 'r', 'bud', 'validee', 'zzz']) {
      for (const filtreStatut of ['TOUS', 'Validée']) {
        const affichees = fichesAffichees(fiches, etat(module1, { recherche, filtreStatut }), module1);
        expect(calculerIndicateurs(module1, affichees)).toEqual(calculerIndicateurs(module1, [...affichees]));
      }
    }
    expect(calculerIndicateurs(module1, fichesAffichees(fiches, etat(module1), module1)).map((i) => i.valeur)).toEqual([
      2500, 0, 2500, 1,
    ]);
  });
});

describe('totals row', () => {
  it('sums finite numbers of each amount column, to two decimals', () => {
    const fiches = [
      reelle({ montant_mvt: 0.1 }),
      reelle({ montant_mvt: 0.2 }),
      reelle({ montant_mvt: 'x' }),
      reelle({}),
    ];
    expect(colonnesMontant(module1)).toEqual(['montant_mvt']);
    expect(colonnesMontant(module5)).toEqual(['montant_attendu', 'reste_a_payer']);
    expect(calculerTotaux(fiches, ['montant_mvt'])).toEqual({ libelle: 'Total (4)', sommes: { montant_mvt: 0.3 } });
    expect(calculerTotaux([], ['montant_mvt'])).toBeNull();
    expect(calculerTotaux(fiches, [])).toBeNull();
  });
});

describe('selection', () => {
  const shown = exemples(module1).slice(0, 3);

  it('select all compares counts', () => {
    expect([...basculerSelectionTout(new Set(['a']), shown)]).toEqual(shown.map((f) => f.id));
    expect(basculerSelectionTout(new Set(['x', 'y', 'z']), shown).size).toBe(0);
  });

  it('toggles one id and drops deleted ones only', () => {
    const s = basculerSelection(basculerSelection(new Set(['a']), 'b'), 'a');
    expect([...s]).toEqual(['b']);
    expect([...retirerDeSelection(new Set(['a', 'b', 'cache']), ['a'])]).toEqual(['b', 'cache']);
  });
});

describe('remembered list state', () => {
  it('starts from the module default, then returns what was remembered', () => {
    expect(rappelerEtatListe('module3')).toEqual({
      recherche: '',
      filtreStatut: 'TOUS',
      triColonne: 'date_echeance',
      triSens: 'asc',
      scrollY: 0,
    });
    const e = { ...rappelerEtatListe('module2'), recherche: 'santé', scrollY: 420 };
    memoriserEtatListe('module2', e);
    e.recherche = 'modifié après coup';
    expect(rappelerEtatListe('module2')).toMatchObject({ recherche: 'santé', scrollY: 420 });
    expect(() => rappelerEtatListe('module9')).toThrow('Module inconnu');
  });
});

describe('chargerFiches', () => {
  it('loads the current world only, most recently modified first', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    await m.mettreLot(t, [
      { id: 'ancien', modifie_le: '2026-11-01T00:00:00.000Z', est_exemple: false },
      { id: 'recu', modifie_le: '2026-11-03T00:00:00.000Z' },
      { id: 'formation', modifie_le: '2026-11-04T00:00:00.000Z', est_formation: true },
    ]);
    await enregistrerFiche(m, t, { id: 'neuf' }, 'u');
    expect((await chargerFiches(m, module1, false)).map((f) => f.id)).toEqual(['neuf', 'recu', 'ancien']);
    const formation = await chargerFiches(m, module1, true);
    expect(formation.map((f) => f.id)).toEqual(['formation']);
  });

  it('draws first the newest records of the current world, past the other world, from the index', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    const jour = (j: number) => `2026-11-${String(j).padStart(2, '0')}T00:00:00.000Z`;
    // Training records sit between the real ones in modification order.
    await m.mettreLot(t, [
      ...[1, 2, 3, 4, 5].map((j) => ({ id: `r${j}`, modifie_le: jour(j), est_formation: false })),
      ...[6, 7, 8].map((j) => ({ id: `f${j}`, modifie_le: jour(j), est_formation: true })),
      { id: 'r9b', modifie_le: jour(9) },
      { id: 'r9a', modifie_le: jour(9) },
    ]);
    const complete = await chargerFiches(m, module1, false);
    for (const [formation, nombre, attendu] of [
      [false, 4, ['r9a', 'r9b', 'r5', 'r4']],
      [true, 2, ['f8', 'f7']],
      [true, 10, ['f8', 'f7', 'f6']],
    ] as const) {
      const premieres = await chargerPremieres(m, module1, formation, nombre);
      expect(premieres?.map((f) => f.id)).toEqual(attendu);
    }
    // The same order as the full list, whose head it is.
    const premieres = await chargerPremieres(m, module1, false, 4);
    expect(premieres).toEqual(complete.slice(0, 4));
  });

  it('keeps the newest records of an opening for the next one, until a write to the table', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    await m.mettreLot(
      t,
      [1, 2, 3, 4].map((j) => ({ id: `r${j}`, modifie_le: `2026-11-0${j}T00:00:00.000Z` })),
    );
    expect(premieresConnues(m, module1, false, 3)).toBeNull();
    const premieres = await chargerPremieres(m, module1, false, 3);
    expect(premieresConnues(m, module1, false, 3)).toBe(premieres);
    // Read again unchanged, the same list comes back, so nothing drawn from it is drawn again.
    expect(await chargerPremieres(m, module1, false, 3)).toBe(premieres);
    // Another table's write leaves it; this table's drops it, and the next read has the write.
    await enregistrerFiche(m, module5.table, { id: 'autre' }, 'u');
    expect(premieresConnues(m, module1, false, 3)).toBe(premieres);
    await enregistrerFiche(m, t, { id: 'r2', libelle_operation: 'Modifiée' }, 'u');
    expect(premieresConnues(m, module1, false, 3)).toBeNull();
    const relues = await chargerPremieres(m, module1, false, 3);
    expect(relues?.map((f) => [f.id, f.libelle_operation])).toEqual([
      ['r2', 'Modifiée'],
      ['r4', undefined],
      ['r3', undefined],
    ]);
    expect(premieresConnues(m, module1, false, 3)).toBe(relues);

    // A write announced while the read runs: what it read may predate the write, so nothing is kept.
    const lue = { id: 'x', op_uuid: 'o', modifie_le: '2026-11-01T00:00:00.000Z' } as Fiche;
    let ecrire = true;
    const pendant = {
      lireSelonIndex: async <T>(): Promise<T[]> => {
        if (ecrire) annoncerChangement(pendant, new Map([[t, { videe: false, fiches: new Map() }]]));
        return [{ ...lue }] as T[];
      },
    };
    await chargerPremieres(pendant, module1, false, 3);
    expect(premieresConnues(pendant, module1, false, 3)).toBeNull();
    ecrire = false;
    const gardee = await chargerPremieres(pendant, module1, false, 3);
    expect(premieresConnues(pendant, module1, false, 3)).toBe(gardee);
  });

  it('reads from where the last newest records ended, and gives the same after writes and deletions', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    const instant = (j: number) =>
      `2026-11-01T00:${String(Math.floor(j / 60)).padStart(2, '0')}:${String(j % 60).padStart(2, '0')}.000Z`;
    await m.mettreLot(
      t,
      Array.from({ length: 30 }, (_, j) => ({
        id: `s${String(j).padStart(2, '0')}`,
        modifie_le: instant(j),
        est_formation: j % 3 === 0,
      })),
    );
    const tete = async () => (await chargerFiches(m, module1, false)).slice(0, 6);
    for (const etape of [
      async () => undefined,
      // Newer records, and an old one written again (it becomes the newest).
      () =>
        m.mettreLot(t, [
          { id: 'n1', modifie_le: instant(100) },
          { id: 's01', modifie_le: instant(101) },
        ]),
      // Enough of the newest deleted that the part read last time no longer holds six.
      () => supprimerFiches(m, t, ['n1', 's01', 's29', 's28', 's26', 's25'], 'u'),
      // More written since than one bounded request holds.
      () =>
        m.mettreLot(
          t,
          Array.from({ length: 40 }, (_, j) => ({
            id: `z${String(j).padStart(2, '0')}`,
            modifie_le: instant(200 + j),
          })),
        ),
    ]) {
      await etape();
      expect(await chargerPremieres(m, module1, false, 6)).toEqual(await tete());
    }
  });

  it('read in batches, gives the full read; writes committed between batches are applied after it', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    const jour = (j: number) =>
      `2026-11-${String(1 + (j % 28)).padStart(2, '0')}T00:00:${String(j % 60).padStart(2, '0')}.000Z`;
    await m.mettreLot(
      t,
      Array.from({ length: 40 }, (_, j) => ({
        id: `k${String(j).padStart(2, '0')}`,
        libelle_operation: `Opération ${j}`,
        modifie_le: jour(j),
        est_formation: j % 5 === 0,
      })),
    );
    for (const formation of [false, true]) {
      let pauses = 0;
      const ceder = async () => void pauses++;
      const parLots = await chargerFichesParLots(m, module1, formation, { ceder, lot: 7, budgetMs: Infinity });
      expect(parLots).toEqual(await chargerFiches(m, module1, formation));
      expect(pauses).toBe(5); // 40 records, batches of 7: 6 reads, a pause between two
    }

    // A record already read is edited, one not yet read is deleted, a new one lands past the end.
    const annonces: ChangementTable[] = [];
    const arreter = ecouterChangements(m, (c) => {
      const changement = c.get(t);
      if (changement) annonces.push(changement);
    });
    let pause = 0;
    const ecrire = async () => {
      pause++;
      if (pause === 2) {
        await enregistrerFiche(m, t, { id: 'k01', libelle_operation: 'Modifiée entre deux lots' }, 'u');
        await supprimerFiches(m, t, ['k33'], 'u');
        await enregistrerFiche(m, t, { id: 'zz-nouvelle', libelle_operation: 'Arrivée pendant la lecture' }, 'u');
      }
    };
    const lue = await chargerFichesParLots(m, module1, false, { ceder: ecrire, lot: 7, budgetMs: Infinity });
    arreter();
    const suivie = annonces.reduce((l, c) => appliquerChangement(l, c, module1, false), lue);
    expect(suivie).toEqual(await chargerFiches(m, module1, false));
    expect(suivie.find((f) => f.id === 'k01')?.libelle_operation).toBe('Modifiée entre deux lots');
  });

  it('keeps the objects of the records drawn first, unless they were written since', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    await m.mettreLot(
      t,
      Array.from({ length: 20 }, (_, j) => ({
        id: `n${String(j).padStart(2, '0')}`,
        libelle_operation: `Opération ${j}`,
        modifie_le: `2026-11-01T00:00:${String(j).padStart(2, '0')}.000Z`,
        op_uuid: `op-${j}`,
      })),
    );
    const premieres = (await chargerPremieres(m, module1, false, 5))!;
    const modifiee = premieres[2]!;
    await enregistrerFiche(m, t, { id: modifiee.id, libelle_operation: 'Changée après le dessin' }, 'u');
    const liste = await chargerFichesParLots(m, module1, false, {
      ceder: async () => undefined,
      lot: 7,
      budgetMs: Infinity,
      connues: premieres,
    });
    expect(liste).toEqual(await chargerFiches(m, module1, false));
    const parId = new Map(liste.map((f) => [f.id, f]));
    for (const p of premieres) expect(parId.get(p.id) === p).toBe(p !== modifiee);
    expect(parId.get(modifiee.id)?.libelle_operation).toBe('Changée après le dessin');
  });

  it('prepared in slices, shows, sorts, searches and sums as a list loaded in one go', async () => {
    const m = await magasinEssai();
    const t = module1.table;
    const mots = ['Tontine', 'Marché', 'Loyer', 'École'];
    await m.mettreLot(
      t,
      Array.from({ length: 3000 }, (_, j) => ({
        ...reelle({
          id: `p${String(j).padStart(4, '0')}`,
          libelle_operation: `${mots[j % 4]} ${j}`,
          categorie: mots[(j * 7) % 4],
          montant_mvt: (j * 7919) % 50_000,
          type_mouvement: j % 3 === 0 ? 'Entrée' : 'Sortie',
          statut: j % 5 === 0 ? 'Imprévu' : 'Validée',
        }),
        // Many equal times: the loaded order then rests on the ids.
        modifie_le: `2026-11-${String(1 + (j % 20)).padStart(2, '0')}T00:00:00.000Z`,
        est_exemple: j % 11 === 0,
      })),
    );
    let pauses = 0;
    const tri = { colonne: 'categorie', sens: 'desc' as const };
    const parTranches = await chargerFichesParLots(m, module1, false, {
      ceder: async () => void pauses++,
      lot: 500,
      budgetMs: 0,
      tri: () => tri,
    });
    const dUnCoup = await chargerFiches(m, module1, false);
    expect(parTranches).toEqual(dUnCoup);
    expect(pauses).toBeGreaterThan(20);
    for (const e of [
      { triColonne: tri.colonne, triSens: tri.sens },
      { recherche: 'école', triColonne: 'montant_mvt', triSens: 'asc' as const },
      { recherche: '99', filtreStatut: 'Imprévu', triColonne: 'date_operation', triSens: 'desc' as const },
    ]) {
      const a = fichesAffichees(parTranches, etat(module1, e), module1);
      const b = fichesAffichees(dUnCoup, etat(module1, e), module1);
      expect(a.map((f) => f.id)).toEqual(b.map((f) => f.id));
      expect(calculerIndicateurs(module1, a)).toEqual(calculerIndicateurs(module1, b));
    }
  });
});

// What the home panels show, computed from a reader of module tables. Plain code (no Preact, no
// browser window), so the same computation runs in the window or in a worker.
import {
  type Fiche,
  baseApercu,
  categorieRecente,
  echeancesAVenir,
  progressionObjectifs,
  propositionsDuMois,
  resumeBudget,
  type Echeance,
  type Objectif,
  type Proposition,
  type ResumeBudget,
  moduleParId,
} from '../../core';

/** Reads one module table's records. */
export type LectureTable = (table: string) => Promise<readonly Fiche[]>;

export interface Apercu {
  budget: ResumeBudget;
  /** Quick add's category per direction, or null when none was used yet. */
  categorieEntree: string | null;
  categorieSortie: string | null;
  echeances: Echeance[] | null;
  epargne: Objectif[] | null;
  projets: Objectif[] | null;
  /** Monthly entries and instalments still to enter this month. */
  propositions: Proposition[] | null;
}

const table = (id: string) => moduleParId(id)?.table ?? id;

async function lireBase(lire: LectureTable, moduleId: string): Promise<readonly Fiche[]> {
  return baseApercu(await lire(table(moduleId)));
}

/** Everything the panels show, from the five tables; `maintenant` fixes the month and today. */
export async function calculerApercu(
  lire: LectureTable,
  maintenant: Date,
  auBudget?: (a: Apercu) => void,
): Promise<Apercu> {
  const autres = Promise.all(['module2', 'module3', 'module4', 'module5'].map((id) => lireBase(lire, id)));
  autres.catch(() => undefined); // awaited below
  const budget = await lireBase(lire, 'module1');
  let apercu: Apercu = {
    budget: resumeBudget(budget, maintenant),
    categorieEntree: categorieRecente(budget, true),
    categorieSortie: categorieRecente(budget, false),
    echeances: null,
    epargne: null,
    projets: null,
    propositions: null,
  };
  auBudget?.(apercu);
  const [epargne, projets, credits, dettes] = (await autres) as [Fiche[], Fiche[], Fiche[], Fiche[]];
  apercu = {
    ...apercu,
    echeances: echeancesAVenir(credits, dettes, maintenant),
    epargne: progressionObjectifs(epargne, 'intitule_reserve'),
    projets: progressionObjectifs(projets, 'intitule_projet'),
    propositions: propositionsDuMois(budget, credits, maintenant),
  };
  return apercu;
}

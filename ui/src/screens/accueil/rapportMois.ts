// The month report's data: the home panels' own computation over the same reader, the open debts
// and claims, and who entered the month's budget records (from the journal, where this window
// keeps one). Each table is read once.
import {
  auteursDesFiches,
  baseApercu,
  budgetsDesParametres,
  dettesOuvertes,
  moduleParId,
  saisiesParPersonne,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  type EntreeJournal,
  type Fiche,
  type Magasin,
} from '../../core';
import type { Structure } from '../../access/structure';
import type { DonneesRapportMois } from '../../documents/rapportMois';
import { calculerApercu, type LectureTable } from './calculApercu';

const table = (id: string) => moduleParId(id)?.table ?? id;

function lectureUnique(lire: LectureTable): LectureTable {
  const lues = new Map<string, Promise<readonly Fiche[]>>();
  return (t) => {
    let l = lues.get(t);
    if (!l) lues.set(t, (l = lire(t)));
    return l;
  };
}

/** Identifier → full name of the accounts, and who created each budget record. */
async function auteurs(magasin: Magasin | null, tableBudget: string) {
  if (!magasin) return { auteurs: new Map<string, string>(), noms: new Map<string, string>() };
  const prefixe = `${tableBudget}:`;
  const [journal, comptes] = await Promise.all([
    magasin.lireSelonIndex<EntreeJournal>(TABLE_JOURNAL, 'action', {
      garder: (e) => {
        const x = e as Partial<EntreeJournal>;
        return x.action === 'CREATION' && typeof x.cible === 'string' && x.cible.startsWith(prefixe);
      },
    }),
    magasin.lireTout<{ identifiant?: unknown; nom_complet?: unknown }>(TABLE_COMPTES),
  ]);
  const noms = new Map<string, string>();
  for (const c of comptes) {
    if (typeof c.identifiant === 'string' && typeof c.nom_complet === 'string') noms.set(c.identifiant, c.nom_complet);
  }
  return { auteurs: auteursDesFiches(journal, tableBudget), noms };
}

export async function donneesRapportMois(
  lire: LectureTable,
  magasin: Magasin | null,
  structure: Structure,
  maintenant: Date,
): Promise<DonneesRapportMois> {
  const lecture = lectureUnique(lire);
  const tableBudget = table('module1');
  const [apercu, budget, dettes, qui] = await Promise.all([
    calculerApercu(lecture, maintenant),
    lecture(tableBudget).then(baseApercu),
    lecture(table('module5')).then(baseApercu),
    auteurs(magasin, tableBudget),
  ]);
  return {
    budget: apercu.budget,
    budgets: budgetsDesParametres(structure),
    epargne: apercu.epargne ?? [],
    projets: apercu.projets ?? [],
    echeances: apercu.echeances ?? [],
    ...dettesOuvertes(dettes),
    saisies: saisiesParPersonne(budget, apercu.budget.mois, qui.auteurs, qui.noms),
    devise: structure.devise || 'FCFA',
    maintenant,
  };
}

// Reading and writing the table "formation", and what the training screen counts. The rows stay
// on this device: they are never journaled, packaged, backed up or sent over the Wi-Fi.

import { catalogueModules, type DefinitionModule, type Fiche, type Magasin, TABLE_FORMATION } from '../core';
import { noterQuiz, type IssueQuiz, type ResultatFormation } from './quiz';
import { SEUIL_REUSSITE } from './identite';

/** The learner's rows by module id. Accounts sharing a `nom_complet` share them. */
export async function lireResultats(magasin: Magasin, apprenant: string): Promise<Map<string, ResultatFormation>> {
  const lignes = await magasin.lireTout<ResultatFormation>(TABLE_FORMATION);
  return new Map(lignes.filter((l) => l.apprenant_id === apprenant).map((l) => [l.module_id, l]));
}

/** Training records per module id, whoever made them. */
export async function compterFichesFormation(magasin: Magasin): Promise<Record<string, number>> {
  const comptes: Record<string, number> = {};
  for (const module of catalogueModules) {
    const fiches = await magasin.lireTout<Fiche>(module.table);
    comptes[module.id] = fiches.filter((f) => f.est_formation === true).length;
  }
  return comptes;
}

/** Marks an attempt against the stored row and writes the new row, in one transaction. */
export async function enregistrerEvaluation(
  magasin: Magasin,
  module: DefinitionModule,
  apprenant: string,
  reponses: Readonly<Record<string, number>>,
  maintenant: Date,
): Promise<IssueQuiz> {
  return magasin.transaction([TABLE_FORMATION], async (portee) => {
    const stocke = await portee.lire<ResultatFormation>(TABLE_FORMATION, `${apprenant}::${module.id}`);
    const issue = noterQuiz(module, apprenant, reponses, stocke, maintenant);
    if (issue.complet) await portee.mettre(TABLE_FORMATION, issue.ligne);
    return issue;
  });
}

export function modulesReussis(resultats: ReadonlyMap<string, ResultatFormation>): number {
  return catalogueModules.filter((m) => (resultats.get(m.id)?.note ?? 0) >= SEUIL_REUSSITE).length;
}

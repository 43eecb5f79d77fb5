// The five-question evaluation of a module and its marking. Pure: the caller passes the stored
// row and the instant, and writes the row it gets back.

import { dateDuJour, type DefinitionModule } from '../core';
import { NOMBRE_QUESTIONS, POINTS_PAR_QUESTION, SEUIL_REUSSITE } from './identite';

export interface Question {
  id: string;
  intitule: string;
  options: readonly [string, string, string];
  /** Index of the correct option. */
  bonne: number;
}

/** One row of the table "formation": a learner's best result on one module. */
export interface ResultatFormation {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

export function questionsQuiz(module: DefinitionModule): Question[] {
  const champ = module.champs.find((c) => c.obligatoire === true) ?? module.champs[0];
  return [
    {
      id: 'q1',
      intitule: `Quel objet métier principal gère le module « ${module.nom} » ?`,
      options: [module.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonne: 0,
    },
    {
      id: 'q2',
      intitule: `Lequel de ces champs appartient au formulaire du module « ${module.nom} » ?`,
      options: ['Clé API distante', champ?.libelle ?? 'Référence', 'Mot de passe serveur'],
      bonne: 1,
    },
    {
      id: 'q3',
      intitule: "Quel document officiel ce module permet-il d'éditer ?",
      options: ['Aucun document', module.documents[0]?.nom ?? `Document ${module.nom} A4`, 'Une page web externe'],
      bonne: 1,
    },
    {
      id: 'q4',
      intitule: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonne: 0,
    },
    {
      id: 'q5',
      intitule: "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonne: 1,
    },
  ];
}

export const MESSAGE_QUIZ_INCOMPLET = "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.";

export function idResultat(apprenant: string, moduleId: string): string {
  return `${apprenant}::${moduleId}`;
}

/** Last four digits of the instant in milliseconds. */
function quatreChiffres(maintenant: Date): string {
  return String(maintenant.getTime()).slice(-4).padStart(4, '0');
}

export function referenceCertificat(moduleId: string, maintenant?: Date): string {
  const base = `CERT-PCL-${moduleId.toUpperCase()}`;
  return maintenant ? `${base}-${quatreChiffres(maintenant)}` : base;
}

export function referenceDiplome(maintenant: Date): string {
  return `DIPL-PCL-${quatreChiffres(maintenant)}`;
}

export type IssueQuiz =
  | { complet: false; message: string }
  | { complet: true; bonnes: number; note: number; reussi: boolean; ligne: ResultatFormation; message: string };

/**
 * Marks the answers (option index per question id). The row keeps the best note, the first
 * reference and the first pass dates; the message speaks of this attempt only.
 */
export function noterQuiz(
  module: DefinitionModule,
  apprenant: string,
  reponses: Readonly<Record<string, number>>,
  stocke: ResultatFormation | undefined,
  maintenant: Date,
): IssueQuiz {
  const questions = questionsQuiz(module);
  if (questions.some((q) => reponses[q.id] === undefined)) return { complet: false, message: MESSAGE_QUIZ_INCOMPLET };
  const bonnes = questions.filter((q) => reponses[q.id] === q.bonne).length;
  const note = bonnes * POINTS_PAR_QUESTION;
  const gardee = Math.max(stocke?.note ?? 0, note);
  const reussiGarde = gardee >= SEUIL_REUSSITE;
  const aujourdhui = dateDuJour(maintenant);
  const ligne: ResultatFormation = {
    id: idResultat(apprenant, module.id),
    apprenant_id: apprenant,
    module_id: module.id,
    etat: reussiGarde ? 'reussi' : 'en_cours',
    note: gardee,
    reference: stocke?.reference ?? referenceCertificat(module.id, maintenant),
  };
  const dateReussite = stocke?.date_reussite ?? (reussiGarde ? aujourdhui : undefined);
  const dateDelivrance = stocke?.date_delivrance ?? (reussiGarde ? aujourdhui : undefined);
  if (dateReussite !== undefined) ligne.date_reussite = dateReussite;
  if (dateDelivrance !== undefined) ligne.date_delivrance = dateDelivrance;
  const reussi = note >= SEUIL_REUSSITE;
  const message = reussi
    ? `Évaluation réussie pour « ${module.nom} » : ${note}/20 (${bonnes}/${NOMBRE_QUESTIONS} bonnes réponses). Certificat officiel débloqué !`
    : `Note obtenue : ${note}/20 (${bonnes}/${NOMBRE_QUESTIONS}). Le seuil requis est de 14/20 — relisez le guide et réessayez.`;
  return { complet: true, bonnes, note, reussi, ligne, message };
}

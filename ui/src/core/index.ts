// Public face of the records core for the screens, access, exchange, documents and training.
export type * from './types';

export { catalogueModules } from './catalogue';
export { calculerChamps } from './calcul';
export {
  moduleParId,
  moduleParTable,
  tablesModules,
  champParCle,
  champStatut,
  champsCalcules,
  champsMontant,
} from './modules';
export { estActive, estEntree } from './formules';

export {
  verifierDate,
  isoVersAffichage,
  dateDuJour,
  masquerDateSaisie,
  verifierDateSaisie,
  segmentDate,
  messageDateInexistante,
  normaliserDate,
  MESSAGE_FORMAT_DATE,
  MESSAGE_MOIS,
  MESSAGE_ANNEE,
  MESSAGE_JOUR,
  MESSAGE_DATE_OBLIGATOIRE,
  NOMS_MOIS,
  type VerificationDate,
  type VerificationSaisie,
} from './dates';
export { lireNombreSaisi, afficherNombreSaisi, formaterMontant, DEVISE_PAR_DEFAUT } from './nombres';
export {
  estChampMontant,
  LIBELLE_CHOIX_VIDE,
  classeStatut,
  valeursParDefaut,
  validerFiche,
  messageObligatoire,
  messageNegatif,
  type ClasseStatut,
} from './champs';
export { nombreOuZero, texteValeur } from './valeurs';

export { ouvrirMagasin, magasinApplication, type OptionsOuverture } from './magasin/magasinIdb';
export { lireParLots } from './magasin/lectureParLots';
export type { Magasin, Portee, CleMagasin, OptionsLectureIndex } from './magasin/magasin';
export {
  IDENTIFIANT_APPLICATION,
  NOM_BASE,
  VERSION_BASE,
  TABLE_COMPTES,
  TABLE_PARAMETRES,
  TABLE_JOURNAL,
  TABLE_META,
  TABLE_FORMATION,
  TABLE_INDEX_FORMATION,
  TABLE_VERSEMENTS,
  schemaBase,
} from './magasin/schema';

export { creerFiches, enregistrerFiche, supprimerFiches } from './fiches';
export {
  enregistrerVersement,
  enregistrerVersementDans,
  tablesVersement,
  lireVersements,
  trierVersements,
  regleVersement,
  resteDu,
  appliquerVersement,
  lireMontantVersement,
  verifierDemande,
  valeursEntreeBudget,
  sensEntreeBudget,
  canauxVersement,
  messageDepassement,
  estVersementApplique,
  LIBELLE_MONTANT_VERSEMENT,
  MESSAGE_VERSEMENT_FICHE_ABSENTE,
  MESSAGE_VERSEMENT_MODULE,
  type Versement,
  type DemandeVersement,
  type ContexteVersement,
  type ResultatVersement,
} from './versements';
export { appliquerVersementDistant, type VersementDistant, type IssueVersementDistant } from './versementsDistants';
export {
  appliquerChangementDistant,
  appliquerChangementsDistants,
  refuserChangementDistant,
  oublierMarquesDistantes,
  marquesDistantes,
  type ChangementDistant,
  type IssueChangement,
} from './changementsDistants';
export {
  PREFIXE_CONFLIT_GARDE,
  lireConflitsGardes,
  oublierConflitGardeDans,
  oublierConflitsGardesDans,
  type ConflitGarde,
} from './conflitsGardes';
export {
  lireTombstones,
  fusionnerTombstones,
  appliquerTombstones,
  appliquerTombstonesDans,
  fusionner as fusionnerListesTombstones,
  cleTombstone,
  retirerTombstoneDans,
  retirerTombstonesDepassesDans,
  fusionnerTombstonesDans,
  suppressionAnterieure,
  CLE_TOMBSTONES,
  LIMITE_TOMBSTONES,
  type ResultatTombstones,
  type SuppressionContestee,
} from './tombstones';
export { genererExemples, effacerExemples, idExemple } from './exemples';
export {
  journaliser,
  verifierJournal,
  lireJournalRecent,
  messageVerification,
  empreinteEntree,
  GENESE_JOURNAL,
  UTILISATEUR_SANS_SESSION,
  ACTIONS_JOURNAL,
  type DemandeJournal,
} from './journal';

export {
  chargerFiches,
  chargerFichesParLots,
  chargerPremieres,
  premieresConnues,
  appliquerChangement,
  preparerListe,
  fichesAffichees,
  calculerIndicateurs,
  basculerTri,
  calculerTotaux,
  colonnesMontant,
  FILTRE_TOUS,
  type EtatListe,
  type IndicateurCalcule,
  type TotauxListe,
} from './liste';
export {
  PERIODE_TOUS,
  PERIODE_MOIS_COURANT,
  PERIODE_MOIS_DERNIER,
  champPeriode,
  filtrerPeriode,
  moisDePeriode,
  moisPresents,
  MoisAuFil,
  memoriserPeriode,
  rappelerPeriode,
  type Periode,
} from './periode';
export {
  libelleMois,
  libelleMoisCourt,
  moisDe,
  baseApercu,
  resumeBudget,
  categorieRecente,
  echeancesAVenir,
  texteDelai,
  rappelPossible,
  progressionObjectifs,
  textePourcentage,
  messageRappel,
  type CleMois,
  type MoisBudget,
  type ResumeBudget,
  type Echeance,
  type Objectif,
} from './apercu';
export { montantEnLettres, nombreEnLettres, FRANCS_CFA, type UniteMonetaire } from './montantEnLettres';
export {
  dettesOuvertes,
  auteursDesFiches,
  saisiesParPersonne,
  PERSONNE_INCONNUE,
  type DetteOuverte,
  type SaisiesPersonne,
} from './rapportMois';
export {
  CLE_BUDGETS,
  slugCategorie,
  montantBudget,
  lireBudgets,
  budgetsDesParametres,
  budgetDe,
  avecBudget,
  etatBudget,
  type Budgets,
  type EtatBudget,
  type NiveauBudget,
} from './budgets';
export {
  CLE_RECURRENCE_JOUR,
  CLE_RECURRENCE_DE,
  CLE_RECURRENCE_IGNORES,
  MESSAGE_JOUR_RECURRENCE,
  jourRecurrence,
  moisIgnores,
  regleDOrigine,
  moisSuivant,
  propositionsDuMois,
  mensualiteDue,
  valeursDepuisRegle,
  ignoresAvec,
  jourParDefaut,
  type Proposition,
  type NatureProposition,
} from './recurrences';
export { canalHabituel, saisirMensualite, MESSAGE_ECHEANCE_DEJA_SAISIE, type DemandeMensualite } from './mensualites';
export { cederAuNavigateur } from './tranches';
export { etatListeInitial, memoriserEtatListe, rappelerEtatListe } from './etatListe';
export { basculerSelection, basculerSelectionTout, retirerDeSelection } from './selection';
export { normaliserRecherche } from './recherche';
export {
  analyserSms,
  lireMessageSms,
  LIMITE_CARACTERES_SMS,
  LIMITE_MESSAGES_SMS,
  type AnalyseSms,
  type OperationSms,
  type CanalSms,
} from './capture/smsMobileMoney';
export { preparerAjoutSms, messageAjoutSms, motifSms, type AjoutSms } from './capture/budgetSms';

export { nouvelUuid, sha256Hex, nouveauSel, empreinteSecret, octetsAleatoires, ITERATIONS_PBKDF2 } from './crypto';
export { maintenantIso } from './horloge';
export {
  ecouterChangements,
  annoncerChangement,
  ecouterEcritures,
  type EcouteurEcritures,
  type Changement,
  type ChangementTable,
  type EcouteurChangement,
} from './changements';

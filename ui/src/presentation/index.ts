// Public face of the presentation layer: how records and fields are labelled, laid out and
// formatted. Screens, documents and exports read it; it reads only the records core.
export {
  presentationChamp,
  libelleCourtFormulaire,
  libelleAvecDevise,
  estCleTelephone,
  largeurEmEstimee,
  type PresentationChamp,
} from './champ';
export {
  colonnesCompactes,
  colonnesCompletes,
  colonneCompacte,
  libelleCourtColonne,
  enteteComplete,
  enteteCompacte,
  referenceFiche,
  type ColonneCompacte,
} from './colonnes';
export { texteCellule, celluleADroite, largeurColonne, LARGEUR_MIN_TABLE } from './cellules';
export {
  disposerFormulaire,
  pourcentages,
  profilLargeur,
  POIDS_PROFIL,
  type DispositionChamp,
  type ProfilLargeur,
} from './disposition';
export {
  texteCompte,
  texteSuppression,
  libelleSelection,
  titreFiche,
  MESSAGES_ROLE,
  MESSAGE_CREE,
  MESSAGE_MODIFIE,
} from './textes';
export {
  ajusterTitre,
  ajusterElementTitre,
  BORNES_TITRE_ENTETE,
  BORNES_TITRE_VERROUILLAGE,
  type BornesTitre,
  type TailleTitre,
} from './ajustementTitre';

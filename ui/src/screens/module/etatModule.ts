// The module screen's state as plain data and pure transitions, like navigation.ts for the frame:
// which view shows, the open record, the form, the dialogs and the message box. The user's
// actions (actions/) do the store work and the scrolling, then report here what happened.

import { retirerDeSelection, type Fiche, type Valeurs } from '../../core';
import type { VueModule } from '../navigation';

export interface EtatFormulaire {
  valeurs: Valeurs;
  editionId: string | null;
  versionBase: number;
  erreurs: Record<string, string>;
  modifie: boolean;
  dialogueQuitter: boolean;
}

export interface Suppression {
  ids: string[];
  libelle: string;
  /** Confirmed, the store has not answered yet (the dialog shows it busy). */
  enCours: boolean;
}

export interface EtatModule {
  /** Null until the first read answers. */
  fiches: readonly Fiche[] | null;
  /**
   * "partiel" while only the newest records are drawn and the rest of the table is being read:
   * figures over the whole list (indicators, count, totals) and whole-list actions wait.
   */
  chargement: 'partiel' | 'complet';
  selection: ReadonlySet<string>;
  vue: VueModule;
  ficheOuverte: Fiche | null;
  formulaire: EtatFormulaire | null;
  suppression: Suppression | null;
  /** The compact table's per-record action sheet. */
  feuille: Fiche | null;
  /** The record a payment is being entered for (its dialog is open). */
  versement: Fiche | null;
  /** Belongs to the view and the action that set it: a move to another view or record clears it. */
  message: string;
}

export type EvenementModule =
  | { type: 'fiches-lues'; fiches: readonly Fiche[] }
  | { type: 'premieres-lues'; fiches: readonly Fiche[] }
  /** A committed write applied to the list shown, whether complete or not. */
  | { type: 'liste-changee'; fiches: readonly Fiche[] }
  | { type: 'lecture-echouee'; message: string }
  | { type: 'message'; texte: string }
  | { type: 'selection'; selection: ReadonlySet<string> }
  | { type: 'fiche-ouverte'; fiche: Fiche }
  | { type: 'formulaire-ouvert'; formulaire: EtatFormulaire }
  | { type: 'valeurs-changees'; valeurs: Valeurs }
  | { type: 'valeurs-refusees'; erreurs: Record<string, string> }
  | { type: 'enregistrement-refuse'; message: string }
  | { type: 'enregistre'; fiche: Fiche; fiches: readonly Fiche[] | null; message: string }
  | { type: 'dialogue-quitter'; ouvert: boolean }
  | { type: 'liste' }
  | { type: 'suppression-demandee'; ids: string[]; libelle: string }
  | { type: 'suppression-annulee' }
  | { type: 'suppression-lancee' }
  | { type: 'supprime'; ids: readonly string[]; fiches: readonly Fiche[] | null; message: string }
  | { type: 'suppression-echouee'; message: string }
  | { type: 'feuille'; fiche: Fiche | null }
  | { type: 'versement'; fiche: Fiche | null };

export function etatModuleInitial(): EtatModule {
  return {
    fiches: null,
    chargement: 'complet',
    selection: new Set(),
    vue: 'liste',
    ficheOuverte: null,
    formulaire: null,
    suppression: null,
    feuille: null,
    versement: null,
    message: '',
  };
}

const AUCUNE: readonly Fiche[] = Object.freeze([]);

function versListe(etat: EtatModule): EtatModule {
  return { ...etat, vue: 'liste', formulaire: null };
}

export function transitionModule(etat: EtatModule, ev: EvenementModule): EtatModule {
  switch (ev.type) {
    case 'fiches-lues':
      return { ...etat, fiches: ev.fiches, chargement: 'complet' };
    case 'premieres-lues':
      // Too late once the full list is there; they replace those drawn from the last opening.
      return etat.fiches === null || etat.chargement === 'partiel'
        ? { ...etat, fiches: ev.fiches, chargement: 'partiel' }
        : etat;
    case 'liste-changee':
      return { ...etat, fiches: ev.fiches };
    case 'lecture-echouee':
      return { ...etat, fiches: AUCUNE, chargement: 'complet', message: ev.message };
    case 'message':
      return { ...etat, message: ev.texte };
    case 'selection':
      return { ...etat, selection: ev.selection };
    case 'fiche-ouverte': {
      const meme = etat.vue === 'fiche' && etat.ficheOuverte?.id === ev.fiche.id;
      return { ...etat, ficheOuverte: ev.fiche, vue: 'fiche', message: meme ? etat.message : '' };
    }
    case 'formulaire-ouvert':
      return {
        ...etat,
        formulaire: ev.formulaire,
        vue: 'formulaire',
        message: etat.vue === 'formulaire' ? etat.message : '',
      };
    case 'valeurs-changees':
      return etat.formulaire
        ? { ...etat, formulaire: { ...etat.formulaire, valeurs: ev.valeurs, modifie: true } }
        : etat;
    case 'valeurs-refusees':
      return etat.formulaire
        ? { ...etat, formulaire: { ...etat.formulaire, erreurs: ev.erreurs, dialogueQuitter: false } }
        : etat;
    case 'enregistrement-refuse':
      // The form stays open with every value.
      return {
        ...etat,
        message: ev.message,
        formulaire: etat.formulaire ? { ...etat.formulaire, dialogueQuitter: false } : null,
      };
    case 'enregistre':
      return { ...versListe(etat), fiches: ev.fiches ?? etat.fiches, ficheOuverte: ev.fiche, message: ev.message };
    case 'dialogue-quitter':
      return etat.formulaire ? { ...etat, formulaire: { ...etat.formulaire, dialogueQuitter: ev.ouvert } } : etat;
    case 'liste':
      return { ...versListe(etat), message: etat.vue === 'liste' ? etat.message : '' };
    case 'suppression-demandee':
      return { ...etat, suppression: { ids: ev.ids, libelle: ev.libelle, enCours: false } };
    case 'suppression-annulee':
      return { ...etat, suppression: null };
    case 'suppression-lancee':
      return etat.suppression ? { ...etat, suppression: { ...etat.suppression, enCours: true } } : etat;
    case 'supprime': {
      const ficheSupprimee =
        etat.vue === 'fiche' && etat.ficheOuverte !== null && ev.ids.includes(etat.ficheOuverte.id);
      const suivant: EtatModule = {
        ...etat,
        fiches: ev.fiches ?? etat.fiches,
        selection: retirerDeSelection(etat.selection, ev.ids),
        suppression: null,
        message: ev.message,
      };
      return ficheSupprimee ? versListe(suivant) : suivant;
    }
    case 'suppression-echouee':
      return { ...etat, suppression: null, message: ev.message };
    case 'feuille':
      return { ...etat, feuille: ev.fiche };
    case 'versement':
      return { ...etat, versement: ev.fiche };
  }
}

/** What Back does on the module screen: closes its dialogs first, then goes back to the list. */
export type RetourModule =
  { pris: false } | { pris: true; etat: EtatModule; quitterFormulaire?: boolean; versListe?: boolean };

export function retourModule(etat: EtatModule): RetourModule {
  if (etat.formulaire?.dialogueQuitter)
    return { pris: true, etat: transitionModule(etat, { type: 'dialogue-quitter', ouvert: false }) };
  if (etat.suppression) return { pris: true, etat: transitionModule(etat, { type: 'suppression-annulee' }) };
  if (etat.versement) return { pris: true, etat: transitionModule(etat, { type: 'versement', fiche: null }) };
  if (etat.feuille) return { pris: true, etat: transitionModule(etat, { type: 'feuille', fiche: null }) };
  if (etat.vue === 'formulaire') return { pris: true, etat, quitterFormulaire: true };
  if (etat.vue === 'fiche') return { pris: true, etat, versListe: true };
  return { pris: false };
}

/** Whether a dialog of the screen is open (Escape then acts as Back). */
export function dialogueOuvert(etat: EtatModule): boolean {
  return (
    etat.suppression !== null ||
    etat.feuille !== null ||
    etat.versement !== null ||
    etat.formulaire?.dialogueQuitter === true
  );
}

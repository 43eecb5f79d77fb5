// Navigation state of the frame as plain data and pure transitions, so the back stack and the
// unsaved-input guard can be tested without a browser. The frame applies the returned state and
// runs the arrival effects the screens' descriptors name. Which screen guards unsaved input and
// which takes Back first is read from those descriptors.

import { descripteurEcran, type IdEcran } from './ecrans';

export type { IdEcran };
export type VueModule = 'liste' | 'formulaire' | 'fiche';

export interface Place {
  ecran: IdEcran;
  moduleId?: string;
}

export type Deplacement =
  { type: 'ecran'; ecran: IdEcran; reinitialiser: boolean } | { type: 'module'; moduleId: string };

export interface EtatNavigation {
  ecran: IdEcran;
  moduleId: string;
  /** Oldest first, at most TAILLE_PILE places. */
  pile: Place[];
  vueModule: VueModule;
  formulaireModifie: boolean;
  enAttente: Deplacement | null;
  menuModulesOuvert: boolean;
  menuPlusOuvert: boolean;
  barreLateraleRepliee: boolean;
}

export const TAILLE_PILE = 40;

export function etatNavigationInitial(premierModule = 'module1'): EtatNavigation {
  return {
    ecran: 'accueil',
    moduleId: premierModule,
    pile: [],
    vueModule: 'liste',
    formulaireModifie: false,
    enAttente: null,
    menuModulesOuvert: false,
    menuPlusOuvert: false,
    barreLateraleRepliee: false,
  };
}

/** What the frame must do after a transition: the screen arrived on, if the screen changed hands. */
export interface Transition {
  etat: EtatNavigation;
  arrivee: IdEcran | null;
}

function fermerMenus(etat: EtatNavigation): EtatNavigation {
  return { ...etat, menuModulesOuvert: false, menuPlusOuvert: false };
}

function empiler(etat: EtatNavigation, destination: Place): Place[] {
  const courante: Place =
    etat.ecran === 'module' ? { ecran: 'module', moduleId: etat.moduleId } : { ecran: etat.ecran };
  if (courante.ecran === destination.ecran && courante.moduleId === destination.moduleId) return etat.pile;
  return [...etat.pile, courante].slice(-TAILLE_PILE);
}

/** Makes the move without asking the guard. */
export function executerDeplacement(etat: EtatNavigation, dep: Deplacement): Transition {
  const base = { ...fermerMenus(etat), formulaireModifie: false, vueModule: 'liste' as VueModule, enAttente: null };
  if (dep.type === 'module') {
    const pile = empiler(etat, { ecran: 'module', moduleId: dep.moduleId });
    return { etat: { ...base, pile, ecran: 'module', moduleId: dep.moduleId }, arrivee: 'module' };
  }
  const pile = dep.reinitialiser || dep.ecran === 'accueil' ? [] : empiler(etat, { ecran: dep.ecran });
  return { etat: { ...base, pile, ecran: dep.ecran }, arrivee: dep.ecran };
}

/** A move asked by the user: held back behind the dialog while a record form holds unsaved input. */
export function demanderDeplacement(etat: EtatNavigation, dep: Deplacement): Transition {
  if (etat.formulaireModifie && descripteurEcran(etat.ecran).gardeSaisie) {
    return { etat: { ...fermerMenus(etat), enAttente: dep }, arrivee: null };
  }
  return executerDeplacement(etat, dep);
}

export function continuerSaisie(etat: EtatNavigation): EtatNavigation {
  return { ...etat, enAttente: null };
}

export function quitterSansEnregistrer(etat: EtatNavigation): Transition {
  const dep = etat.enAttente;
  const nettoye = { ...etat, enAttente: null, formulaireModifie: false };
  return dep ? executerDeplacement(nettoye, dep) : { etat: nettoye, arrivee: null };
}

/**
 * Dialogs owned by other parts of the interface, and screens with their own Back (the module
 * screen), that may take the Back action first.
 */
export type IntercepteurRetour = 'calendrier' | 'sauvegarde' | 'conflit' | IdEcran;

/**
 * Back, by the first applicable rule: calendar, unsaved-input dialog, backup dialog, conflict
 * dialog, open menus, the shown screen's own Back, then the stack (or home). The step does not
 * pass through the guard.
 */
export function retour(etat: EtatNavigation, intercepter: (qui: IntercepteurRetour) => boolean): Transition {
  const rien = { etat, arrivee: null };
  if (intercepter('calendrier')) return rien;
  if (etat.enAttente) return { etat: continuerSaisie(etat), arrivee: null };
  if (intercepter('sauvegarde') || intercepter('conflit')) return rien;
  if (etat.menuModulesOuvert || etat.menuPlusOuvert) return { etat: fermerMenus(etat), arrivee: null };
  if (descripteurEcran(etat.ecran).retourPropre && intercepter(etat.ecran)) return rien;

  let destination: Place;
  let pile = etat.pile;
  const derniere = pile[pile.length - 1];
  if (derniere) {
    destination = derniere;
    pile = pile.slice(0, -1);
  } else if (etat.ecran !== 'accueil') {
    destination = { ecran: 'accueil' };
  } else {
    return rien;
  }
  const suivant: EtatNavigation = {
    ...etat,
    pile,
    ecran: destination.ecran,
    moduleId: destination.ecran === 'module' && destination.moduleId ? destination.moduleId : etat.moduleId,
    formulaireModifie: false,
    vueModule: 'liste',
  };
  return { etat: suivant, arrivee: destination.ecran };
}

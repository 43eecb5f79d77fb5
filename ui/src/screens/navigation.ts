// Navigation state of the frame as plain data and pure transitions, so the back stack and the
// unsaved-input guard can be tested without a browser. The frame applies the returned state and
// runs the arrival effects (counts, journal reload…) itself.

export type IdEcran = 'accueil' | 'module' | 'parametres' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';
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
  if (etat.ecran === 'module' && etat.formulaireModifie) {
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

/** Dialogs and screens owned by other parts of the interface that may take the Back action first. */
export type IntercepteurRetour = 'calendrier' | 'sauvegarde' | 'conflit' | 'module';

/**
 * Back, by the first applicable rule: calendar, unsaved-input dialog, backup dialog, conflict
 * dialog, open menus, the module screen's own Back, then the stack (or home). The step does not
 * pass through the guard.
 */
export function retour(etat: EtatNavigation, intercepter: (qui: IntercepteurRetour) => boolean): Transition {
  const rien = { etat, arrivee: null };
  if (intercepter('calendrier')) return rien;
  if (etat.enAttente) return { etat: continuerSaisie(etat), arrivee: null };
  if (intercepter('sauvegarde') || intercepter('conflit')) return rien;
  if (etat.menuModulesOuvert || etat.menuPlusOuvert) return { etat: fermerMenus(etat), arrivee: null };
  if (etat.ecran === 'module' && intercepter('module')) return rien;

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

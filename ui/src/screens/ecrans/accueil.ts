import { definirEcran } from '../ecran';
import { EcranAccueil } from '../accueil/EcranAccueil';

export const accueil = definirEcran({
  id: 'accueil',
  titre: 'Tableau de bord',
  icone: 'accueil',
  menus: {
    tiroir: { section: 'navigation', libelle: 'Tableau de bord', reinitialiser: true },
    plus: { libelle: 'Tableau de bord', reinitialiser: true },
    barre: { libelle: 'Accueil', avantModules: true },
  },
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranAccueil,
  barres: { contextuelle: false, boutonAccueil: false, bas: true },
  surArrivee: ({ rafraichirCompteurs }) => void rafraichirCompteurs(),
});

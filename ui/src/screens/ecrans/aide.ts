import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranAideCadre } from '../EcransFormation';

export const aide = definirEcran({
  id: 'aide',
  titre: 'Aide interactive',
  icone: 'aide',
  menus: {
    tiroir: { section: 'outils', libelle: 'Aide interactive' },
    plus: { libelle: 'Aide' },
    barre: { libelle: 'Aide' },
  },
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranAideCadre,
  barres: BARRES_OUTIL,
});

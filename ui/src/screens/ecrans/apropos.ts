import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranAPropos } from '../EcransFormation';

export const apropos = definirEcran({
  id: 'apropos',
  titre: 'À propos',
  icone: 'apropos',
  menus: {
    tiroir: { section: 'outils', libelle: 'À propos' },
    plus: { libelle: 'À propos' },
    barre: { libelle: 'À propos' },
  },
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranAPropos,
  barres: BARRES_OUTIL,
});

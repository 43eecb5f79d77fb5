import { definirEcran, BARRES_OUTIL } from '../ecran';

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
  barres: BARRES_OUTIL,
});

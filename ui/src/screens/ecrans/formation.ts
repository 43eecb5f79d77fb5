import { definirEcran, BARRES_OUTIL } from '../ecran';

export const formation = definirEcran({
  id: 'formation',
  titre: 'Formation hors ligne',
  icone: 'formation',
  menus: {
    tiroir: { section: 'outils', libelle: 'Formation' },
    plus: { libelle: 'Formation' },
    barre: { libelle: 'Formation' },
  },
  gardeSaisie: false,
  retourPropre: false,
  barres: BARRES_OUTIL,
});

import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranFormationCadre } from '../EcransFormation';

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
  composant: EcranFormationCadre,
  barres: BARRES_OUTIL,
});

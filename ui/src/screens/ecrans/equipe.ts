import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranEquipe } from '../equipe/EcranEquipe';

export const equipe = definirEcran({
  id: 'equipe',
  titre: 'Équipe & Wi-Fi local',
  icone: 'equipe',
  menus: {
    tiroir: { section: 'outils', libelle: 'Équipe & Wi-Fi' },
    plus: { libelle: 'Équipe & Wi-Fi' },
    barre: { libelle: 'Équipe' },
  },
  droit: 'peutGererEquipe',
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranEquipe,
  barres: BARRES_OUTIL,
  // The team list shows the accounts as they now stand.
  surArrivee: ({ parMenu, rechargerComptes }) => {
    if (parMenu) void rechargerComptes();
  },
});

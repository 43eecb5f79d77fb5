import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranParametres } from '../EcranParametres';

export const parametres = definirEcran({
  id: 'parametres',
  titre: 'Paramètres',
  icone: 'parametres',
  menus: { tiroir: { section: 'outils', libelle: 'Paramètres' }, plus: { libelle: 'Paramètres' } },
  droit: 'peutGererParametres',
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranParametres,
  barres: BARRES_OUTIL,
});

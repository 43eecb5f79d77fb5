import { definirEcran } from '../ecran';
import { EcranModule } from '../module/EcranModule';

// Reached through the module entries of the menus, which the catalogue builds.
export const module = definirEcran({
  id: 'module',
  titre: 'Module métier',
  icone: 'inventaire',
  menus: {},
  gardeSaisie: true,
  retourPropre: true,
  composant: EcranModule,
  barres: { contextuelle: false, boutonAccueil: false, bas: 'liste' },
});

// The screens this build has. Menus offer a screen only once it is listed here.

import type { ComponentType } from 'preact';
import { EcranAccueil } from './EcranAccueil';
import { EcranEquipeCadre } from './EcranEquipeCadre';
import { EcranJournal } from './EcranJournal';
import { EcranParametres } from './EcranParametres';
import { EcranModule } from './module/EcranModule';
import type { IdEcran } from './navigation';

export const contenuEcrans: Partial<Record<IdEcran, ComponentType>> = {
  accueil: EcranAccueil,
  module: EcranModule,
  parametres: EcranParametres,
  equipe: EcranEquipeCadre,
  journal: EcranJournal,
};

export const ecransDisponibles: ReadonlySet<IdEcran> = new Set(Object.keys(contenuEcrans) as IdEcran[]);

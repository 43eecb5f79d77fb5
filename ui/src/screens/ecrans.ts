// The screens of the interface, in menu order. Adding a screen: one descriptor file under
// ecrans/ and one line here; the id type, menus, roles, bars and content follow.

import type { DroitsRole } from '../access/roles';
import type { DescripteurEcran } from './ecran';
import { accueil } from './ecrans/accueil';
import { aide } from './ecrans/aide';
import { apropos } from './ecrans/apropos';
import { equipe } from './ecrans/equipe';
import { formation } from './ecrans/formation';
import { journal } from './ecrans/journal';
import { module } from './ecrans/module';
import { parametres } from './ecrans/parametres';

export const ECRANS = [accueil, module, parametres, equipe, journal, formation, aide, apropos] as const;

/** Every screen id; a misspelt one does not type-check. */
export type IdEcran = (typeof ECRANS)[number]['id'];

const PAR_ID = new Map<string, DescripteurEcran<IdEcran>>(ECRANS.map((e) => [e.id, e]));

export function descripteurEcran(id: IdEcran): DescripteurEcran<IdEcran> {
  const d = PAR_ID.get(id);
  if (!d) throw new Error(`Écran inconnu : ${id}`);
  return d;
}

/** Screens this build has (a component): menus offer only these. */
export const ecransDisponibles: ReadonlySet<IdEcran> = new Set(ECRANS.filter((e) => e.composant).map((e) => e.id));

/** Navigation guard: false means the request is ignored, silently. */
export function ecranAutorise(ecran: IdEcran, droits: DroitsRole, appareilRejoint: boolean): boolean {
  const droit = PAR_ID.get(ecran)?.droit;
  if (droit === undefined) return true;
  return !appareilRejoint && droits[droit];
}

export function barreBasVisible(ecran: IdEcran, vueModule: string, clavierOuvert: boolean): boolean {
  const regle = descripteurEcran(ecran).barres.bas;
  if (clavierOuvert || regle === false) return false;
  return regle === true || vueModule === 'liste';
}

// Entries of the "Modules" and "Plus" menus and of the side bar, built from the catalogue, the
// screens' descriptors (their places in the menus), the role's permissions and the screens this
// build has. A screen the role may not open, or one not built yet, is simply not offered.

import type { DroitsRole } from '../access/roles';
import type { DefinitionModule } from '../core';
import type { DescripteurEcran, PlaceMenus } from './ecran';
import { ECRANS, ecranAutorise, type IdEcran } from './ecrans';

export type ActionMenu =
  | { type: 'ecran'; ecran: IdEcran; reinitialiser: boolean }
  | { type: 'module'; moduleId: string }
  | { type: 'theme' }
  | { type: 'verrouiller' };

export interface EntreeMenu {
  testid: string;
  libelle: string;
  icone: string;
  action: ActionMenu;
  /** Tool tip, when the label is shortened. */
  titre?: string;
}

export interface SectionMenu {
  titre: string;
  entrees: EntreeMenu[];
}

export interface ContexteMenus {
  modules: readonly DefinitionModule[];
  droits: DroitsRole;
  appareilRejoint: boolean;
  disponibles: ReadonlySet<IdEcran>;
  themeSombre: boolean;
}

function ecran(prefixe: string, e: DescripteurEcran<IdEcran>, libelle: string, reinitialiser: boolean): EntreeMenu {
  return {
    testid: `${prefixe}-${e.id}`,
    libelle,
    icone: e.icone,
    action: { type: 'ecran', ecran: e.id, reinitialiser },
  };
}

/** The screens placed in one menu, in list order. */
function placees<K extends keyof PlaceMenus>(
  prefixe: string,
  menu: K,
  garder: (place: NonNullable<PlaceMenus[K]>) => boolean = () => true,
): EntreeMenu[] {
  return ECRANS.flatMap((e) => {
    const place = e.menus[menu] as NonNullable<PlaceMenus[K]> | undefined;
    if (!place || !garder(place)) return [];
    const reinitialiser = 'reinitialiser' in place && place.reinitialiser === true;
    return [ecran(prefixe, e, place.libelle, reinitialiser)];
  });
}

function module(prefixe: string, m: DefinitionModule, libelle: string): EntreeMenu {
  return {
    testid: `${prefixe}-${m.id}`,
    libelle,
    icone: m.icone,
    action: { type: 'module', moduleId: m.id },
    titre: m.nom,
  };
}

function offert(c: ContexteMenus, e: EntreeMenu): boolean {
  if (e.action.type !== 'ecran') return true;
  return c.disponibles.has(e.action.ecran) && ecranAutorise(e.action.ecran, c.droits, c.appareilRejoint);
}

function session(prefixe: string, c: ContexteMenus, verrouiller: string): EntreeMenu[] {
  return [
    {
      testid: `${prefixe}-theme`,
      libelle: c.themeSombre ? 'Mode clair' : 'Mode sombre',
      icone: c.themeSombre ? 'soleil' : 'lune',
      action: { type: 'theme' },
    },
    {
      testid: `${prefixe}-verrouiller`,
      libelle: c.appareilRejoint ? 'Déconnexion Wi-Fi' : verrouiller,
      icone: 'cadenas',
      action: { type: 'verrouiller' },
    },
  ];
}

function sections(liste: SectionMenu[], c: ContexteMenus): SectionMenu[] {
  return liste
    .map((s) => ({ ...s, entrees: s.entrees.filter((e) => offert(c, e)) }))
    .filter((s) => s.entrees.length > 0);
}

export function menuModules(c: ContexteMenus): SectionMenu[] {
  const p = 'drawer';
  return sections(
    [
      { titre: 'Navigation', entrees: placees(p, 'tiroir', (t) => t.section === 'navigation') },
      { titre: 'Modules métier', entrees: c.modules.map((m) => module(p, m, m.nom)) },
      { titre: 'Administration & Outils', entrees: placees(p, 'tiroir', (t) => t.section === 'outils') },
      { titre: 'Session & Affichage', entrees: session(p, c, 'Verrouiller la session') },
    ],
    c,
  );
}

export function menuPlus(c: ContexteMenus): SectionMenu[] {
  const p = 'plus';
  return sections(
    [
      { titre: 'Autres modules', entrees: c.modules.slice(3).map((m) => module(p, m, m.nom)) },
      { titre: 'Administration & Outils', entrees: placees(p, 'plus') },
      { titre: 'Affichage & Session', entrees: session(p, c, 'Verrouiller') },
    ],
    c,
  );
}

/** Side bar: full module names on desktops, short ones on tablets. */
export function barreLaterale(c: ContexteMenus, bureau: boolean): EntreeMenu[] {
  const p = 'nav';
  return [
    ...placees(p, 'barre', (b) => b.avantModules === true),
    ...c.modules.map((m) => module(p, m, bureau ? m.nom : m.nomCourt)),
    ...placees(p, 'barre', (b) => b.avantModules !== true),
  ].filter((e) => offert(c, e));
}

/** The menu item of the current screen or module. */
export function estActif(action: ActionMenu, ecranCourant: IdEcran, moduleCourant: string): boolean {
  if (action.type === 'module') return ecranCourant === 'module' && moduleCourant === action.moduleId;
  return action.type === 'ecran' && action.ecran === ecranCourant;
}

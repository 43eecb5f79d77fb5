import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../access/roles';
import { catalogueModules } from '../core';
import { type ContexteMenus, barreLaterale, menuModules, menuPlus } from './menus';
import type { IdEcran } from './navigation';

const tous = new Set<IdEcran>(['accueil', 'module', 'parametres', 'equipe', 'journal', 'formation', 'aide', 'apropos']);

function contexte(role: string, appareilRejoint = false, disponibles = tous): ContexteMenus {
  return { modules: catalogueModules, droits: droitsDuRole(role), appareilRejoint, disponibles, themeSombre: false };
}

const ids = (c: ContexteMenus) => [
  ...menuModules(c).flatMap((s) => s.entrees.map((e) => e.testid)),
  ...menuPlus(c).flatMap((s) => s.entrees.map((e) => e.testid)),
  ...barreLaterale(c, true).map((e) => e.testid),
];

const ADMIN = [
  'drawer-parametres',
  'drawer-equipe',
  'drawer-journal',
  'plus-parametres',
  'plus-equipe',
  'plus-journal',
  'nav-equipe',
  'nav-journal',
];

describe('entries by role', () => {
  it.each([
    ['proprietaire', false, ADMIN],
    ['gestionnaire', false, ['drawer-journal', 'plus-journal', 'nav-journal']],
    ['operateur', false, []],
    ['lecteur', false, []],
    ['inconnu', false, []],
    ['proprietaire', true, []],
  ])('%s (joined device: %s) sees %j', (role, rejoint, attendus) => {
    const vus = ids(contexte(role, rejoint));
    expect(ADMIN.filter((id) => vus.includes(id))).toEqual(attendus);
    // Everyone keeps home, the five modules, the theme switch and the lock.
    expect(vus).toEqual(
      expect.arrayContaining([
        'drawer-accueil',
        'drawer-module5',
        'plus-module4',
        'nav-module1',
        'drawer-theme',
        'plus-verrouiller',
      ]),
    );
  });
});

describe('screens not built yet are not offered', () => {
  it('drops entries of screens without content, and empty sections', () => {
    const c = contexte('proprietaire', false, new Set<IdEcran>(['accueil', 'module', 'journal']));
    const vus = ids(c);
    expect(vus.filter((id) => /aide|apropos|formation|equipe|parametres/.test(id))).toEqual([]);
    expect(menuModules(c).map((s) => s.titre)).toEqual([
      'Navigation',
      'Modules métier',
      'Administration & Outils',
      'Session & Affichage',
    ]);
  });
});

describe('labels', () => {
  it('bottom menu carries modules 4 and 5; side bar names shorten on tablets; joined devices disconnect', () => {
    const c = contexte('lecteur', true);
    expect(menuPlus(c)[0]?.entrees.map((e) => e.testid)).toEqual(['plus-module4', 'plus-module5']);
    expect(barreLaterale(c, false)[1]).toMatchObject({
      libelle: catalogueModules[0]?.nomCourt,
      titre: catalogueModules[0]?.nom,
    });
    expect(
      menuModules(c)
        .at(-1)
        ?.entrees.map((e) => e.libelle),
    ).toEqual(['Mode sombre', 'Déconnexion Wi-Fi']);
    expect(
      menuPlus({ ...contexte('lecteur'), themeSombre: true })
        .at(-1)
        ?.entrees.map((e) => e.libelle),
    ).toEqual(['Mode clair', 'Verrouiller']);
  });
});

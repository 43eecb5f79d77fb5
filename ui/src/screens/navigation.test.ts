import { describe, expect, it } from 'vitest';
import {
  type Deplacement,
  type EtatNavigation,
  type IntercepteurRetour,
  TAILLE_PILE,
  demanderDeplacement,
  etatNavigationInitial,
  quitterSansEnregistrer,
  retour,
} from './navigation';

const personne = () => false;
const mod = (moduleId: string): Deplacement => ({ type: 'module', moduleId });
const ecran = (e: 'journal' | 'aide' | 'accueil', reinitialiser = false): Deplacement => ({
  type: 'ecran',
  ecran: e,
  reinitialiser,
});

function suite(...deps: Deplacement[]): EtatNavigation {
  return deps.reduce((e, d) => demanderDeplacement(e, d).etat, etatNavigationInitial());
}

describe('back stack', () => {
  it('module 2, module 3, journal, then Back ×4 returns to module 3, module 2, home, then stays', () => {
    let etat = suite(mod('module2'), mod('module3'), ecran('journal'));
    const vus: string[] = [];
    for (let i = 0; i < 4; i++) {
      const t = retour(etat, personne);
      etat = t.etat;
      vus.push(`${etat.ecran}${etat.ecran === 'module' ? ':' + etat.moduleId : ''}/${t.arrivee ?? '-'}`);
    }
    expect(vus).toEqual(['module:module3/module', 'module:module2/module', 'accueil/accueil', 'accueil/-']);
  });

  it('opening the module already shown pushes nothing', () => {
    expect(suite(mod('module2'), mod('module2')).pile).toEqual([{ ecran: 'accueil' }]);
  });

  it('keeps only the last 40 places after 41 moves without going home', () => {
    const deps = Array.from({ length: 41 }, (_, i) => mod(`module${(i % 5) + 1}`));
    const etat = suite(...deps);
    expect(etat.pile).toHaveLength(TAILLE_PILE);
    // The 41 pushed places were home then modules 1..5 repeating; the home place fell out.
    expect(etat.pile[0]).toEqual({ ecran: 'module', moduleId: 'module1' });
    expect(etat.pile[39]).toEqual({ ecran: 'module', moduleId: 'module5' });
  });

  it.each([
    ['going home', ecran('accueil')],
    ['a reset move', ecran('journal', true)],
  ])('%s empties the stack', (_, dep) => {
    expect(suite(mod('module2'), mod('module3'), dep).pile).toEqual([]);
  });

  it('Back with an empty stack off the home screen goes home', () => {
    const t = retour(suite(ecran('journal', true)), personne);
    expect([t.etat.ecran, t.arrivee]).toEqual(['accueil', 'accueil']);
  });
});

describe('Back rules in order', () => {
  const base = { ...suite(mod('module2')), menuModulesOuvert: true, enAttente: ecran('aide') };
  it.each<[string, IntercepteurRetour[], Partial<EtatNavigation>]>([
    ['an open calendar takes it first', ['calendrier'], { enAttente: ecran('aide'), menuModulesOuvert: true }],
    ['then the unsaved-input dialog', [], { enAttente: null, menuModulesOuvert: true }],
  ])('%s', (_, qui, attendu) => {
    const t = retour(base, (q) => qui.includes(q));
    expect(t.arrivee).toBeNull();
    expect(t.etat).toMatchObject({ ecran: 'module', ...attendu });
  });

  it('backup and conflict dialogs come before the menus, the menus before the module screen', () => {
    const ouvert = { ...base, enAttente: null };
    const demandes: IntercepteurRetour[] = [];
    const t = retour(ouvert, (q) => (demandes.push(q), false));
    expect(demandes).toEqual(['calendrier', 'sauvegarde', 'conflit']);
    expect(t.etat).toMatchObject({ menuModulesOuvert: false, ecran: 'module' });
    const t2 = retour(t.etat, (q) => q === 'module');
    expect([t2.etat.ecran, t2.arrivee]).toEqual(['module', null]);
  });

  it('the module screen is only asked while it is shown', () => {
    const t = retour(suite(ecran('journal')), (q) => q === 'module');
    expect(t.etat.ecran).toBe('accueil');
  });
});

describe('unsaved-input guard', () => {
  const sale = {
    ...suite(mod('module1')),
    formulaireModifie: true,
    vueModule: 'formulaire' as const,
    menuPlusOuvert: true,
  };

  it('holds the move back and closes the menus', () => {
    const t = demanderDeplacement(sale, ecran('aide'));
    expect(t.arrivee).toBeNull();
    expect(t.etat).toMatchObject({
      ecran: 'module',
      enAttente: ecran('aide'),
      menuPlusOuvert: false,
      formulaireModifie: true,
    });
  });

  it('"Quitter sans enregistrer" makes the held move, with the form no longer dirty', () => {
    const t = quitterSansEnregistrer(demanderDeplacement(sale, ecran('aide')).etat);
    expect(t.arrivee).toBe('aide');
    expect(t.etat).toMatchObject({ ecran: 'aide', enAttente: null, formulaireModifie: false, vueModule: 'liste' });
    expect(t.etat.pile).toEqual([{ ecran: 'accueil' }, { ecran: 'module', moduleId: 'module1' }]);
  });

  it('does not hold back moves off a clean form or off other screens', () => {
    expect(demanderDeplacement({ ...sale, formulaireModifie: false }, ecran('aide')).arrivee).toBe('aide');
    expect(demanderDeplacement({ ...sale, ecran: 'journal' }, mod('module2')).arrivee).toBe('module');
  });

  it('Back leaves a dirty form without asking', () => {
    const t = retour({ ...sale, menuPlusOuvert: false }, personne);
    expect(t.etat).toMatchObject({ ecran: 'accueil', formulaireModifie: false });
  });
});

// The main frame around every screen: banners, header, side bar, the two menus, the bottom bar,
// the context bar and the frame's own dialog. It keeps navigation, the session and the theme, and
// nothing of any screen: screens come from their descriptors (ecrans.ts) and load their own data.
// Navigation state starts afresh at every unlock.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Compte } from '../access/comptes';
import { type SessionAppareilRejoint, clientReseau } from '../access/reseau';
import { adopterStructure, remplacerStructure } from '../access/enregistrementStructure';
import { droitsDuRole } from '../access/roles';
import { type Structure, fusionnerStructure } from '../access/structure';
import { type Magasin, catalogueModules } from '../core';
import { BORNES_TITRE_ENTETE, ajusterElementTitre } from '../presentation';
import { useTouches } from '../widgets/ouverture';
import { DialogueConflit } from '../exchange/DialogueConflit';
import { proposerConflitsGardes } from '../exchange/conflits';
import { Icone } from './Icone';
import { BoutonEntree, DialogueQuitterFormulaire, Menu } from './MenusCadre';
import { clavierOuvert, estChampSaisie } from './clavier';
import { hoteWifi } from '../exchange/wifi/hote';
import { chargerCompteurs } from './compteurs';
import { type Cadre, ContexteCadre } from './contexte';
import { barreBasVisible, descripteurEcran, ecranAutorise, ecransDisponibles } from './ecrans';
import type { Fenetre } from './fenetre';
import { type ActionMenu, barreLaterale, menuModules, menuPlus } from './menus';
import {
  type Deplacement,
  type EtatNavigation,
  type IdEcran,
  type IntercepteurRetour,
  type Transition,
  type VueModule,
  continuerSaisie,
  demanderDeplacement,
  etatNavigationInitial,
  quitterSansEnregistrer,
  retour as etapeRetour,
} from './navigation';
import { type PreferencesFormulaire, type ProfilAffichage, type Theme, largeurDisposition } from './preferences';
import { oublierJournalRecent } from './journalRecent';
import { BanniereFormation, FournisseurModeFormation } from './modeFormation';
import logoKorvel from './logo-korvel.svg';
import './cadre.css';
import { NOM_PRODUIT } from '../platform/produit';

interface Props {
  magasin: Magasin | null;
  compte: Compte;
  structure: Structure;
  rejoint: SessionAppareilRejoint | null;
  identifiantAppareil: string;
  rechargerComptes(): Promise<void>;
  /** Puts a new structure in memory (the frame's services store and journal it first). */
  appliquerStructure(structure: Structure): void;
  theme: Theme;
  basculerTheme(): void;
  fenetre: Fenetre;
  profil: ProfilAffichage;
  preferences: PreferencesFormulaire;
  changerPreferences(hauteur: number, ecart: number): void;
  verrouiller(): void;
}

export function CadrePrincipal(props: Props) {
  const { compte, fenetre, profil, theme, magasin } = props;
  const droits = useMemo(() => droitsDuRole(compte.role), [compte.role]);
  const appareilRejoint = props.rejoint !== null;
  const largeur = largeurDisposition(fenetre.largeur);
  const [nav, setNav] = useState<EtatNavigation>(() => etatNavigationInitial(catalogueModules[0]?.id));
  const [clavier, setClavier] = useState(false);
  const intercepteurs = useRef(new Map<IntercepteurRetour, () => boolean>());
  // Transitions read the latest state even when fired twice before a render.
  const navRef = useRef(nav);
  navRef.current = nav;

  // A new session never shows the previous one's journal entries.
  useState(oublierJournalRecent);

  const { rechargerComptes, appliquerStructure } = props;
  // After a data change the devices get it at once (while the owner's server runs).
  const rafraichirCompteurs = useCallback(() => {
    if (!appareilRejoint) hoteWifi.signalerChangementLocal();
    return chargerCompteurs(magasin, appareilRejoint);
  }, [magasin, appareilRejoint]);
  const arriver = useCallback(
    (t: Transition, parMenu: boolean) => {
      navRef.current = t.etat;
      setNav(t.etat);
      if (!t.arrivee) return;
      if (parMenu) window.scrollTo(0, 0);
      descripteurEcran(t.arrivee).surArrivee?.({ parMenu, magasin, rafraichirCompteurs, rechargerComptes });
    },
    [magasin, rafraichirCompteurs, rechargerComptes],
  );

  const deplacer = useCallback(
    (dep: Deplacement) => arriver(demanderDeplacement(navRef.current, dep), true),
    [arriver],
  );

  const allerEcran = useCallback(
    (ecran: IdEcran, reinitialiser = false) => {
      if (!ecranAutorise(ecran, droits, appareilRejoint)) return;
      deplacer({ type: 'ecran', ecran, reinitialiser });
    },
    [deplacer, droits, appareilRejoint],
  );

  const ouvrirModule = useCallback((moduleId: string) => deplacer({ type: 'module', moduleId }), [deplacer]);

  const retour = useCallback(() => {
    const t = etapeRetour(navRef.current, (qui) => intercepteurs.current.get(qui)?.() ?? false);
    arriver(t, false);
  }, [arriver]);

  const signalerVueModule = useCallback((vue: VueModule) => setNav((n) => ({ ...n, vueModule: vue })), []);
  const signalerFormulaireModifie = useCallback(
    (modifie: boolean) => setNav((n) => ({ ...n, formulaireModifie: modifie })),
    [],
  );
  const intercepterRetour = useCallback((qui: IntercepteurRetour, gestionnaire: () => boolean) => {
    intercepteurs.current.set(qui, gestionnaire);
    return () => {
      if (intercepteurs.current.get(qui) === gestionnaire) intercepteurs.current.delete(qui);
    };
  }, []);
  const ecranOffert = useCallback(
    (ecran: IdEcran) => ecransDisponibles.has(ecran) && ecranAutorise(ecran, droits, appareilRejoint),
    [droits, appareilRejoint],
  );
  const identifiant = compte.identifiant;
  const remplacer = useCallback(
    (structure: unknown, message?: string) =>
      remplacerStructure({ magasin, utilisateur: identifiant, structure, appliquer: appliquerStructure, message }),
    [magasin, identifiant, appliquerStructure],
  );
  const adopter = useCallback(
    (structure: unknown) => adopterStructure(fusionnerStructure(structure), appliquerStructure),
    [appliquerStructure],
  );

  const basculerMenu = (quel: 'modules' | 'plus') =>
    setNav((n) => ({
      ...n,
      menuModulesOuvert: quel === 'modules' ? !n.menuModulesOuvert : false,
      menuPlusOuvert: quel === 'plus' ? !n.menuPlusOuvert : false,
    }));
  const fermerMenus = () => setNav((n) => ({ ...n, menuModulesOuvert: false, menuPlusOuvert: false }));

  const executer = (action: ActionMenu) => {
    if (action.type === 'ecran') allerEcran(action.ecran, action.reinitialiser);
    else if (action.type === 'module') ouvrirModule(action.moduleId);
    else if (action.type === 'theme') {
      fermerMenus();
      props.basculerTheme();
    } else {
      fermerMenus();
      props.verrouiller();
    }
  };

  // The owner's network conflicts put off earlier are offered again as the frame opens (start,
  // unlock), to an account that may write records.
  useEffect(() => {
    if (!magasin || appareilRejoint || !droits.peutEcrire) return;
    proposerConflitsGardes(magasin).catch((e: unknown) => console.warn(e));
  }, [magasin, appareilRejoint, droits.peutEcrire]);

  // Escape closes the open menus, as Back would (a dialog takes the key itself, before this).
  useTouches(true, (e) => {
    const n = navRef.current;
    if (e.key === 'Escape' && (n.menuModulesOuvert || n.menuPlusOuvert)) retour();
  });

  // On-screen keyboard guess for phones.
  useEffect(() => {
    const racine = document.documentElement;
    let delai: number | undefined;
    const evaluer = () => {
      const vv = window.visualViewport;
      const ouvert = clavierOuvert(
        window.innerWidth,
        window.innerHeight,
        vv ? vv.height : window.innerHeight,
        estChampSaisie(document.activeElement),
      );
      racine.classList.toggle('korvel-kb-open', ouvert);
      setClavier(ouvert);
    };
    const apresSortie = () => {
      window.clearTimeout(delai);
      delai = window.setTimeout(evaluer, 40);
    };
    evaluer();
    window.visualViewport?.addEventListener('resize', evaluer);
    window.addEventListener('resize', evaluer);
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', apresSortie);
    return () => {
      window.clearTimeout(delai);
      window.visualViewport?.removeEventListener('resize', evaluer);
      window.removeEventListener('resize', evaluer);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', apresSortie);
      racine.classList.remove('korvel-kb-open');
    };
  }, []);

  // Header title fitting, compact profile only.
  const titre = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    const el = titre.current;
    if (!el) return;
    if (profil === 'compact') ajusterElementTitre(el, BORNES_TITRE_ENTETE);
    else {
      el.style.fontSize = '';
      el.style.letterSpacing = '';
    }
  }, [profil, fenetre.largeur, fenetre.hauteur, nav.ecran, compte.id, largeur]);

  const enLigne = props.rejoint?.enLigne ?? true;
  const { structure, identifiantAppareil, preferences, changerPreferences } = props;
  const membres: Cadre = {
    navigation: nav,
    compte,
    droits,
    structure,
    appareilRejoint,
    enLigne,
    identifiantAppareil,
    largeur,
    profil,
    magasin,
    preferences,
    ecranOffert,
    allerEcran,
    ouvrirModule,
    retour,
    signalerVueModule,
    signalerFormulaireModifie,
    intercepterRetour,
    rafraichirCompteurs,
    rechargerComptes,
    changerPreferences,
    remplacerStructure: remplacer,
    adopterStructure: adopter,
  };
  // The same object while no member changed, so screens re-render only for what they read.
  const cadre = useMemo(() => membres, Object.values(membres));

  const contexteMenus = {
    modules: catalogueModules,
    droits,
    appareilRejoint,
    disponibles: ecransDisponibles,
    themeSombre: theme === 'sombre',
  };
  const BanniereReseau = clientReseau()?.Banniere;
  const entree = descripteurEcran(nav.ecran);
  const Contenu = entree.composant;
  const telephone = largeur === 'telephone';
  const bureau = largeur === 'bureau';
  const barreLateraleVisible = !telephone && !(bureau && nav.barreLateraleRepliee);
  const libelleVerrou = appareilRejoint ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session';
  const infoVerrou = `${appareilRejoint ? 'Déconnexion' : 'Verrouiller'} (${compte.identifiant})`;

  return (
    <ContexteCadre.Provider value={cadre}>
      <FournisseurModeFormation>
        <div
          class={`korvel-app korvel-${largeur}${barreLateraleVisible ? ' avec-barre' : ''}`}
          data-largeur={largeur}
          data-ecran={nav.ecran}
        >
          {appareilRejoint && BanniereReseau && <BanniereReseau />}
          <BanniereFormation />

          <header class="korvel-header">
            <div class="korvel-header-gauche">
              {largeur === 'tablette' && nav.ecran !== 'accueil' && (
                <button
                  type="button"
                  class="korvel-icone-bouton"
                  data-testid="btn-retour-header"
                  aria-label="Retour"
                  onClick={retour}
                >
                  <Icone nom="retour" />
                </button>
              )}
              {!bureau ? (
                <button
                  type="button"
                  class={`korvel-bouton-menu${nav.menuModulesOuvert ? ' ouvert' : ''}`}
                  data-testid="bouton-menu-mobile"
                  aria-label="Menu principal"
                  aria-expanded={nav.menuModulesOuvert}
                  onClick={() => basculerMenu('modules')}
                >
                  <Icone nom="menu" taille={18} />
                  Modules
                </button>
              ) : (
                <button
                  type="button"
                  class="korvel-bouton-menu"
                  data-testid="bouton-replier-menu"
                  aria-expanded={!nav.barreLateraleRepliee}
                  onClick={() => setNav((n) => ({ ...n, barreLateraleRepliee: !n.barreLateraleRepliee }))}
                >
                  <Icone nom="replier" taille={18} />
                  {nav.barreLateraleRepliee ? 'Afficher menu' : 'Masquer menu'}
                </button>
              )}
              <img
                class="korvel-logo-app"
                src="/favicon.svg"
                data-testid="logo-app-hdr"
                alt={`Logo HDR ${NOM_PRODUIT}`}
                width={32}
                height={32}
              />
              {bureau && (
                <span class="korvel-plaque-logo">
                  <img src={logoKorvel} alt="Logo officiel KORVEL" height={20} width={80} />
                </span>
              )}
              <h1 ref={titre} class="korvel-titre-app" data-testid="titre-app-header">
                {NOM_PRODUIT}
              </h1>
            </div>
            <div class="korvel-header-droite">
              {!telephone && (
                <button
                  type="button"
                  class="korvel-icone-bouton"
                  data-testid="bouton-theme"
                  aria-label="Changer de thème"
                  title="Changer de thème"
                  onClick={props.basculerTheme}
                >
                  <Icone nom={theme === 'sombre' ? 'soleil' : 'lune'} />
                </button>
              )}
              {!telephone && cadre.ecranOffert('parametres') && (
                <button
                  type="button"
                  class="korvel-icone-bouton"
                  data-testid="bouton-parametres"
                  aria-label="Paramètres"
                  title="Paramètres"
                  onClick={() => allerEcran('parametres')}
                >
                  <Icone nom="parametres" />
                </button>
              )}
              <button
                type="button"
                class="korvel-icone-bouton korvel-bouton-verrou"
                data-testid="bouton-verrouiller"
                aria-label={libelleVerrou}
                title={infoVerrou}
                onClick={props.verrouiller}
              >
                <Icone nom="cadenas" />
              </button>
            </div>
          </header>

          {nav.menuModulesOuvert && (
            <Menu
              testid="drawer-modules"
              libelle="Menu principal"
              classe="korvel-menu-modules"
              sections={menuModules(contexteMenus)}
              nav={nav}
              executer={executer}
              fermer={fermerMenus}
            />
          )}

          <div class="korvel-corps">
            {barreLateraleVisible && (
              <nav class="korvel-barre-laterale" aria-label="Navigation">
                {barreLaterale(contexteMenus, bureau).map((e) => (
                  <BoutonEntree key={e.testid} entree={e} nav={nav} executer={executer} titre={e.titre ?? e.libelle} />
                ))}
              </nav>
            )}

            <main class="korvel-principal">
              {entree.barres.contextuelle && (
                <div class="korvel-barre-contextuelle" data-testid="barre-contextuelle-ecran">
                  <button
                    type="button"
                    class="korvel-bouton-contexte"
                    data-testid="btn-retour-contextuel"
                    onClick={retour}
                  >
                    <Icone nom="retour" taille={18} />
                    Retour
                  </button>
                  <h2>{entree.titre}</h2>
                  {entree.barres.boutonAccueil ? (
                    <button
                      type="button"
                      class="korvel-bouton-contexte"
                      data-testid="btn-accueil-contextuel"
                      onClick={() => allerEcran('accueil', true)}
                    >
                      <Icone nom="accueil" taille={18} />
                      Accueil
                    </button>
                  ) : (
                    <span class="korvel-bouton-contexte vide" aria-hidden="true" />
                  )}
                </div>
              )}
              {Contenu && <Contenu />}
            </main>
          </div>

          {telephone && barreBasVisible(nav.ecran, nav.vueModule, clavier) && (
            <nav class="korvel-barre-bas" data-testid="barre-navigation-bas" aria-label="Navigation mobile">
              {catalogueModules.slice(0, 3).map((m) => (
                <button
                  type="button"
                  key={m.id}
                  data-testid={`bas-${m.id}`}
                  class={nav.ecran === 'module' && nav.moduleId === m.id ? 'actif' : ''}
                  onClick={() => ouvrirModule(m.id)}
                >
                  <Icone nom={m.icone} taille={22} />
                  <span>{m.nomCourt}</span>
                </button>
              ))}
              <button
                type="button"
                data-testid="btn-nav-plus"
                class={nav.menuPlusOuvert ? 'actif' : ''}
                aria-expanded={nav.menuPlusOuvert}
                onClick={() => basculerMenu('plus')}
              >
                <Icone nom="plus" taille={22} />
                <span>Plus</span>
              </button>
            </nav>
          )}

          {nav.menuPlusOuvert && (
            <Menu
              testid="drawer-plus"
              libelle="Menu Plus"
              classe="korvel-menu-plus"
              sections={menuPlus(contexteMenus)}
              nav={nav}
              executer={executer}
              fermer={fermerMenus}
            />
          )}

          {nav.enAttente && (
            <DialogueQuitterFormulaire
              continuer={() => setNav(continuerSaisie(navRef.current))}
              quitter={() => arriver(quitterSansEnregistrer(navRef.current), true)}
            />
          )}

          <DialogueConflit
            magasin={magasin}
            utilisateur={compte.identifiant}
            rafraichirCompteurs={rafraichirCompteurs}
            intercepterRetour={(reporter) => intercepterRetour('conflit', reporter)}
          />
        </div>
      </FournisseurModeFormation>
    </ContexteCadre.Provider>
  );
}

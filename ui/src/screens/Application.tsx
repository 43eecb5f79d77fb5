// Root component: the start-up work, then the gates in order (device join, owner set-up, lock
// screen, main frame), decided again after every change of state.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { EcranInitialisation } from '../access/EcranInitialisation';
import { EcranVerrouillage } from '../access/EcranVerrouillage';
import { chargerInvitations } from '../access/equipe/depotInvitations';
import type { Compte } from '../access/comptes';
import { CLE_STRUCTURE, creerProprietaire, pinCorrect } from '../access/proprietaire';
import { type SessionAppareilRejoint, clientReseau } from '../access/reseau';
import {
  CLE_DERNIER_COMPTE,
  CLE_SESSION,
  dernierCompteDeverrouille,
  type EtatSession,
  PERIODE_CONTROLE_MS,
  RAISONS,
  VEILLE_APPAREIL_MAITRE,
  VEILLE_APPAREIL_RESEAU,
  Veille,
  sessionAuDemarrage,
  trierComptes,
} from '../access/session';
import { type Structure, fusionnerStructure, structureParDefaut } from '../access/structure';
import { type Magasin, TABLE_COMPTES, TABLE_PARAMETRES, magasinApplication, sha256Hex } from '../core';
import { hoteWifi } from '../exchange/wifi/hote';
import { CadrePrincipal } from './Cadre';
import { chargerCompteurs } from './compteurs';
import './commun.css';
import { stockageLocal, stockageSession } from '../platform/stockage';
import { useFenetre } from './fenetre';
import { NOM_PRODUIT } from '../platform/produit';
import {
  type PreferencesFormulaire,
  type Theme,
  lirePreferencesFormulaire,
  memoriserPreferencesFormulaire,
  memoriserTheme,
  preferencesParDefaut,
  profilAffichage,
  themeAppareil,
  themeDuCompte,
} from './preferences';

const TEXTE_CHARGEMENT = `Chargement de ${NOM_PRODUIT}...`;

function appliquerTheme(theme: Theme) {
  document.documentElement.setAttribute('data-theme', theme);
}

function appliquerPreferences(p: PreferencesFormulaire) {
  const racine = document.documentElement.style;
  racine.setProperty('--korvel-field-height', `${p.hauteurChampPx}px`);
  racine.setProperty('--korvel-label-gap', `${p.espacementLibellePx}px`);
}

/** Stable for the installation: derived from the owner account, which is never deleted. */
async function identifiantCourtAppareil(comptes: readonly Compte[]): Promise<string> {
  const proprietaire = comptes.find((c) => c.role === 'proprietaire') ?? comptes[0];
  if (!proprietaire) return '';
  return `PCL-${(await sha256Hex(proprietaire.id)).slice(0, 8).toUpperCase()}`;
}

export function Application() {
  const [pret, setPret] = useState(false);
  const [erreurDemarrage, setErreurDemarrage] = useState('');
  const magasin = useRef<Magasin | null>(null);
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [session, setSession] = useState<EtatSession>({ courant: null, verrouille: false, raison: '' });
  // Bumped at every unlock so the frame starts afresh on the home screen.
  const [numeroSession, setNumeroSession] = useState(0);
  const [structure, setStructure] = useState<Structure>(structureParDefaut);
  const [rejoint, setRejoint] = useState<SessionAppareilRejoint | null>(null);
  const [identifiantAppareil, setIdentifiantAppareil] = useState('');
  const [theme, setTheme] = useState<Theme>(() => themeAppareil(stockageLocal()));
  const fenetre = useFenetre();
  const profil = profilAffichage(fenetre.largeur, fenetre.hauteur, fenetre.pointeurGrossier);
  const [preferences, setPreferences] = useState<PreferencesFormulaire>(() => preferencesParDefaut(profil));

  const compteId = session.courant?.id;

  useLayoutEffect(() => appliquerTheme(theme), [theme]);

  // Loaded at start, at each login and whenever the display profile changes.
  useEffect(() => {
    const p = lirePreferencesFormulaire(stockageLocal(), profil, compteId);
    setPreferences(p);
    appliquerPreferences(p);
  }, [profil, compteId]);

  useEffect(() => {
    let annule = false;
    (async () => {
      const client = clientReseau();
      const distant = client ? await client.detecter() : null;
      if (distant) {
        if (annule) return;
        setRejoint(distant);
        if (distant.structure) setStructure(fusionnerStructure(distant.structure));
        if (distant.compte) setSession({ courant: distant.compte, verrouille: false, raison: '' });
        await chargerCompteurs(null, true);
        setPret(true);
        return;
      }
      const m = await magasinApplication();
      const tous = trierComptes(await m.lireTout<Compte>(TABLE_COMPTES));
      const ligne = await m.lire<{ valeur: unknown }>(TABLE_PARAMETRES, CLE_STRUCTURE);
      // The home screen's counts are there before it first shows.
      await chargerCompteurs(m, false);
      await chargerInvitations(m);
      // A reloaded window finds a running server and resumes its cycle.
      await hoteWifi.reprendre({
        magasin: m,
        apresFiches: () => chargerCompteurs(m, false),
        apresComptes: async () => setComptes(trierComptes(await m.lireTout<Compte>(TABLE_COMPTES))),
      });
      const idAppareil = await identifiantCourtAppareil(tous);
      if (annule) return;
      setIdentifiantAppareil(idAppareil);
      magasin.current = m;
      const etat = sessionAuDemarrage(tous, stockageSession().getItem(CLE_SESSION));
      setComptes(tous);
      setSession(etat);
      if (etat.courant && !etat.verrouille) setTheme(themeDuCompte(stockageLocal(), etat.courant.id));
      setStructure(fusionnerStructure(ligne?.valeur));
      setPret(true);
    })().catch((e: unknown) => {
      if (!annule) setErreurDemarrage(e instanceof Error ? e.message : String(e));
    });
    return () => {
      annule = true;
    };
  }, []);

  // On a joined device the client itself reports the link to the host and a session the host
  // ended (revocation, expiry); the home counts follow the host's data.
  const estRejoint = rejoint !== null;
  useEffect(() => {
    const client = clientReseau();
    if (!estRejoint || !client) return undefined;
    const finSession = client.abonnerSession((s) => {
      setRejoint((avant) =>
        avant && avant.enLigne === s.enLigne && (avant.compte === null) === (s.compte === null) ? avant : s,
      );
      const compte = s.compte;
      if (!compte) setSession({ courant: null, verrouille: false, raison: '' });
      // A role changed by the owner shows at the next refresh; the host applies it already.
      else
        setSession((avant) =>
          avant.courant?.role === compte.role && avant.courant.nom_complet === compte.nom_complet
            ? avant
            : { courant: compte, verrouille: false, raison: '' },
        );
    });
    const finDonnees = client.abonnerDonnees(() => void chargerCompteurs(null, true));
    return () => {
      finSession();
      finDonnees();
    };
  }, [estRejoint]);

  const rechargerComptes = useCallback(async () => {
    if (magasin.current) setComptes(trierComptes(await magasin.current.lireTout<Compte>(TABLE_COMPTES)));
  }, []);

  const ouvrirSession = useCallback((compte: Compte) => {
    try {
      stockageSession().setItem(CLE_SESSION, compte.id);
    } catch {
      // Without session storage a reload simply asks for the PIN again.
    }
    try {
      stockageLocal().setItem(CLE_DERNIER_COMPTE, compte.id);
    } catch {
      // The lock screen then pre-selects the first active account.
    }
    setSession({ courant: compte, verrouille: false, raison: '' });
    setTheme(themeDuCompte(stockageLocal(), compte.id));
    setNumeroSession((n) => n + 1);
  }, []);

  const verrouillerSession = useCallback((raison: string) => {
    try {
      stockageSession().removeItem(CLE_SESSION);
    } catch {
      // Nothing to remove.
    }
    setSession((s) => ({ ...s, verrouille: true, raison }));
  }, []);

  const terminerSession = useCallback(
    (raison: string) => {
      const client = clientReseau();
      if (rejoint && client) {
        setSession({ courant: null, verrouille: false, raison: '' });
        setRejoint({ ...rejoint, compte: null });
        void client.deconnecter(raison);
      } else {
        verrouillerSession(raison);
      }
    },
    [rejoint, verrouillerSession],
  );

  // Inactivity and background watch, only while a session is open. One watch a session: a
  // joined device's state is replaced at each refresh from the host, and a watch started again
  // then would count that refresh as activity, so the session would never expire.
  const sessionOuverte = pret && session.courant !== null && !session.verrouille;
  const surReseau = rejoint !== null;
  const terminerSessionRef = useRef(terminerSession);
  useEffect(() => {
    terminerSessionRef.current = terminerSession;
  });
  useEffect(() => {
    if (!sessionOuverte) return;
    const veille = new Veille(surReseau ? VEILLE_APPAREIL_RESEAU : VEILLE_APPAREIL_MAITRE, Date.now());
    let fini = false;
    const finir = (message: string | null) => {
      if (message === null || fini) return;
      fini = true;
      terminerSessionRef.current(message);
    };
    const activite = () => veille.activite(Date.now());
    const visibilite = () => {
      if (document.visibilityState === 'hidden') veille.masquee(Date.now());
      else finir(veille.visible(Date.now()));
    };
    const minuterie = window.setInterval(() => finir(veille.controle(Date.now())), PERIODE_CONTROLE_MS);
    window.addEventListener('pointerdown', activite, true);
    window.addEventListener('keydown', activite, true);
    document.addEventListener('visibilitychange', visibilite);
    return () => {
      window.clearInterval(minuterie);
      window.removeEventListener('pointerdown', activite, true);
      window.removeEventListener('keydown', activite, true);
      document.removeEventListener('visibilitychange', visibilite);
    };
  }, [sessionOuverte, numeroSession, surReseau]);

  const basculerTheme = useCallback(() => {
    const suivant: Theme = theme === 'sombre' ? 'clair' : 'sombre';
    memoriserTheme(stockageLocal(), suivant, compteId);
    setTheme(suivant);
  }, [theme, compteId]);

  const changerPreferences = useCallback(
    (hauteur: number, ecart: number) => {
      const p = memoriserPreferencesFormulaire(stockageLocal(), profil, compteId, hauteur, ecart);
      setPreferences(p);
      appliquerPreferences(p);
    },
    [profil, compteId],
  );

  if (!pret) {
    return (
      <div class="korvel-chargement">
        <p>{TEXTE_CHARGEMENT}</p>
        {erreurDemarrage && (
          <p role="alert" data-testid="erreur-demarrage">
            {erreurDemarrage}
          </p>
        )}
      </div>
    );
  }

  const client = clientReseau();
  if (rejoint && !rejoint.compte && client) {
    const Rejoindre = client.EcranRejoindre;
    return (
      <Rejoindre
        surConnexion={(s) => {
          setRejoint(s);
          if (s.structure) setStructure(fusionnerStructure(s.structure));
          setSession({ courant: s.compte, verrouille: false, raison: '' });
          if (s.compte) setTheme(themeDuCompte(stockageLocal(), s.compte.id));
          setNumeroSession((n) => n + 1);
        }}
      />
    );
  }

  const courant = session.courant;
  const m = magasin.current;
  if (!courant && m) {
    return (
      <EcranInitialisation
        creer={async (identifiant, pin, nouvelle) => {
          const proprietaire = await creerProprietaire(m, identifiant, pin, nouvelle);
          setComptes([proprietaire]);
          setIdentifiantAppareil(await identifiantCourtAppareil([proprietaire]));
          setStructure(fusionnerStructure(nouvelle));
          ouvrirSession(proprietaire);
          await chargerCompteurs(m, false);
        }}
      />
    );
  }
  if (!courant) return <p class="korvel-chargement">{TEXTE_CHARGEMENT}</p>;

  if (session.verrouille && !rejoint) {
    return (
      <EcranVerrouillage
        comptes={comptes}
        raison={session.raison}
        dernierCompteId={dernierCompteDeverrouille(stockageLocal())}
        verifierPin={pinCorrect}
        ouvrirSession={ouvrirSession}
      />
    );
  }

  return (
    <CadrePrincipal
      key={numeroSession}
      magasin={m}
      compte={courant}
      structure={structure}
      rejoint={rejoint}
      identifiantAppareil={identifiantAppareil}
      rechargerComptes={rechargerComptes}
      appliquerStructure={setStructure}
      theme={theme}
      basculerTheme={basculerTheme}
      fenetre={fenetre}
      profil={profil}
      preferences={preferences}
      changerPreferences={changerPreferences}
      verrouiller={() => terminerSession(rejoint ? "Vous avez été déconnecté de l'équipe." : RAISONS.manuel)}
    />
  );
}

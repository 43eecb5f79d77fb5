// What the frame offers the screens it holds: navigation, the session and display settings, and
// a few services. Screens load their own data (see compteurs.ts, journalRecent.ts) and report
// their view and unsaved input here; module screens may take the Back action first; every screen
// asks `droits` before it shows an action. The value only changes when one of its members does.

import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Compte } from '../access/comptes';
import type { ResultatStructure } from '../access/enregistrementStructure';
import type { DroitsRole } from '../access/roles';
import type { Structure } from '../access/structure';
import type { Magasin } from '../core';
import type { EtatNavigation, IdEcran, IntercepteurRetour, VueModule } from './navigation';
import type { LargeurDisposition, PreferencesFormulaire, ProfilAffichage } from './preferences';

export interface Cadre {
  navigation: EtatNavigation;
  compte: Compte;
  droits: DroitsRole;
  structure: Structure;
  /** A device joined to the owner's device over the Wi-Fi (its client is plugged in separately). */
  appareilRejoint: boolean;
  /** Joined device only: whether the host answers. */
  enLigne: boolean;
  /** Short identifier of this installation, "PCL-" and eight hex digits. */
  identifiantAppareil: string;
  largeur: LargeurDisposition;
  profil: ProfilAffichage;
  /** The local store; null on a joined device, whose data lives on the host. */
  magasin: Magasin | null;
  preferences: PreferencesFormulaire;

  /** Whether this build has the screen and the role may open it here: entries show only then. */
  ecranOffert(ecran: IdEcran): boolean;
  allerEcran(ecran: IdEcran, reinitialiser?: boolean): void;
  ouvrirModule(id: string): void;
  retour(): void;
  signalerVueModule(vue: VueModule): void;
  signalerFormulaireModifie(modifie: boolean): void;
  /** Registers a Back handler answering true when it used the action; returns the unregistration. */
  intercepterRetour(qui: IntercepteurRetour, gestionnaire: () => boolean): () => void;
  /** Reads the home screen's record counts again. */
  rafraichirCompteurs(): Promise<void>;
  /** Reads the accounts again, so the lock screen offers the team as it now stands. */
  rechargerComptes(): Promise<void>;
  changerPreferences(hauteur: number, ecart: number): void;
  /** Saves and journals the organisation settings, then every screen and the network see them. */
  remplacerStructure(structure: unknown, message?: string): Promise<ResultatStructure>;
  /** A structure already stored (restore): every screen and the network see it, nothing is written. */
  adopterStructure(structure: unknown): void;
}

export const ContexteCadre = createContext<Cadre | null>(null);

export function useCadre(): Cadre {
  const cadre = useContext(ContexteCadre);
  if (!cadre) throw new Error("Écran affiché hors du cadre de l'application.");
  return cadre;
}

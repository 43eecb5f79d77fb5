// What the frame offers the screens it holds. Module screens report their view and unsaved
// input here and may take the Back action first; every screen asks `droits` before it shows an
// action.

import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Compte } from '../access/comptes';
import type { DroitsRole } from '../access/roles';
import type { Structure } from '../access/structure';
import type { EntreeJournal, Magasin } from '../core';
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
  modeFormation: boolean;
  largeur: LargeurDisposition;
  profil: ProfilAffichage;
  /** Per module id, the number of non-training records. */
  compteurs: Readonly<Record<string, number>>;
  /** The local store; null on a joined device, whose data lives on the host. */
  magasin: Magasin | null;
  /** The 80 most recent journal entries, reloaded each time the journal is opened from a menu. */
  entreesJournal: readonly EntreeJournal[];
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
  rafraichirCompteurs(): Promise<void>;
  /** Reads the accounts again, so the lock screen offers the team as it now stands. */
  rechargerComptes(): Promise<void>;
  changerPreferences(hauteur: number, ecart: number): void;
  /** Replaces the organisation record in memory, once it is stored. */
  changerStructure(structure: Structure): void;
  demarrerFormation(moduleId?: string): void;
  terminerFormation(): void;
}

export const ContexteCadre = createContext<Cadre | null>(null);

export function useCadre(): Cadre {
  const cadre = useContext(ContexteCadre);
  if (!cadre) throw new Error("Écran affiché hors du cadre de l'application.");
  return cadre;
}

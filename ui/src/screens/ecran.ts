// What one screen tells the rest of the interface about itself. Each screen is one descriptor
// file under ecrans/ and one line of the list in ecrans.ts: navigation, menus, roles, the frame's
// bars and its content all read that list, so nothing else names screens.

import type { ComponentType } from 'preact';
import type { DroitsRole } from '../access/roles';
import type { Magasin } from '../core';

/** Where a screen appears in the menus; an absent place means no entry there. */
export interface PlaceMenus {
  /** The main ("Modules") menu: section and label. */
  tiroir?: { section: 'navigation' | 'outils'; libelle: string; reinitialiser?: boolean };
  /** The phone's "Plus" menu. */
  plus?: { libelle: string; reinitialiser?: boolean };
  /** The side bar, before or after the module entries. */
  barre?: { libelle: string; avantModules?: boolean };
}

/** What the frame lends a screen when the user arrives on it. */
export interface ArriveeEcran {
  /** From a menu, a side-bar entry or a button; false when coming back with Back. */
  parMenu: boolean;
  magasin: Magasin | null;
  rafraichirCompteurs(): Promise<void>;
  rechargerComptes(): Promise<void>;
}

export interface DescripteurEcran<Id extends string = string> {
  id: Id;
  /** Heading of the frame's context bar. */
  titre: string;
  icone: string;
  menus: PlaceMenus;
  /** Permission the role needs; a device joined over the Wi-Fi never opens a screen that has one. */
  droit?: keyof DroitsRole;
  /** Leaving while the screen reports unsaved input asks first. */
  gardeSaisie: boolean;
  /** The screen may take the Back action first (its own views and dialogs). */
  retourPropre: boolean;
  /** Absent while the screen is not built: menus do not offer it. */
  composant?: ComponentType;
  barres: {
    /** The context bar with Back, the title and (if `boutonAccueil`) Home. */
    contextuelle: boolean;
    boutonAccueil: boolean;
    /** Phone bottom bar: shown, hidden, or only while the module screen shows its list. */
    bas: boolean | 'liste';
  };
  /** Data to load on arrival (the frame does not hold screen data). */
  surArrivee?(arrivee: ArriveeEcran): void;
}

/** Keeps the id's literal type, so the list can derive the union of screen ids. */
export function definirEcran<const Id extends string>(d: DescripteurEcran<Id>): DescripteurEcran<Id> {
  return d;
}

/** The bars of a plain tool screen (settings, team, journal, training, help, about). */
export const BARRES_OUTIL: DescripteurEcran['barres'] = { contextuelle: true, boutonAccueil: true, bas: false };

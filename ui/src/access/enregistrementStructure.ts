// Replacing the organisation settings: the one way the settings screen, a restore or a network
// sign-in changes the `structure` every screen reads. The row and its journal entry are written
// together before anything changes in memory, so a refused write leaves the window as it was.

import {
  ACTIONS_JOURNAL,
  type Magasin,
  TABLE_JOURNAL,
  TABLE_PARAMETRES,
  UTILISATEUR_SANS_SESSION,
  journaliser,
} from '../core';
import { CLE_STRUCTURE } from './proprietaire';
import { type Structure, fusionnerStructure } from './structure';

export const MESSAGE_STRUCTURE_ENREGISTREE = 'Identité et préférences documentaires enregistrées.';

export interface ResultatStructure {
  ok: boolean;
  message: string;
  structure: Structure;
}

/** Where a new structure goes once it is in memory; the network host fills it while it serves. */
export type DiffusionStructure = (structure: Structure) => void | Promise<void>;

let diffusion: DiffusionStructure = () => undefined;

export function brancherDiffusionStructure(d: DiffusionStructure | null): void {
  diffusion = d ?? (() => undefined);
}

export interface DemandeStructure {
  /** Null on a device joined over the Wi-Fi: it never writes the settings table. */
  magasin: Magasin | null;
  /** The signed-in account's `identifiant`, if any. */
  utilisateur: string | null;
  structure: unknown;
  /** Puts the new value in memory for every screen. */
  appliquer(structure: Structure): void;
  message?: string;
}

/** Stores and journals the structure, then hands it to every screen and to the network seam. */
export async function remplacerStructure(d: DemandeStructure): Promise<ResultatStructure> {
  const structure = fusionnerStructure(d.structure);
  if (!d.magasin) {
    return {
      ok: false,
      message: 'Paramètres non enregistrés : cet appareil ne garde pas de données locales.',
      structure,
    };
  }
  try {
    await d.magasin.transaction([TABLE_PARAMETRES, TABLE_JOURNAL], async (p) => {
      await p.mettre(TABLE_PARAMETRES, { cle: CLE_STRUCTURE, valeur: structure });
      await journaliser(p, {
        utilisateur: d.utilisateur || UTILISATEUR_SANS_SESSION,
        action: ACTIONS_JOURNAL.majParametres,
        cible: CLE_STRUCTURE,
        details: structure.nomOrganisme,
      });
    });
  } catch (e) {
    const raison = e instanceof Error ? e.message : String(e);
    return { ok: false, message: `Paramètres non enregistrés : ${raison}`, structure };
  }
  adopterStructure(structure, d.appliquer);
  return { ok: true, message: d.message ?? MESSAGE_STRUCTURE_ENREGISTREE, structure };
}

/**
 * For a structure already stored by its caller (a restore writes the table itself) or received
 * from the host: memory and network only, no row and no journal entry.
 */
export function adopterStructure(structure: Structure, appliquer: (s: Structure) => void): void {
  appliquer(structure);
  // A failing push must not undo a save the user has been told about; the next push catches up.
  try {
    void Promise.resolve(diffusion(structure)).catch(() => undefined);
  } catch {
    // Same as above, for a push that throws at once.
  }
}

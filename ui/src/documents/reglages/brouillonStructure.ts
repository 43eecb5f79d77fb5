// Settings edits not saved yet, kept in memory while the user visits other screens: the settings
// cards start again from them, laid over the record, until a save stores them. Only the edited
// fields are kept, so images and flags always come from the record as it now stands. Documents
// keep using the saved record; a reload of the window drops the edits.
import type { Structure } from '../../access/structure';

let editions: Partial<Structure> = {};

/** The record with the edits not saved yet. */
export function reprendreBrouillon(structure: Structure): Structure {
  return { ...structure, ...editions };
}

export function retenirEdition(partiel: Partial<Structure>): void {
  editions = { ...editions, ...partiel };
}

/** A stored record settles the edits it holds; the ones typed since stay. */
export function brouillonEnregistre(enregistre: Structure): void {
  const restantes: Partial<Structure> = {};
  for (const cle of Object.keys(editions) as (keyof Structure)[]) {
    if (editions[cle] !== enregistre[cle]) Object.assign(restantes, { [cle]: editions[cle] });
  }
  editions = restantes;
}

/** A restored backup replaces the record: edits made against the old one no longer apply. */
export function oublierBrouillon(): void {
  editions = {};
}

// Record selection of the list, by id.
import type { Fiche } from './types';

export function basculerSelection(selection: ReadonlySet<string>, id: string): Set<string> {
  const suivante = new Set(selection);
  if (!suivante.delete(id)) suivante.add(id);
  return suivante;
}

/**
 * "Select all" compares counts: as many selected as shown clears the selection, otherwise
 * exactly the shown records are selected.
 */
export function basculerSelectionTout(selection: ReadonlySet<string>, affichees: readonly Fiche[]): Set<string> {
  if (selection.size === affichees.length) return new Set();
  return new Set(affichees.map((f) => f.id));
}

/** Deleted records leave the selection; records merely hidden by the search stay in it. */
export function retirerDeSelection(selection: ReadonlySet<string>, supprimes: readonly string[]): Set<string> {
  const suivante = new Set(selection);
  for (const id of supprimes) suivante.delete(id);
  return suivante;
}

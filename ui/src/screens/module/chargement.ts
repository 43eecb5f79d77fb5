// What makes a module quick to reopen and to search: the list read on the last visit, kept for
// the life of the window, and search texts prepared while the browser is idle.
import { etatListeInitial, fichesAffichees, type DefinitionModule, type Fiche } from '../../core';

const listes = new Map<string, readonly Fiche[]>();

export function listeMemorisee(cle: string): readonly Fiche[] | null {
  return listes.get(cle) ?? null;
}

export function memoriserListe(cle: string, fiches: readonly Fiche[]): void {
  listes.set(cle, fiches);
}

/** Any non-empty search builds the search text of every loaded record once. */
export function preparerRecherche(fiches: readonly Fiche[], module: DefinitionModule): () => void {
  const preparer = () => void fichesAffichees(fiches, { ...etatListeInitial(module), recherche: '\u0000' }, module);
  if (typeof window.requestIdleCallback === 'function') {
    const n = window.requestIdleCallback(preparer, { timeout: 2000 });
    return () => window.cancelIdleCallback(n);
  }
  const n = window.setTimeout(preparer, 50);
  return () => window.clearTimeout(n);
}

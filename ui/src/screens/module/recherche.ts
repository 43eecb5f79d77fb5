// Search texts are built on first use; building them while the browser is idle keeps the first
// keystroke of a large list as quick as the others.
import { etatListeInitial, fichesAffichees, type DefinitionModule, type Fiche } from '../../core';

/** Any non-empty search builds the search text of every loaded record once. Returns the cancel. */
export function preparerRecherche(fiches: readonly Fiche[], module: DefinitionModule): () => void {
  const preparer = () => void fichesAffichees(fiches, { ...etatListeInitial(module), recherche: '\u0000' }, module);
  if (typeof window.requestIdleCallback === 'function') {
    const n = window.requestIdleCallback(preparer, { timeout: 2000 });
    return () => window.cancelIdleCallback(n);
  }
  const n = window.setTimeout(preparer, 50);
  return () => window.clearTimeout(n);
}

// How the module screen and the frame follow each other: the view and the unsaved input the
// screen reports (for the bottom bar and the input guard), the frame's own way back to the list,
// and Back taken by the screen first: its dialogs, then the way back to the list.
import { useEffect, useRef } from 'preact/hooks';
import { useCadre } from '../contexte';
import type { ContexteAction } from './actions/contexte';
import { quitterFormulaire, revenirListe } from './actions/quitter';
import { retourModule, type EtatModule } from './etatModule';

interface Parametres {
  ctx: ContexteAction;
  /** The document viewer, which Back closes before anything else. */
  apercu: { ouvert: boolean; fermer(): void };
  /** Takes a state Back worked out (a dialog closed). */
  adopter(etat: EtatModule): void;
}

/** Takes the frame's Back first while the module screen shows (its dialogs take their own Escape). */
export function useCadreModule({ ctx, apercu, adopter }: Parametres): void {
  const cadre = useCadre();
  const cadreRef = useRef(cadre);
  cadreRef.current = cadre;
  const { vue, formulaire } = ctx.etat();
  const modifie = formulaire?.modifie ?? false;
  useEffect(() => cadreRef.current.signalerVueModule(vue), [vue]);
  useEffect(() => cadreRef.current.signalerFormulaireModifie(modifie), [modifie]);

  // Choosing this same module again in a menu sets the frame's view back to the list: follow it.
  const vueCadre = cadre.navigation.vueModule;
  const vueCadrePrecedente = useRef(vueCadre);
  useEffect(() => {
    const avant = vueCadrePrecedente.current;
    vueCadrePrecedente.current = vueCadre;
    if (avant !== 'liste' && vueCadre === 'liste' && vue !== 'liste') revenirListe(ctx);
  }, [vueCadre]);

  const retour = useRef<() => boolean>(() => false);
  retour.current = () => {
    if (apercu.ouvert) {
      apercu.fermer();
      return true;
    }
    const r = retourModule(ctx.etat());
    if (!r.pris) return false;
    if (r.quitterFormulaire) quitterFormulaire(ctx, false);
    else if (r.versListe) revenirListe(ctx);
    else adopter(r.etat);
    return true;
  };
  useEffect(() => cadreRef.current.intercepterRetour('module', () => retour.current()), []);
}

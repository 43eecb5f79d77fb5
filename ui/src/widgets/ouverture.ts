// Keys and focus of a dialog or popover, live from the frame in which it first appears.
// Preact runs useEffect after the next frame is painted: a key pressed as soon as the dialog
// shows (a quick keyboard user, a test driver) would reach a page with no listener yet, or a
// focus still outside the dialog. useLayoutEffect runs at the commit, before that paint.
import { useLayoutEffect, useRef } from 'preact/hooks';

/**
 * Listens to key presses on the window while `actif` holds. The latest `gerer` is called, so a
 * caller may pass a new closure each render without the listener being put back. `capture`
 * lets an inner popover act (and stop the event) before the screens' own listeners.
 */
export function useTouches(actif: boolean, gerer: (e: KeyboardEvent) => void, capture = false): void {
  const courant = useRef(gerer);
  courant.current = gerer;
  useLayoutEffect(() => {
    if (!actif) return undefined;
    const ecouter = (e: KeyboardEvent) => courant.current(e);
    window.addEventListener('keydown', ecouter, capture);
    return () => window.removeEventListener('keydown', ecouter, capture);
  }, [actif, capture]);
}

/**
 * Moves the focus to what `cible` returns as the dialog first appears, and again whenever
 * `cle` changes (a new item shown in the same dialog), so that its own key handlers get the
 * first key pressed.
 */
export function useFocusOuverture(cible: () => HTMLElement | null | undefined, cle?: unknown): void {
  const courant = useRef(cible);
  courant.current = cible;
  useLayoutEffect(() => {
    courant.current()?.focus();
  }, [cle]);
}

import { useState } from 'preact/hooks';

/**
 * One user operation at a time (a second click while it runs does nothing). Its failure
 * message goes to `surErreur`, for the screen's own message box.
 */
export function useTache(
  surErreur: (message: string) => void,
): [boolean, (travail: () => Promise<void>) => Promise<void>] {
  const [enCours, setEnCours] = useState(false);
  async function lancer(travail: () => Promise<void>) {
    if (enCours) return;
    setEnCours(true);
    try {
      await travail();
    } catch (e) {
      surErreur(e instanceof Error ? e.message : String(e));
    } finally {
      setEnCours(false);
    }
  }
  return [enCours, lancer];
}

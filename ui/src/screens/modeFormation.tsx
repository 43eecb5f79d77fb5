// Training mode: module screens read and write training records only, behind a banner. It lasts
// until the user leaves it or the session ends (the frame is rebuilt at every unlock).

import { type ComponentChildren, createContext } from 'preact';
import { useContext, useMemo, useState } from 'preact/hooks';
import { useCadre } from './contexte';

export interface ModeFormation {
  actif: boolean;
  /** Enters training mode, on the given module's screen if any. */
  demarrer(moduleId?: string): void;
  terminer(): void;
}

const ContexteFormation = createContext<ModeFormation>({
  actif: false,
  demarrer: () => undefined,
  terminer: () => undefined,
});

export function FournisseurModeFormation({ children }: { children: ComponentChildren }) {
  const { ouvrirModule } = useCadre();
  const [actif, setActif] = useState(false);
  const valeur = useMemo<ModeFormation>(
    () => ({
      actif,
      demarrer: (moduleId) => {
        setActif(true);
        if (moduleId) ouvrirModule(moduleId);
      },
      terminer: () => setActif(false),
    }),
    [actif, ouvrirModule],
  );
  return <ContexteFormation.Provider value={valeur}>{children}</ContexteFormation.Provider>;
}

export function useModeFormation(): ModeFormation {
  return useContext(ContexteFormation);
}

export function BanniereFormation() {
  const { actif, terminer } = useModeFormation();
  if (!actif) return null;
  return (
    <div class="korvel-banniere-formation" data-testid="banniere-formation">
      <span>Mode formation — Données fictives isolées</span>
      <button type="button" onClick={terminer}>
        Revenir au mode opérationnel
      </button>
    </div>
  );
}

// The list view's own state, kept per module for the life of the window (search, status filter,
// sort, scroll, period), the records it shows out of those loaded, and the window's scroll that
// the list keeps across a record's form or sheet.
import { useMemo, useRef, useState } from 'preact/hooks';
import {
  champPeriode,
  fichesAffichees,
  filtrerPeriode,
  memoriserEtatListe,
  memoriserPeriode,
  rappelerEtatListe,
  rappelerPeriode,
  type DefinitionModule,
  type EtatListe,
  type Fiche,
} from '../../core';
import type { DefilementModule } from './actions/contexte';

const AUCUNE: readonly Fiche[] = Object.freeze([]);

function memesFiches(a: readonly Fiche[], b: readonly Fiche[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

export function useListeModule(module: DefinitionModule, fiches: readonly Fiche[] | null) {
  const [etat, setEtat] = useState<EtatListe>(() => ({ ...rappelerEtatListe(module.id), scrollY: 0 }));
  const etatListeRef = useRef(etat);
  etatListeRef.current = etat;
  function changerEtat(partiel: Partial<EtatListe>) {
    setEtat((avant) => {
      const suivant = { ...avant, ...partiel };
      memoriserEtatListe(module.id, suivant);
      return suivant;
    });
  }

  const charges = fiches ?? AUCUNE;
  // A dated list may be narrowed to a month first; search, filter, sort and indicators follow.
  const cleDate = champPeriode(module.id);
  const [periode, setPeriode] = useState(() => rappelerPeriode(module.id));
  const changerPeriode = (p: string) => {
    memoriserPeriode(module.id, p);
    setPeriode(p);
  };
  const periodeChargee = useMemo(
    () => (cleDate ? filtrerPeriode(charges, cleDate, periode, new Date()) : charges),
    [charges, cleDate, periode],
  );
  // A keystroke that leaves the same records shown keeps the same list, so nothing drawn from it
  // (indicators, rows, tools) is worked out again.
  const dernieresAffichees = useRef({ source: AUCUNE, liste: AUCUNE });
  const affichees = useMemo(() => {
    const liste = fichesAffichees(periodeChargee, etat, module);
    const avant = dernieresAffichees.current;
    if (avant.source === periodeChargee && memesFiches(avant.liste, liste)) return avant.liste;
    dernieresAffichees.current = { source: periodeChargee, liste };
    return liste;
  }, [periodeChargee, etat, module]);

  const defilement: DefilementModule = {
    // Remembers where the list stood, so that coming back from a record lands there again.
    memoriserPosition: () => changerEtat({ scrollY: window.scrollY }),
    hautDePage: () => window.scrollTo({ top: 0, behavior: 'instant' }),
    restaurerPosition: () => {
      const y = etatListeRef.current.scrollY;
      window.requestAnimationFrame(() => window.scrollTo({ top: y, behavior: 'instant' }));
    },
  };

  return { etat, etatListeRef, changerEtat, defilement, charges, cleDate, periode, changerPeriode, affichees };
}

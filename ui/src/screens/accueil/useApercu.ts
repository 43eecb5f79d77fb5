// Reads what the home panels need and computes them once per arrival and per change of the
// counts (a save, a deletion, examples loaded): in a worker where it can, so that reading tens of
// thousands of records never holds up a keystroke.
import { useEffect, useState } from 'preact/hooks';
import { magasinApplication, NOM_BASE, type Fiche, type Magasin } from '../../core';
import { clientReseau } from '../../access/reseau';
import { calculerApercu, type Apercu, type LectureTable } from './calculApercu';
import { calculerHorsFil, travailleurPossible } from './travailleur';

/** A network client that hands out the host's records of a table (the device side offers it). */
type ClientAvecFiches = { fiches?: (table: string) => readonly Fiche[] };

export interface SourceApercu {
  lire: LectureTable;
  /** The database a worker may read instead, when the store is the window's own; else null. */
  base?: () => Promise<string | null>;
}

/**
 * Where the home reads records: the local store, or on a joined device (no store) the host's
 * records held by the network client; null when neither is there, and the panels stay hidden.
 */
export function sourceApercu(magasin: Magasin | null, client: unknown = clientReseau()): SourceApercu | null {
  if (magasin) {
    return {
      lire: (table) => magasin.lireTout<Fiche>(table),
      base: async () => (magasin === (await magasinApplication()) ? NOM_BASE : null),
    };
  }
  const fiches = (client as ClientAvecFiches | null)?.fiches;
  if (typeof fiches !== 'function') return null;
  return { lire: (table) => Promise.resolve(fiches.call(client, table)) };
}

/** In a worker when the store is the window's own and workers work here, else in the window. */
async function calculer(
  source: SourceApercu,
  maintenant: Date,
  auBudget: (a: Apercu) => void,
  signal: AbortSignal,
): Promise<{ apercu: Apercu; horsFil: boolean }> {
  const nom = source.base && travailleurPossible() ? await source.base().catch(() => null) : null;
  if (nom) {
    try {
      return { apercu: await calculerHorsFil(nom, maintenant, signal), horsFil: true };
    } catch (e) {
      // The home was left: nothing is shown any more, nothing is worth computing.
      if (signal.aborted) throw e;
      // No worker here (or it could not read the store): the window computes the figures.
    }
  }
  return { apercu: await calculerApercu(source.lire, maintenant, auBudget), horsFil: false };
}

/** `horsFil`: computed by the worker (shown on the panels as data-calcul, for the browser suite). */
export type EtatApercu = { apercu: Apercu | null; erreur: string; horsFil: boolean };

export function useApercu(source: SourceApercu | null, version: unknown): EtatApercu {
  const [etat, setEtat] = useState<EtatApercu>({ apercu: null, erreur: '', horsFil: false });
  useEffect(() => {
    if (!source) return undefined;
    // Leaving the home stops the worker's reading, which would hold the store for a module opened next.
    const fin = new AbortController();
    const actif = () => !fin.signal.aborted;
    const poser = (apercu: Apercu, horsFil = false) => actif() && setEtat({ apercu, erreur: '', horsFil });
    calculer(source, new Date(), poser, fin.signal).then(
      (r) => poser(r.apercu, r.horsFil),
      (e: unknown) => {
        if (actif()) setEtat((avant) => ({ ...avant, erreur: e instanceof Error ? e.message : String(e) }));
      },
    );
    return () => fin.abort();
  }, [source, version]);
  return etat;
}

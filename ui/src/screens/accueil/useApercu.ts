// Reads what the home panels need and computes them once per arrival and per change of the
// counts (a save, a deletion, examples loaded). Budget records come first so that panel can
// show while the others are read.
import { useEffect, useState } from 'preact/hooks';
import type { Fiche, Magasin } from '../../core';
import {
  baseApercu,
  categorieRecente,
  echeancesAVenir,
  progressionObjectifs,
  resumeBudget,
  type Echeance,
  type Objectif,
  type ResumeBudget,
} from '../../core/apercu';
import { moduleParId } from '../../core/modules';
import { clientReseau } from '../../access/reseau';

/** Reads one module table's records. */
export type LectureTable = (table: string) => Promise<readonly Fiche[]>;

/** A network client that hands out the host's records of a table (the device side offers it). */
type ClientAvecFiches = { fiches?: (table: string) => readonly Fiche[] };

/**
 * Where the home reads records: the local store, or on a joined device (no store) the host's
 * records held by the network client; null when neither is there, and the panels stay hidden.
 */
export function sourceApercu(magasin: Magasin | null, client: unknown = clientReseau()): LectureTable | null {
  if (magasin) return (table) => magasin.lireTout<Fiche>(table);
  const fiches = (client as ClientAvecFiches | null)?.fiches;
  if (typeof fiches !== 'function') return null;
  return (table) => Promise.resolve(fiches.call(client, table));
}

export interface Apercu {
  budget: ResumeBudget;
  /** Quick add's category per direction, or null when none was used yet. */
  categorieEntree: string | null;
  categorieSortie: string | null;
  echeances: Echeance[] | null;
  epargne: Objectif[] | null;
  projets: Objectif[] | null;
}

const table = (id: string) => moduleParId(id)?.table ?? id;

async function lireBase(lire: LectureTable, moduleId: string): Promise<readonly Fiche[]> {
  return baseApercu(await lire(table(moduleId)));
}

/** Everything the panels show, from the five tables; `maintenant` fixes the month and today. */
export async function calculerApercu(
  lire: LectureTable,
  maintenant: Date,
  auBudget?: (a: Apercu) => void,
): Promise<Apercu> {
  const autres = Promise.all(['module2', 'module3', 'module4', 'module5'].map((id) => lireBase(lire, id)));
  autres.catch(() => undefined); // awaited below
  const budget = await lireBase(lire, 'module1');
  let apercu: Apercu = {
    budget: resumeBudget(budget, maintenant),
    categorieEntree: categorieRecente(budget, true),
    categorieSortie: categorieRecente(budget, false),
    echeances: null,
    epargne: null,
    projets: null,
  };
  auBudget?.(apercu);
  const [epargne, projets, credits, dettes] = (await autres) as [Fiche[], Fiche[], Fiche[], Fiche[]];
  apercu = {
    ...apercu,
    echeances: echeancesAVenir(credits, dettes, maintenant),
    epargne: progressionObjectifs(epargne, 'intitule_reserve'),
    projets: progressionObjectifs(projets, 'intitule_projet'),
  };
  return apercu;
}

export type EtatApercu = { apercu: Apercu | null; erreur: string };

export function useApercu(lire: LectureTable | null, version: unknown): EtatApercu {
  const [etat, setEtat] = useState<EtatApercu>({ apercu: null, erreur: '' });
  useEffect(() => {
    if (!lire) return undefined;
    let actif = true;
    const poser = (apercu: Apercu) => actif && setEtat({ apercu, erreur: '' });
    calculerApercu(lire, new Date(), poser).then(poser, (e: unknown) => {
      if (actif) setEtat((avant) => ({ ...avant, erreur: e instanceof Error ? e.message : String(e) }));
    });
    return () => void (actif = false);
  }, [lire, version]);
  return etat;
}

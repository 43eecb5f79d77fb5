// Record counts per module for the home screen. Counted from the local store's keys and its
// training index (no record is read), or from the host's snapshot on a joined device; refreshed
// on arrival home, and kept up to date by every committed write to a module table.

import { useEffect, useState } from 'preact/hooks';
import { clientReseau } from '../access/reseau';
import { type Magasin, catalogueModules, ecouterChangements } from '../core';

export type Compteurs = Readonly<Record<string, number>>;

let compteurs: Compteurs = {};
const abonnes = new Set<(c: Compteurs) => void>();

// Counts asked for one after the other may end in any order (a large table is counted range by
// range): a module's count is taken only from the latest one asked for it.
let numeroComptage = 0;
const dernierComptage = new Map<string, number>();

/** The counts of the modules of `tables` (all when absent) still current once counted. */
async function compterFichesLocales(m: Magasin, tables?: ReadonlySet<string>): Promise<Record<string, number>> {
  const numero = ++numeroComptage;
  const modules = catalogueModules.filter((module) => !tables || tables.has(module.table));
  for (const module of modules) dernierComptage.set(module.id, numero);
  const nombres = await Promise.all(modules.map((module) => m.compterFiches(module.table)));
  const comptes: Record<string, number> = {};
  modules.forEach((module, i) => {
    if (dernierComptage.get(module.id) === numero) comptes[module.id] = nombres[i] as number;
  });
  return comptes;
}

/** `nouveaux` over the counts shown, for the modules it has. */
function publier(nouveaux: Compteurs): void {
  compteurs = { ...compteurs, ...nouveaux };
  for (const abonne of abonnes) abonne(compteurs);
}

// The store whose writes the counts follow (the application has one).
let suivi: { magasin: Magasin; arreter: () => void } | null = null;

function suivre(m: Magasin): void {
  if (suivi?.magasin === m) return;
  suivi?.arreter();
  const arreter = ecouterChangements(m, (changement) => {
    void compterFichesLocales(m, new Set(changement.keys())).then((c) => {
      if (suivi?.magasin === m) publier(c);
    });
  });
  suivi = { magasin: m, arreter };
}

/** Non-training records per module id, from the host on a joined device, else from the store. */
export async function chargerCompteurs(magasin: Magasin | null, appareilRejoint: boolean): Promise<void> {
  const client = clientReseau();
  let suivants: Compteurs | null = null;
  if (appareilRejoint && client) suivants = client.compterFiches();
  else if (magasin) {
    suivre(magasin);
    suivants = await compterFichesLocales(magasin);
  }
  if (!suivants) return;
  publier(suivants);
}

export function useCompteurs(): Compteurs {
  const [valeur, setValeur] = useState(compteurs);
  useEffect(() => {
    abonnes.add(setValeur);
    setValeur(compteurs);
    return () => void abonnes.delete(setValeur);
  }, []);
  return valeur;
}

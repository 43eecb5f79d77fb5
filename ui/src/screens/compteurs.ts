// Record counts per module for the home screen. Read from the local store, or from the host's
// snapshot on a joined device; refreshed on arrival home and after a save or delete.

import { useEffect, useState } from 'preact/hooks';
import { clientReseau } from '../access/reseau';
import { type Fiche, type Magasin, catalogueModules } from '../core';

export type Compteurs = Readonly<Record<string, number>>;

let compteurs: Compteurs = {};
const abonnes = new Set<(c: Compteurs) => void>();

async function compterFichesLocales(m: Magasin): Promise<Record<string, number>> {
  const comptes: Record<string, number> = {};
  for (const module of catalogueModules) {
    const fiches = await m.lireTout<Fiche>(module.table);
    comptes[module.id] = fiches.filter((f) => f.est_formation !== true).length;
  }
  return comptes;
}

/** Non-training records per module id, from the host on a joined device, else from the store. */
export async function chargerCompteurs(magasin: Magasin | null, appareilRejoint: boolean): Promise<void> {
  const client = clientReseau();
  let suivants: Compteurs | null = null;
  if (appareilRejoint && client) suivants = client.compterFiches();
  else if (magasin) suivants = await compterFichesLocales(magasin);
  if (!suivants) return;
  compteurs = suivants;
  for (const abonne of abonnes) abonne(compteurs);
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

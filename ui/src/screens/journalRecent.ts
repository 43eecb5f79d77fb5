// The journal screen's entries. They outlive the screen itself: Back onto the journal shows the
// entries loaded when it was last opened from a menu, not a fresh read.

import { useEffect, useState } from 'preact/hooks';
import { type EntreeJournal, type Magasin, lireJournalRecent } from '../core';

export const TAILLE_JOURNAL = 80;

let entrees: readonly EntreeJournal[] = [];
const abonnes = new Set<(e: readonly EntreeJournal[]) => void>();

export async function rechargerJournalRecent(magasin: Magasin): Promise<void> {
  entrees = await lireJournalRecent(magasin, TAILLE_JOURNAL);
  for (const abonne of abonnes) abonne(entrees);
}

/** Forgets the entries, so a new session never shows the previous one's. */
export function oublierJournalRecent(): void {
  entrees = [];
  for (const abonne of abonnes) abonne(entrees);
}

export function useJournalRecent(): readonly EntreeJournal[] {
  const [valeur, setValeur] = useState(entrees);
  useEffect(() => {
    abonnes.add(setValeur);
    setValeur(entrees);
    return () => void abonnes.delete(setValeur);
  }, []);
  return valeur;
}

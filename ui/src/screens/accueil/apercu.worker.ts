// The home figures computed off the window's thread: reading tens of thousands of records out of
// IndexedDB turns them into objects on the reading thread, and the window must stay free for
// keystrokes meanwhile. Only the small result crosses back.
import { ouvrirMagasin, lireParLots, type Fiche } from '../../core';
import { calculerApercu } from './calculApercu';

export interface DemandeApercu {
  numero: number;
  /** The database the window uses. */
  nom: string;
  /** The window's "now" (milliseconds), so that both agree on today and the month. */
  maintenant: number;
}

/** The window left the home before the figures were ready: the reading stops at its next batch. */
export interface AbandonApercu {
  abandon: number;
}

// Tables are read in batches of keys: a module opened meanwhile waits for one batch, not a table.
const enCours = new Set<number>();
const abandonnees = new Set<number>();

self.onmessage = async (e: MessageEvent<DemandeApercu | AbandonApercu>) => {
  if ('abandon' in e.data) {
    // One that already answered is left alone.
    if (enCours.has(e.data.abandon)) abandonnees.add(e.data.abandon);
    return;
  }
  const { numero, nom, maintenant } = e.data;
  enCours.add(numero);
  try {
    const magasin = await ouvrirMagasin({ nom });
    try {
      const apercu = await calculerApercu(
        (t) => lireParLots<Fiche>(magasin, t, { abandonnee: () => abandonnees.has(numero) }),
        new Date(maintenant),
      );
      self.postMessage({ numero, ok: true, apercu });
    } finally {
      magasin.fermer();
    }
  } catch (erreur) {
    self.postMessage({ numero, ok: false, message: erreur instanceof Error ? erreur.message : String(erreur) });
  } finally {
    enCours.delete(numero);
    abandonnees.delete(numero);
  }
};

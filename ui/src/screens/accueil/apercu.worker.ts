// The home figures computed off the window's thread: reading tens of thousands of records out of
// IndexedDB turns them into objects on the reading thread, and the window must stay free for
// keystrokes meanwhile. Only the small result crosses back.
import { ouvrirMagasin } from '../../core/magasin/magasinIdb';
import type { Fiche } from '../../core';
import { calculerApercu } from './calculApercu';

export interface DemandeApercu {
  numero: number;
  /** The database the window uses. */
  nom: string;
  /** The window's "now" (milliseconds), so that both agree on today and the month. */
  maintenant: number;
}

self.onmessage = async (e: MessageEvent<DemandeApercu>) => {
  const { numero, nom, maintenant } = e.data;
  try {
    const magasin = await ouvrirMagasin({ nom });
    try {
      const apercu = await calculerApercu((t) => magasin.lireTout<Fiche>(t), new Date(maintenant));
      self.postMessage({ numero, ok: true, apercu });
    } finally {
      magasin.fermer();
    }
  } catch (erreur) {
    self.postMessage({ numero, ok: false, message: erreur instanceof Error ? erreur.message : String(erreur) });
  }
};

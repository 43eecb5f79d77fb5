// A device joined over the Wi-Fi keeps its training records in its own store, opened on first
// use; its real records live on the host.
import { type Magasin, magasinApplication } from '../core';

let ouverture: Promise<Magasin> | null = null;
let ouvert: Magasin | null = null;

export function ouvrirMagasinAppareil(): Promise<Magasin> {
  ouverture ??= magasinApplication().then((m) => (ouvert = m));
  return ouverture;
}

/** The device's store once opened, else null. */
export function magasinAppareilOuvert(): Magasin | null {
  return ouvert;
}

// A fresh, isolated database for each test, on fake-indexeddb. idb checks requests against
// the global IDB classes, so the polyfill's globals are installed too.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import type { Magasin } from './magasin';
import { ouvrirMagasin } from './magasinIdb';

export function magasinEssai(): Promise<Magasin> {
  return ouvrirMagasin({ fabrique: new IDBFactory() });
}

// Deletions kept as tombstones so that synchronisation packages can carry them to other devices.
import { ACTIONS_JOURNAL, journaliser } from './journal';
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_JOURNAL, TABLE_META } from './magasin/schema';
import { tablesModules } from './modules';
import type { Tombstone } from './types';

export const CLE_TOMBSTONES = 'tombstones_sync';
export const LIMITE_TOMBSTONES = 2000;

export function cleTombstone(t: Pick<Tombstone, 'table' | 'id'>): string {
  return `${t.table}|${t.id}`;
}

function estTombstone(t: unknown): t is Tombstone {
  return typeof t === 'object' && t !== null && !Array.isArray(t);
}

/**
 * Merge rule: an incoming tombstone replaces the stored one with the same key in its place, or
 * is appended; only the last 2000 of the resulting order are kept.
 */
export function fusionner(stockes: readonly Tombstone[], entrants: readonly Tombstone[]): Tombstone[] {
  const parCle = new Map<string, Tombstone>();
  for (const t of stockes) parCle.set(cleTombstone(t), t);
  // Map.set on an existing key keeps its original position, which is exactly the rule.
  for (const t of entrants) if (estTombstone(t)) parCle.set(cleTombstone(t), t);
  return [...parCle.values()].slice(-LIMITE_TOMBSTONES);
}

export async function lireTombstonesDans(p: Portee): Promise<Tombstone[]> {
  const meta = await p.lire<{ cle: string; valeur: unknown }>(TABLE_META, CLE_TOMBSTONES);
  return Array.isArray(meta?.valeur) ? meta.valeur.filter(estTombstone) : [];
}

export async function ecrireTombstonesDans(p: Portee, liste: readonly Tombstone[]): Promise<void> {
  await p.mettre(TABLE_META, { cle: CLE_TOMBSTONES, valeur: liste });
}

export async function fusionnerTombstonesDans(p: Portee, entrants: readonly Tombstone[]): Promise<Tombstone[]> {
  const liste = fusionner(await lireTombstonesDans(p), entrants);
  await ecrireTombstonesDans(p, liste);
  return liste;
}

/** Drops the tombstone of a record saved again; writes only when one was there. */
export async function retirerTombstoneDans(p: Portee, table: string, id: string): Promise<void> {
  const liste = await lireTombstonesDans(p);
  const restant = liste.filter((t) => !(t.table === table && t.id === id));
  if (restant.length !== liste.length) await ecrireTombstonesDans(p, restant);
}

/** The stored tombstone list, oldest first (empty when missing or not a list). */
export function lireTombstones(m: Magasin): Promise<Tombstone[]> {
  return lireTombstonesDans(m);
}

export function fusionnerTombstones(m: Magasin, entrants: readonly Tombstone[]): Promise<Tombstone[]> {
  return m.transaction([TABLE_META], (p) => fusionnerTombstonesDans(p, entrants));
}

/**
 * Deletes the records named by received tombstones (catalogue tables and non-empty ids only),
 * merges the whole list and journals the deletions when there were any, inside the caller's
 * transaction, which must cover the module tables, meta and the journal.
 */
export async function appliquerTombstonesDans(
  p: Portee,
  entrants: readonly Tombstone[],
  utilisateur: string,
): Promise<number> {
  if (entrants.length === 0) return 0;
  let supprimes = 0;
  for (const t of entrants) {
    if (!estTombstone(t) || !tablesModules.includes(t.table) || typeof t.id !== 'string' || t.id === '') continue;
    if ((await p.lire(t.table, t.id)) !== undefined) {
      await p.supprimer(t.table, t.id);
      supprimes++;
    }
  }
  await fusionnerTombstonesDans(p, entrants);
  if (supprimes > 0) {
    await journaliser(p, {
      utilisateur,
      action: ACTIONS_JOURNAL.syncTombstones,
      cible: 'sync_locale',
      details: `nb=${supprimes}`,
    });
  }
  return supprimes;
}

/** The same in a transaction of its own. */
export async function appliquerTombstones(
  m: Magasin,
  entrants: readonly Tombstone[],
  utilisateur: string,
): Promise<number> {
  if (entrants.length === 0) return 0;
  return m.transaction([...tablesModules, TABLE_META, TABLE_JOURNAL], (p) =>
    appliquerTombstonesDans(p, entrants, utilisateur),
  );
}

// Deletions kept as tombstones so that synchronisation packages can carry them to other devices.
import { ACTIONS_JOURNAL, journaliser } from './journal';
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_JOURNAL, TABLE_META } from './magasin/schema';
import { tablesModules } from './modules';
import type { Fiche, Tombstone } from './types';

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

/**
 * Drops the stored tombstones that received records outlive (edited after the deletion): a
 * record kept on the other side must not come back as a contested deletion at every exchange.
 */
export async function retirerTombstonesDepassesDans(
  p: Portee,
  recues: readonly { table: string; fiche: Fiche }[],
): Promise<void> {
  if (recues.length === 0) return;
  const liste = await lireTombstonesDans(p);
  if (liste.length === 0) return;
  const parCle = new Map(recues.map((r) => [cleTombstone({ table: r.table, id: r.fiche.id }), r.fiche]));
  const restant = liste.filter((t) => {
    const fiche = parCle.get(cleTombstone(t));
    return fiche === undefined || !suppressionAnterieure(t, fiche);
  });
  if (restant.length !== liste.length) await ecrireTombstonesDans(p, restant);
}

/** The stored tombstone list, oldest first (empty when missing or not a list). */
export function lireTombstones(m: Magasin): Promise<Tombstone[]> {
  return lireTombstonesDans(m);
}

export function fusionnerTombstones(m: Magasin, entrants: readonly Tombstone[]): Promise<Tombstone[]> {
  return m.transaction([TABLE_META], (p) => fusionnerTombstonesDans(p, entrants));
}

/** A received deletion older than the last edit made here to the record it names. */
export interface SuppressionContestee {
  tombstone: Tombstone;
  fiche: Fiche;
}

export interface ResultatTombstones {
  /** Records actually deleted. */
  supprimes: number;
  /** Records kept, in the list's order: the user settles each; their tombstones are not merged. */
  contestees: SuppressionContestee[];
}

function instant(v: unknown): number {
  return typeof v === 'string' ? Date.parse(v) : NaN;
}

/** Both instants readable and the deletion strictly before the record's last edit. */
export function suppressionAnterieure(t: Tombstone, fiche: { modifie_le?: unknown }): boolean {
  const supprimee = instant(t.deleted_at);
  const modifiee = instant(fiche.modifie_le);
  return Number.isFinite(supprimee) && Number.isFinite(modifiee) && supprimee < modifiee;
}

/**
 * Deletes the records named by received tombstones (catalogue tables and non-empty ids only),
 * merges the list and journals the deletions when there were any, inside the caller's
 * transaction, which must cover the module tables, meta and the journal. A record edited here
 * after the deletion is not deleted: it is answered as contested, and its tombstone is left out
 * of the merge until the user decides.
 */
export async function appliquerTombstonesDans(
  p: Portee,
  entrants: readonly Tombstone[],
  utilisateur: string,
): Promise<ResultatTombstones> {
  const resultat: ResultatTombstones = { supprimes: 0, contestees: [] };
  if (entrants.length === 0) return resultat;
  // One list may name a record twice: as in the merge, its last tombstone is the one that counts.
  const derniers = new Map<string, Tombstone>();
  for (const t of entrants) if (estTombstone(t)) derniers.set(cleTombstone(t), t);
  const contestees = new Set<string>();
  for (const [cle, t] of derniers) {
    if (!tablesModules.includes(t.table) || typeof t.id !== 'string' || t.id === '') continue;
    const fiche = await p.lire<Fiche>(t.table, t.id);
    if (fiche === undefined) continue;
    if (suppressionAnterieure(t, fiche)) {
      contestees.add(cle);
      resultat.contestees.push({ tombstone: t, fiche });
    } else {
      await p.supprimer(t.table, t.id);
      resultat.supprimes++;
    }
  }
  await fusionnerTombstonesDans(
    p,
    contestees.size === 0 ? entrants : entrants.filter((t) => !estTombstone(t) || !contestees.has(cleTombstone(t))),
  );
  if (resultat.supprimes > 0) {
    await journaliser(p, {
      utilisateur,
      action: ACTIONS_JOURNAL.syncTombstones,
      cible: 'sync_locale',
      details: `nb=${resultat.supprimes}`,
    });
  }
  return resultat;
}

/** The same in a transaction of its own. */
export async function appliquerTombstones(
  m: Magasin,
  entrants: readonly Tombstone[],
  utilisateur: string,
): Promise<ResultatTombstones> {
  if (entrants.length === 0) return { supprimes: 0, contestees: [] };
  return m.transaction([...tablesModules, TABLE_META, TABLE_JOURNAL], (p) =>
    appliquerTombstonesDans(p, entrants, utilisateur),
  );
}

// The owner's own version of a record that a device's change replaced unseen, kept in the meta
// table until the user settles the conflict: the in-memory queue loses it at "Reporter", Back or
// a closed window. One per record, written in the transaction that applies the device's change,
// so the record and its kept version are stored or lost together.
//
// Only the owner's side is kept: the other side is whatever the record holds when the conflict
// is offered (a later change from a device, a deletion), so settling never puts back a device's
// version that something newer has since replaced.
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_META } from './magasin/schema';
import { moduleParTable } from './modules';
import { lireTombstonesDans } from './tombstones';
import type { Fiche, Tombstone } from './types';

export const PREFIXE_CONFLIT_GARDE = 'conflit_wifi:';

/** A conflict to offer: the kept version against the record as now stored, or its deletion. */
export interface ConflitGarde {
  table: string;
  id: string;
  local: Fiche;
  distant: Fiche;
  /** The record is gone: taking the other side confirms the deletion. */
  suppression?: Tombstone;
}

interface LigneConflitGarde {
  cle: string;
  table: string;
  id: string;
  local: Fiche;
  /** `op_uuid` of the device's change stored over the kept version since (none after a deletion). */
  op_distante: string;
  le: string;
}

export function cleConflitGarde(table: string, id: string): string {
  return `${PREFIXE_CONFLIT_GARDE}${table}|${id}`;
}

const estFiche = (v: unknown): v is Fiche =>
  !!v && typeof v === 'object' && !Array.isArray(v) && typeof (v as Fiche).id === 'string';

function estLigne(v: unknown): v is LigneConflitGarde {
  if (!v || typeof v !== 'object') return false;
  const l = v as Record<string, unknown>;
  return (
    typeof l.cle === 'string' &&
    l.cle.startsWith(PREFIXE_CONFLIT_GARDE) &&
    typeof l.table === 'string' &&
    moduleParTable(l.table) !== undefined &&
    typeof l.id === 'string' &&
    estFiche(l.local) &&
    l.local.id === l.id &&
    typeof l.op_distante === 'string'
  );
}

async function lireLigne(p: Portee, table: string, id: string): Promise<LigneConflitGarde | undefined> {
  const l = await p.lire<unknown>(TABLE_META, cleConflitGarde(table, id));
  return estLigne(l) ? l : undefined;
}

function conflitDe(ligne: LigneConflitGarde, stockee: Fiche | undefined, tombstones: readonly Tombstone[]) {
  const base = { table: ligne.table, id: ligne.id, local: ligne.local };
  if (stockee) return { ...base, distant: stockee } satisfies ConflitGarde;
  const suppression = tombstones.find((t) => t.table === ligne.table && t.id === ligne.id) ?? {
    table: ligne.table,
    id: ligne.id,
    deleted_at: ligne.le,
    deleted_by: '',
  };
  // As a package's contested deletion: only the id is left, and the local flags, so the dialog
  // compares the record's own fields against the deletion.
  const distant: Fiche = {
    id: ligne.id,
    op_uuid: '',
    version_enregistrement: 1,
    cree_le: '',
    modifie_le: typeof suppression.deleted_at === 'string' ? suppression.deleted_at : '',
    est_exemple: ligne.local.est_exemple,
    ...(ligne.local.est_formation === undefined ? {} : { est_formation: ligne.local.est_formation }),
  };
  return { ...base, distant, suppression } satisfies ConflitGarde;
}

/**
 * Inside the transaction that applied a device's change to `table`/`id` (`stockee`: the record
 * now, absent after a deletion). `remplacee`: the version it replaced unseen, if it did. Answers
 * the conflict to offer whenever the record has a kept version, else nothing.
 *
 * A record met by a second unseen replacement keeps one version: the owner's latest. When what
 * was replaced is the device's change stored over the kept one, the owner has not touched the
 * record since and the kept version stays; otherwise the owner (or a package) wrote over the
 * device's change afterwards, and that later write is the owner's latest.
 */
export async function noterChangementDistantDans(
  p: Portee,
  table: string,
  id: string,
  stockee: Fiche | undefined,
  remplacee: Fiche | undefined,
  maintenant: string,
): Promise<ConflitGarde | undefined> {
  const avant = await lireLigne(p, table, id);
  if (!avant && !remplacee) return undefined;
  const garderAvant = avant && (!remplacee || (avant.op_distante !== '' && avant.op_distante === remplacee.op_uuid));
  const local = garderAvant ? avant.local : remplacee;
  if (!local) return undefined;
  const ligne: LigneConflitGarde = {
    cle: cleConflitGarde(table, id),
    table,
    id,
    local,
    op_distante: typeof stockee?.op_uuid === 'string' ? stockee.op_uuid : '',
    le: garderAvant ? avant.le : maintenant,
  };
  await p.mettre(TABLE_META, ligne);
  return conflitDe(ligne, stockee, stockee ? [] : await lireTombstonesDans(p));
}

/**
 * Inside the transaction that settles a conflict: its kept version goes, unless it is no longer
 * the one the user decided on (a later write of the owner's, met by another device's change).
 */
export async function oublierConflitGardeDans(p: Portee, item: Pick<ConflitGarde, 'table' | 'id' | 'local'>) {
  const ligne = await lireLigne(p, item.table, item.id);
  if (ligne && JSON.stringify(ligne.local) === JSON.stringify(item.local)) await p.supprimer(TABLE_META, ligne.cle);
}

/** Inside a restore's transaction: the kept versions of the tables it replaces no longer apply. */
export async function oublierConflitsGardesDans(p: Portee, tables: readonly string[]): Promise<void> {
  const cles = (await p.lireTout<{ cle?: unknown; table?: unknown }>(TABLE_META))
    .filter((l) => typeof l.cle === 'string' && l.cle.startsWith(PREFIXE_CONFLIT_GARDE))
    .filter((l) => typeof l.table !== 'string' || tables.includes(l.table) || !moduleParTable(l.table))
    .map((l) => l.cle as string);
  if (cles.length > 0) await p.supprimerLot(TABLE_META, cles);
}

/** The kept conflicts, oldest first, each against the record as it stands. */
export async function lireConflitsGardes(m: Magasin): Promise<ConflitGarde[]> {
  const lignes = (await m.lireTout<unknown>(TABLE_META)).filter(estLigne);
  if (lignes.length === 0) return [];
  lignes.sort((a, b) => (a.le < b.le ? -1 : a.le > b.le ? 1 : 0));
  const tombstones = await lireTombstonesDans(m);
  const conflits: ConflitGarde[] = [];
  for (const l of lignes) conflits.push(conflitDe(l, await m.lire<Fiche>(l.table, l.id), tombstones));
  return conflits;
}

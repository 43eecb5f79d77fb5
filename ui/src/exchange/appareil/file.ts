// The device's offline queue: changes the host could not take yet, oldest first, kept in the
// browser's persistent storage so that a reload or a closed browser loses none of them.
import type { Fiche } from '../../core';
// One change as sent to the host and as queued: its shape is the server's (generated).
import type { MutationWifi } from '../../platform/apiWifi';

export type { MutationWifi };

export const CLE_FILE = 'korvel-wifi-offline-queue';

type Stockage = Pick<Storage, 'getItem' | 'setItem'>;

function estMutation(v: unknown): v is MutationWifi {
  if (!v || typeof v !== 'object') return false;
  const m = v as Record<string, unknown>;
  if (typeof m.op_uuid !== 'string' || m.op_uuid === '' || typeof m.table !== 'string') return false;
  if (m.type === 'upsert') return !!m.record && typeof m.record === 'object' && !Array.isArray(m.record);
  return m.type === 'delete' && typeof m.id === 'string';
}

/** A missing, unreadable or non-array value is an empty queue; entries of another shape are dropped. */
export function lireFile(stockage: Stockage | null): MutationWifi[] {
  try {
    const brut = stockage?.getItem(CLE_FILE);
    if (!brut) return [];
    const v: unknown = JSON.parse(brut);
    return Array.isArray(v) ? v.filter(estMutation) : [];
  } catch {
    return [];
  }
}

export function ecrireFile(stockage: Stockage | null, file: readonly MutationWifi[]): void {
  try {
    stockage?.setItem(CLE_FILE, JSON.stringify(file));
  } catch {
    // Storage full or refused: the queue lives on in memory for this page.
  }
}

/** A change queued again with the same operation id replaces the earlier one, at the end. */
export function ajouterALaFile(file: readonly MutationWifi[], m: MutationWifi): MutationWifi[] {
  return [...file.filter((x) => x.op_uuid !== m.op_uuid), m];
}

/** A save replaces the row of the same id or comes first; a deletion removes the rows of its id. */
export function appliquerMutation(lignes: readonly Fiche[], m: MutationWifi): Fiche[] {
  if (m.type === 'upsert' && m.record) {
    const id = m.record.id;
    const i = lignes.findIndex((f) => f.id === id);
    if (i < 0) return [m.record, ...lignes];
    const suivantes = [...lignes];
    suivantes[i] = m.record;
    return suivantes;
  }
  if (m.type === 'delete') return lignes.filter((f) => f.id !== m.id);
  return [...lignes];
}

/** The host's tables with the queue laid over them in order; tables not named stay out. */
export function superposerFile(
  tables: Readonly<Record<string, unknown>>,
  noms: readonly string[],
  file: readonly MutationWifi[],
): Record<string, Fiche[]> {
  const resultat: Record<string, Fiche[]> = {};
  for (const nom of noms) {
    const source = tables[nom];
    resultat[nom] = Array.isArray(source)
      ? source.filter((f): f is Fiche => !!f && typeof f === 'object' && typeof (f as Fiche).id === 'string')
      : [];
  }
  for (const m of file) {
    const lignes = resultat[m.table];
    if (lignes) resultat[m.table] = appliquerMutation(lignes, m);
  }
  return resultat;
}

/**
 * Conflicts the user put off ("Reporter", Back): this device's version waits here, not in the
 * queue (sending it again would only meet the same refusal), until the user settles it.
 */
export const CLE_CONFLITS = 'korvel-wifi-conflits-reportes';
/** Kept at most; the oldest go first. */
export const CONFLITS_GARDES_MAX = 100;

export interface ConflitGarde {
  table: string;
  id: string;
  local: Fiche;
  distant: Fiche;
  source: 'wifi';
  /** Whose save it was: offered to that account only. */
  identifiant?: string;
}

const estFiche = (v: unknown): v is Fiche => !!v && typeof v === 'object' && !Array.isArray(v);

function estConflitGarde(v: unknown): v is ConflitGarde {
  if (!v || typeof v !== 'object') return false;
  const c = v as Record<string, unknown>;
  return (
    typeof c.table === 'string' &&
    typeof c.id === 'string' &&
    c.source === 'wifi' &&
    estFiche(c.local) &&
    estFiche(c.distant) &&
    c.local.id === c.id &&
    (c.identifiant === undefined || typeof c.identifiant === 'string')
  );
}

export function lireConflitsGardes(stockage: Stockage | null): ConflitGarde[] {
  try {
    const brut = stockage?.getItem(CLE_CONFLITS);
    if (!brut) return [];
    const v: unknown = JSON.parse(brut);
    return Array.isArray(v) ? v.filter(estConflitGarde).slice(-CONFLITS_GARDES_MAX) : [];
  } catch {
    return [];
  }
}

export function ecrireConflitsGardes(stockage: Stockage | null, items: readonly ConflitGarde[]): void {
  try {
    stockage?.setItem(CLE_CONFLITS, JSON.stringify(items));
  } catch {
    // Storage full or refused: kept in memory for this page.
  }
}

/** One per record: a newer conflict on the same record replaces the kept one, at the end. */
export function garderConflits(gardes: readonly ConflitGarde[], nouveaux: readonly ConflitGarde[]): ConflitGarde[] {
  let suite = [...gardes];
  for (const n of nouveaux) suite = [...suite.filter((g) => !(g.table === n.table && g.id === n.id)), n];
  return suite.slice(-CONFLITS_GARDES_MAX);
}

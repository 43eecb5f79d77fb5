// The newest records of each table last read, kept per store: a module opened again draws them in
// its very first drawing, before its own read is back, instead of a frame of an empty list. Any
// committed write announced for the table drops them, so what is drawn is what the read gives.
import { ecouterChangements } from './changements';
import type { Fiche } from './types';

interface Gardees {
  /** Per table, how many writes were announced: a read during which one was keeps nothing. */
  generations: Map<string, number>;
  listes: Map<string, { table: string; liste: readonly Fiche[] }>;
}

const parMagasin = new WeakMap<object, Gardees>();

function gardeesDe(magasin: object): Gardees {
  let g = parMagasin.get(magasin);
  if (g) return g;
  const gardees: Gardees = { generations: new Map(), listes: new Map() };
  ecouterChangements(magasin, (changement) => {
    for (const table of changement.keys()) {
      gardees.generations.set(table, (gardees.generations.get(table) ?? 0) + 1);
      for (const [cle, l] of gardees.listes) if (l.table === table) gardees.listes.delete(cle);
    }
  });
  parMagasin.set(magasin, (g = gardees));
  return g;
}

/** The list kept under `cle` for `table` in `magasin`, or null. */
export function premieresGardees(magasin: object, cle: string): readonly Fiche[] | null {
  return parMagasin.get(magasin)?.listes.get(cle)?.liste ?? null;
}

/** Where the writes to `table` stand now: given back to garderPremieres once the read is done. */
export function generationTable(magasin: object, table: string): number {
  return gardeesDe(magasin).generations.get(table) ?? 0;
}

/** The same stored version of a record (a write gives a new operation id and modification time). */
export function memeVersion(a: Fiche, b: Fiche): boolean {
  return a.id === b.id && a.op_uuid === b.op_uuid && a.modifie_le === b.modifie_le;
}

function memesVersions(a: readonly Fiche[], b: readonly Fiche[]): boolean {
  return a.length === b.length && a.every((f, i) => memeVersion(f, b[i]!));
}

/**
 * Keeps `lue`, read while the table's writes stood at `generation`; returns the list to show: the
 * one kept before when it holds the same records (its drawn rows and worked-out texts stay), else
 * `lue`. A write announced meanwhile keeps nothing: the read may predate it.
 */
export function garderPremieres(
  magasin: object,
  cle: string,
  table: string,
  generation: number,
  lue: readonly Fiche[],
): readonly Fiche[] {
  const g = gardeesDe(magasin);
  if ((g.generations.get(table) ?? 0) !== generation) return lue;
  const avant = g.listes.get(cle)?.liste;
  const liste = avant && memesVersions(avant, lue) ? avant : lue;
  g.listes.set(cle, { table, liste });
  return liste;
}

// Look-ups over the catalogue and the computing of a record's `calcule` fields.
import { catalogueModules } from './catalogue';
import { estChampMontant } from './champs';
import type { DefinitionChamp, DefinitionModule } from './types';

const parId = new Map(catalogueModules.map((m) => [m.id, m]));
const parTable = new Map(catalogueModules.map((m) => [m.table, m]));

export function moduleParId(id: string): DefinitionModule | undefined {
  return parId.get(id);
}

/** Backup restore and synchronisation only handle the catalogue's tables; anything else is undefined. */
export function moduleParTable(table: string): DefinitionModule | undefined {
  return parTable.get(table);
}

export const tablesModules: readonly string[] = Object.freeze(catalogueModules.map((m) => m.table));

export function champParCle(module: DefinitionModule, cle: string): DefinitionChamp | undefined {
  return module.champs.find((c) => c.cle === cle);
}

export function champStatut(module: DefinitionModule): DefinitionChamp | undefined {
  return module.champs.find((c) => c.type === 'statut');
}

export function champsCalcules(module: DefinitionModule): DefinitionChamp[] {
  return module.champs.filter((c) => c.type === 'calcule');
}

export function champsMontant(module: DefinitionModule): DefinitionChamp[] {
  return module.champs.filter((c) => estChampMontant(c.cle, c.type));
}

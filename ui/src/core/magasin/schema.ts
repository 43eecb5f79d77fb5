// Tables and indexes of the local database. Module tables follow the catalogue, so a module
// added there gets its table here. An installed database gains new tables and indexes when it is
// opened at a higher version: raise VERSION_BASE with any change below (a test names the version
// each schema belongs to and fails until it is raised).
import { catalogueModules } from '../catalogue';
import type { DefinitionModule } from '../types';

export const IDENTIFIANT_APPLICATION = 'com.korvel.pecule';
export const NOM_BASE = `korvel_${IDENTIFIANT_APPLICATION.replace(/[^A-Za-z0-9]/g, '_')}`;
/**
 * 1: first release. 2: same tables; opening now adds whatever an older database lacks.
 * 3: "index_formation", which lists the training records of the module tables.
 * 4: "modifie_le" on the module tables, so a list draws its newest records before reading the rest.
 * 5: "versements", the payments made against records, by record.
 */
export const VERSION_BASE = 5;

export const TABLE_COMPTES = 'comptes';
export const TABLE_PARAMETRES = 'parametres';
export const TABLE_JOURNAL = 'journal';
export const TABLE_META = 'meta';
export const TABLE_FORMATION = 'formation';
/**
 * One entry `{table, id}` per training record of a module table. The store keeps it with every
 * write (booleans are not index keys, so no index of the module tables can tell training
 * records apart), which lets the home counts come from key counts instead of reading records.
 */
export const TABLE_INDEX_FORMATION = 'index_formation';
/** One row per payment against a record: its amount, date, channel, who entered it. */
export const TABLE_VERSEMENTS = 'versements';
/** A record's payments: `[table, fiche_id]`. */
export const INDEX_VERSEMENTS_FICHE = 'table_fiche';

/** Journal reading order: time, then order of writing inside one millisecond. */
export const INDEX_ORDRE_JOURNAL = 'horodatage_sequence';

export interface DefinitionIndex {
  readonly nom: string;
  readonly chemin: string | readonly string[];
}

export interface DefinitionTable {
  readonly nom: string;
  readonly clePrimaire: string | readonly string[];
  readonly index: readonly DefinitionIndex[];
}

function parNom(...noms: string[]): DefinitionIndex[] {
  return noms.map((nom) => ({ nom, chemin: nom }));
}

/** `cree_le`, `modifie_le`, `est_exemple`, `est_formation`, then the first four columns, without blanks or repeats. */
export function indexModule(module: DefinitionModule): string[] {
  const liste = ['id', 'cree_le', 'modifie_le', 'est_exemple', 'est_formation'];
  for (const colonne of module.colonnes.slice(0, 4)) if (colonne && !liste.includes(colonne)) liste.push(colonne);
  return liste.slice(1);
}

export const schemaBase: readonly DefinitionTable[] = [
  { nom: TABLE_COMPTES, clePrimaire: 'id', index: parNom('identifiant', 'role', 'actif') },
  { nom: TABLE_PARAMETRES, clePrimaire: 'cle', index: [] },
  {
    nom: TABLE_JOURNAL,
    clePrimaire: 'id',
    index: [
      ...parNom('horodatage', 'action', 'cible'),
      { nom: INDEX_ORDRE_JOURNAL, chemin: ['horodatage', 'sequence'] },
    ],
  },
  { nom: TABLE_META, clePrimaire: 'cle', index: [] },
  { nom: TABLE_FORMATION, clePrimaire: 'id', index: parNom('apprenant_id', 'module_id', 'etat') },
  ...catalogueModules.map((m) => ({ nom: m.table, clePrimaire: 'id', index: parNom(...indexModule(m)) })),
  { nom: TABLE_INDEX_FORMATION, clePrimaire: ['table', 'id'], index: [] },
  {
    nom: TABLE_VERSEMENTS,
    clePrimaire: 'id',
    index: [{ nom: INDEX_VERSEMENTS_FICHE, chemin: ['table', 'fiche_id'] }, ...parNom('cree_le')],
  },
];

/** Text naming every table, key and index (sorted): what a version of the schema stands for. */
export function descriptionSchema(schema: readonly DefinitionTable[] = schemaBase): string {
  const chemin = (c: string | readonly string[]) => (typeof c === 'string' ? c : c.join('+'));
  return schema
    .map((t) => {
      const index = t.index.map((i) => `${i.nom}=${chemin(i.chemin)}`).sort();
      return `${t.nom}(${chemin(t.clePrimaire)}):${index.join(',')}`;
    })
    .sort()
    .join(';');
}

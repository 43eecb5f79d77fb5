// Synchronisation packages: every operational record and the tombstones of one installation in
// a plain JSON file. Import applies the deletions first, then adds new records, replaces those
// the package holds at a higher version and queues a conflict for each record changed on both
// sides, and for each record edited here after the other side deleted it. Payments, never changed
// once made, are added when their id is new here. Only the five module tables, the payments and
// the tombstone list are ever written, and all in one transaction: a package that fails anywhere
// changes nothing.
import {
  LIMITE_TOMBSTONES,
  TABLE_JOURNAL,
  TABLE_META,
  TABLE_VERSEMENTS,
  appliquerTombstonesDans,
  catalogueModules,
  cleTombstone,
  lireTombstones,
  retirerTombstonesDepassesDans,
  type Fiche,
  type Magasin,
  type Tombstone,
  type Versement,
} from '../core';
import {
  ErreurEchange,
  defautFiche,
  defautJson,
  defautVersement,
  estObjetPlat,
  estObjetSimple,
  texteDefautJson,
} from './fichiers';

export const MESSAGE_PAQUET_INVALIDE = 'Fichier de synchronisation invalide.';
export const TAILLE_MAX_PAQUET = 128 * 1024 * 1024;
export const FICHES_MAX_PAR_TABLE_PAQUET = 100_000;
const TAILLE_MAX_TOMBSTONE = 4 * 1024;

export type SourceConflit = 'paquet' | 'wifi';

export interface ConflitSync {
  table: string;
  id: string;
  local: Fiche;
  distant: Fiche;
  source: SourceConflit;
  /**
   * Present when the other side deleted the record before it was last edited here: `distant` then
   * holds only the id, and taking the distant side deletes the record.
   */
  suppression?: Tombstone;
}

export interface ResultatFusion {
  ajoutes: Fiche[];
  remplaces: Fiche[];
  conflits: ConflitSync[];
}

export interface PaquetSync {
  version_format: number;
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, Fiche[]>;
  tombstones: Tombstone[];
  /** Absent from packages made before payments were kept. */
  versements?: Versement[];
}

export interface ResultatImportPaquet {
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  /** Payments new here. */
  versements: number;
  /** Every item to settle, contested deletions first. */
  conflits: ConflitSync[];
  /** Deletions kept back because the record was edited here afterwards (also among `conflits`). */
  suppressionsContestees: number;
}

/** A missing or unreadable version counts as 1. */
export function versionDe(f: Record<string, unknown>): number {
  const v = f.version_enregistrement;
  return typeof v === 'number' && Number.isFinite(v) && v >= 1 ? v : 1;
}

function texteComparable(f: Fiche): string {
  // Spreading keeps the stored order of the fields, the two blanked ones in their place.
  return JSON.stringify({ ...f, modifie_le: '', op_uuid: '' });
}

/** Pure: sorts the received records of one table against the local ones. */
export function fusionnerTable(locales: readonly Fiche[], recues: readonly Fiche[], table: string): ResultatFusion {
  const parId = new Map(locales.map((f) => [f.id, f]));
  const resultat: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [] };
  for (const recue of recues) {
    const locale = parId.get(recue.id);
    if (!locale) {
      resultat.ajoutes.push(recue);
      continue;
    }
    const vLocale = versionDe(locale);
    const vRecue = versionDe(recue);
    if (vRecue > vLocale) resultat.remplaces.push(recue);
    else if (vRecue === vLocale && texteComparable(locale) !== texteComparable(recue)) {
      resultat.conflits.push({ table, id: recue.id, local: locale, distant: recue, source: 'paquet' });
    }
  }
  return resultat;
}

/** The package of this installation: training records left out, example records kept. */
export async function construirePaquet(m: Magasin, appareil: string, genereLe: string): Promise<PaquetSync> {
  const tables: Record<string, Fiche[]> = {};
  for (const module of catalogueModules) {
    tables[module.table] = (await m.lireTout<Fiche>(module.table)).filter((f) => f.est_formation !== true);
  }
  return {
    version_format: 1,
    appareil_emetteur: appareil,
    genere_le: genereLe,
    tables,
    tombstones: await lireTombstones(m),
    versements: (await m.lireTout<Versement>(TABLE_VERSEMENTS)).filter((v) => v.est_formation !== true),
  };
}

export function textePaquet(paquet: PaquetSync): string {
  return JSON.stringify(paquet, null, 2);
}

export function nomFichierPaquet(instantMs: number): string {
  return `sync-pcl-${instantMs}.json`;
}

export function messageExportPaquet(nbTombstones: number, messageEnregistrement: string): string {
  return `Paquet de synchronisation exporté (incluant ${nbTombstones} suppression(s)). ${messageEnregistrement}`;
}

export function messageImportPaquet(r: ResultatImportPaquet): string {
  const gardees =
    r.suppressionsContestees > 0 ? `, dont ${r.suppressionsContestees} suppression(s) d'une fiche modifiée ici` : '';
  const versements = r.versements > 0 ? `, ${r.versements} versement(s) ajouté(s)` : '';
  return (
    `Synchronisation : ${r.ajoutes} ajouté(s), ${r.remplaces} mis à jour, ${r.supprimes} supprimé(s)${versements}, ` +
    `${r.conflits.length} conflit(s) à arbitrer${gardees}.`
  );
}

/**
 * The other side of a contested deletion: the record is gone there, only its id is left. Its
 * example and training flags are the local ones, so the dialog compares only the record's fields.
 */
function ficheSupprimee(t: Tombstone, locale: Fiche): Fiche {
  return {
    id: t.id,
    op_uuid: '',
    version_enregistrement: 1,
    cree_le: '',
    modifie_le: typeof t.deleted_at === 'string' ? t.deleted_at : '',
    est_exemple: locale.est_exemple,
    ...(locale.est_formation === undefined ? {} : { est_formation: locale.est_formation }),
  };
}

function refus(detail: string): ErreurEchange {
  return new ErreurEchange(`${MESSAGE_PAQUET_INVALIDE} ${detail} Rien n'a été modifié.`);
}

function verifierFiche(f: unknown, table: string, rang: number): Fiche {
  const defaut = defautFiche(f);
  if (defaut) throw refus(`${defaut} (fiche n° ${rang} de ${table}).`);
  return f as Fiche;
}

function verifierTombstone(t: unknown): Tombstone {
  if (!estObjetSimple(t) || typeof t.table !== 'string' || typeof t.id !== 'string') {
    throw refus('Une suppression reçue ne nomme pas sa table et sa fiche.');
  }
  if (!estObjetPlat(t)) throw refus('Une suppression est mal formée.');
  if (JSON.stringify(t).length > TAILLE_MAX_TOMBSTONE) throw refus('Une suppression reçue est trop volumineuse.');
  return t as Tombstone;
}

export interface PaquetVerifie {
  tombstones: Tombstone[];
  /** Module tables present in the package, in catalogue order, training records dropped. */
  tables: { table: string; fiches: Fiche[] }[];
  /** Training payments dropped. */
  versements: Versement[];
}

/**
 * Parses and checks a whole package before anything is written. Keys other than the five module
 * tables are ignored, so nothing in a package can reach accounts, the journal or the settings.
 * A JSON object with neither `tables` nor `tombstones` is an empty package.
 */
export function lirePaquet(texte: string): PaquetVerifie {
  if (texte.length > TAILLE_MAX_PAQUET) throw refus('Le fichier dépasse 128 Mo.');
  let brut: unknown;
  try {
    brut = JSON.parse(texte);
  } catch {
    throw new ErreurEchange(MESSAGE_PAQUET_INVALIDE);
  }
  // Not a package at all: the same plain message as a text that is not JSON.
  if (!estObjetSimple(brut)) throw new ErreurEchange(MESSAGE_PAQUET_INVALIDE);
  // Whatever is kept from the file goes into the Wi-Fi server's snapshot, which must stay readable.
  const defaut = defautJson(brut);
  if (defaut) throw refus(texteDefautJson(defaut));

  let tombstones: Tombstone[] = [];
  if (brut.tombstones !== undefined) {
    if (!Array.isArray(brut.tombstones)) throw refus('La liste des suppressions est mal formée.');
    if (brut.tombstones.length > LIMITE_TOMBSTONES) throw refus(`Plus de ${LIMITE_TOMBSTONES} suppressions.`);
    tombstones = brut.tombstones.map(verifierTombstone);
  }

  const tables: PaquetVerifie['tables'] = [];
  if (brut.tables !== undefined) {
    if (!estObjetSimple(brut.tables)) throw refus('La liste des tables est mal formée.');
    for (const module of catalogueModules) {
      const recues: unknown = brut.tables[module.table];
      if (recues === undefined) continue;
      if (!Array.isArray(recues)) throw refus(`La table ${module.table} n'est pas une liste.`);
      if (recues.length > FICHES_MAX_PAR_TABLE_PAQUET) {
        throw refus(`La table ${module.table} dépasse ${FICHES_MAX_PAR_TABLE_PAQUET} fiches.`);
      }
      const fiches = recues.map((f, i) => verifierFiche(f, module.table, i + 1));
      const ids = new Set(fiches.map((f) => f.id));
      if (ids.size !== fiches.length) throw refus(`La table ${module.table} répète un identifiant.`);
      // Training records never travel, whatever the sender wrote.
      tables.push({ table: module.table, fiches: fiches.filter((f) => f.est_formation !== true) });
    }
  }
  return { tombstones, tables, versements: lireVersementsPaquet(brut.versements) };
}

function lireVersementsPaquet(recus: unknown): Versement[] {
  if (recus === undefined) return [];
  if (!Array.isArray(recus)) throw refus(`La table ${TABLE_VERSEMENTS} n'est pas une liste.`);
  if (recus.length > FICHES_MAX_PAR_TABLE_PAQUET) {
    throw refus(`La table ${TABLE_VERSEMENTS} dépasse ${FICHES_MAX_PAR_TABLE_PAQUET} versements.`);
  }
  for (const [i, v] of recus.entries()) {
    const defaut = defautVersement(v);
    if (defaut) throw refus(`${defaut} (versement n° ${i + 1}).`);
  }
  const versements = recus as Versement[];
  if (new Set(versements.map((v) => v.id)).size !== versements.length) {
    throw refus(`La table ${TABLE_VERSEMENTS} répète un identifiant.`);
  }
  return versements.filter((v) => v.est_formation !== true);
}

/**
 * Applies a checked package in one transaction over the module tables, meta and the journal:
 * tombstones first (with their journal entry), then each table merged against its records as
 * they stand after the deletions. A deletion older than the record's last edit here deletes
 * nothing and becomes a conflict. Returns the counts and the conflicts to settle.
 */
export async function importerPaquet(
  m: Magasin,
  paquet: PaquetVerifie,
  utilisateur: string,
): Promise<ResultatImportPaquet> {
  const tablesModules = catalogueModules.map((module) => module.table);
  return m.transaction([...tablesModules, TABLE_VERSEMENTS, TABLE_META, TABLE_JOURNAL], async (p) => {
    const tombstones = await appliquerTombstonesDans(p, paquet.tombstones, utilisateur);
    // A package that still carries the record itself does not hold it deleted: the record then
    // goes through the merge below like any other.
    const recues = new Set<string>();
    if (tombstones.contestees.length > 0) {
      for (const { table, fiches } of paquet.tables)
        for (const f of fiches) recues.add(cleTombstone({ table, id: f.id }));
    }
    const contestees = tombstones.contestees.filter(({ tombstone }) => !recues.has(cleTombstone(tombstone)));
    const resultat: ResultatImportPaquet = {
      ajoutes: 0,
      remplaces: 0,
      supprimes: tombstones.supprimes,
      versements: 0,
      conflits: contestees.map(({ tombstone, fiche }) => ({
        table: tombstone.table,
        id: tombstone.id,
        local: fiche,
        distant: ficheSupprimee(tombstone, fiche),
        source: 'paquet',
        suppression: tombstone,
      })),
      suppressionsContestees: contestees.length,
    };
    const ecrites: { table: string; fiche: Fiche }[] = [];
    for (const { table, fiches } of paquet.tables) {
      const fusion = fusionnerTable(await p.lireTout<Fiche>(table), fiches, table);
      await p.mettreLot(table, fusion.ajoutes);
      await p.mettreLot(table, fusion.remplaces);
      resultat.ajoutes += fusion.ajoutes.length;
      resultat.remplaces += fusion.remplaces.length;
      resultat.conflits.push(...fusion.conflits);
      ecrites.push(...[...fusion.ajoutes, ...fusion.remplaces].map((fiche) => ({ table, fiche })));
    }
    await retirerTombstonesDepassesDans(p, ecrites);
    // A payment is never changed once made: one already here (by id) stays as it is.
    const connus = new Set((await p.lireTout<Versement>(TABLE_VERSEMENTS)).map((v) => v.id));
    const nouveaux = paquet.versements.filter((v) => !connus.has(v.id));
    await p.mettreLot(TABLE_VERSEMENTS, nouveaux);
    resultat.versements = nouveaux.length;
    return resultat;
  });
}

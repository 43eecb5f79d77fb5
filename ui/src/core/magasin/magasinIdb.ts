// The store seam over IndexedDB, through idb. Tests pass fake-indexeddb's factory.
import { wrap, type IDBPDatabase, type IDBPTransaction } from 'idb';
import { annoncerChangement, annoncerEcritures, SuiviChangements } from '../changements';
import { tablesModules } from '../modules';
import type { Fiche } from '../types';
import type { CleMagasin, Magasin, OptionsLectureIndex, Portee } from './magasin';
import { type DefinitionTable, NOM_BASE, TABLE_INDEX_FORMATION, VERSION_BASE, schemaBase } from './schema';

type Transaction = IDBPTransaction<unknown, string[], IDBTransactionMode>;

/**
 * Starts one request per item in the same transaction. A request refused at once (a value the
 * store cannot clone) aborts the transaction: the requests already started then fail too, and
 * are observed here so that the abort surfaces once, as the refusal.
 */
async function toutesLesRequetes<T>(elements: readonly T[], lancer: (e: T) => Promise<unknown>): Promise<void> {
  const lancees: Promise<unknown>[] = [];
  try {
    for (const e of elements) lancees.push(lancer(e));
  } catch (erreur) {
    for (const p of lancees) p.catch(() => undefined);
    throw erreur;
  }
  await Promise.all(lancees);
}

const MODULES: ReadonlySet<string> = new Set(tablesModules);

// Every write asks for the disk before its commit is reported: Chromium's default reports it once
// the change reached the system's buffers, so a power cut just after a save shown as done (or a
// Wi-Fi change confirmed to its device) could still lose it. Reads ask for nothing.
const ECRITURE_DURABLE: IDBTransactionOptions = { durability: 'strict' };

const estFormation = (v: unknown) => (v as Fiche | null)?.est_formation === true;
const idDe = (v: unknown) => (v as Fiche).id as unknown as IDBValidKey;

/** Keys of `index_formation` for one module table. */
function plageFormation(table: string): IDBKeyRange {
  return IDBKeyRange.bound([table], [table, []]);
}

// Chromium's store counts by going through every key (a tenth of a second for 50 000 records)
// and answers one request at a time, so a read asked for meanwhile (a module opened from the home
// while its counts are taken) waited for the whole count. A large table is counted by ranges of
// keys, one request after the other: such a read waits for one range at most. Record ids are
// mostly UUIDs, so sixteen ranges by first character split it evenly; any key falls in one.
const BORNES_COMPTAGE = [...'123456789abcdef'];
const TABLE_PETITE = 4_000;

async function compterParPlages(table: { count(plage?: IDBKeyRange): Promise<number> }): Promise<number> {
  const [premiere] = BORNES_COMPTAGE as [string];
  let total = await table.count(IDBKeyRange.upperBound(premiere, true));
  // The first range tells the table's size well enough: a small one is counted in one request.
  if (total * (BORNES_COMPTAGE.length + 1) < TABLE_PETITE)
    return total + (await table.count(IDBKeyRange.lowerBound(premiere)));
  for (let i = 0; i < BORNES_COMPTAGE.length; i++) {
    const suivante = BORNES_COMPTAGE[i + 1];
    const debut = BORNES_COMPTAGE[i] as string;
    total += await table.count(
      suivante === undefined ? IDBKeyRange.lowerBound(debut) : IDBKeyRange.bound(debut, suivante, false, true),
    );
  }
  return total;
}

class PorteeIdb implements Portee {
  /** Tables written through this scope, announced once the transaction committed. */
  readonly ecrites = new Set<string>();

  /** `suivi` is null in read-only transactions. */
  constructor(
    private readonly tx: Transaction,
    private readonly suivi: SuiviChangements | null,
    private readonly indexFormation = true,
  ) {}

  private table(nom: string) {
    return this.tx.objectStore(nom);
  }

  private aEcrire(nom: string) {
    this.ecrites.add(nom);
    return this.tx.objectStore(nom);
  }

  private formation() {
    return this.tx.objectStore(TABLE_INDEX_FORMATION);
  }

  /** Training ids of `table` as the transaction stands, asked before the writes that follow. */
  private async idsFormation(table: string): Promise<Set<unknown>> {
    const cles = (await this.formation().getAllKeys(plageFormation(table))) as unknown as [string, unknown][];
    return new Set(cles.map((c) => c[1]));
  }

  /** Keeps `index_formation` in step with records written to a module table. */
  private async suivreEcritures(table: string, valeurs: readonly unknown[]): Promise<void> {
    if (!MODULES.has(table)) return;
    for (const v of valeurs) this.suivi?.ecrite(table, v as Fiche);
    if (!this.indexFormation) return;
    const avant = await this.idsFormation(table);
    const f = this.formation();
    // A record written twice in one batch ends as its last write: only that one says where it is.
    const finales = new Map(valeurs.map((v) => [idDe(v), v]));
    await toutesLesRequetes([...finales], ([id, v]) => {
      if (estFormation(v)) return f.put!({ table, id });
      return avant.has(id) ? f.delete!([table, id]) : Promise.resolve();
    });
  }

  private async suivreSuppressions(table: string, cles: readonly CleMagasin[]): Promise<void> {
    if (!MODULES.has(table)) return;
    for (const c of cles) this.suivi?.supprimee(table, c);
    if (!this.indexFormation) return;
    const avant = await this.idsFormation(table);
    const f = this.formation();
    await toutesLesRequetes(cles, (c) => (avant.has(c) ? f.delete!([table, c]) : Promise.resolve()));
  }

  async lire<T>(table: string, cle: CleMagasin): Promise<T | undefined> {
    return (await this.table(table).get(cle)) as T | undefined;
  }
  async mettre(table: string, valeur: unknown): Promise<void> {
    await this.aEcrire(table).put!(valeur);
    await this.suivreEcritures(table, [valeur]);
  }
  async ajouter(table: string, valeur: unknown): Promise<void> {
    await this.aEcrire(table).add!(valeur);
    await this.suivreEcritures(table, [valeur]);
  }
  async supprimer(table: string, cle: CleMagasin): Promise<void> {
    await this.aEcrire(table).delete!(cle);
    await this.suivreSuppressions(table, [cle]);
  }
  async mettreLot(table: string, valeurs: readonly unknown[]): Promise<void> {
    const t = this.aEcrire(table);
    await toutesLesRequetes(valeurs, (v) => t.put!(v));
    await this.suivreEcritures(table, valeurs);
  }
  async supprimerLot(table: string, cles: readonly CleMagasin[]): Promise<void> {
    const t = this.aEcrire(table);
    await toutesLesRequetes(cles, (c) => t.delete!(c));
    await this.suivreSuppressions(table, cles);
  }
  async vider(table: string): Promise<void> {
    await this.aEcrire(table).clear!();
    if (!MODULES.has(table)) return;
    this.suivi?.videe(table);
    if (this.indexFormation) await this.formation().delete!(plageFormation(table));
  }
  async lireTout<T>(table: string): Promise<T[]> {
    return (await this.table(table).getAll()) as T[];
  }
  async lirePlage<T>(table: string, apres: CleMagasin | undefined, limite: number): Promise<T[]> {
    const plage = apres === undefined ? undefined : IDBKeyRange.lowerBound(apres, true);
    return (await this.table(table).getAll(plage, limite)) as T[];
  }
  async lireSelonIndex<T>(table: string, index: string, options: OptionsLectureIndex = {}): Promise<T[]> {
    const idx = this.table(table).index(index);
    const sens = options.sens ?? 'asc';
    const limite = options.limite ?? Infinity;
    const garder = options.garder ?? (() => true);
    if (sens === 'asc') {
      const tout = (await idx.getAll(null, options.garder ? undefined : options.limite)) as T[];
      return options.garder ? tout.filter(garder).slice(0, limite) : tout;
    }
    // Backwards in a few batches rather than one cursor step per record (each step is a round trip
    // to the database): a key cursor jumps to the n-th newest key, one getAll reads from there up.
    if (limite === Infinity) return ((await idx.getAll()) as T[]).reverse().filter(garder);
    if (options.depuis !== undefined) {
      // Bounded, so that many records written since cost no more than the stepped read: a full
      // answer may have left newer ones out, and the stepped read then runs.
      const plafond = 4 * limite;
      const lus = (await idx.getAll(IDBKeyRange.lowerBound(options.depuis), plafond)) as T[];
      const depuis = lus.reverse().filter(garder);
      if (lus.length < plafond && depuis.length >= limite) return depuis.slice(0, limite);
    }
    for (let pas = Math.max(1, limite); ; pas *= 4) {
      let c = await idx.openKeyCursor(null, 'prev');
      if (!c) return [];
      if (pas > 1) c = await c.advance(pas - 1);
      const lot = ((await idx.getAll(c ? IDBKeyRange.lowerBound(c.key) : null)) as T[]).reverse().filter(garder);
      if (lot.length >= limite || !c) return lot.slice(0, limite);
    }
  }
  async dernierSelonIndex<T>(table: string, index: string): Promise<T | undefined> {
    const c = await this.table(table).index(index).openCursor(null, 'prev');
    return (c?.value as T | undefined) ?? undefined;
  }
}

class MagasinIdb implements Magasin {
  /** False only for a database opened at an older test schema, without the training index. */
  private readonly indexFormation: boolean;

  constructor(private readonly db: IDBPDatabase) {
    this.indexFormation = db.objectStoreNames.contains(TABLE_INDEX_FORMATION);
  }

  async transaction<R>(tables: readonly string[], travail: (portee: Portee) => Promise<R>): Promise<R> {
    return this.executer([...tables], 'readwrite', travail);
  }

  async compterFiches(table: string): Promise<number> {
    // Each range in a transaction of its own, so that a write waits for one range too; a write
    // landing between two ranges announces itself, and the count taken after it is the one kept.
    const formation = this.db.transaction(TABLE_INDEX_FORMATION).store.count(plageFormation(table));
    const toutes = await compterParPlages({ count: (plage) => this.db.transaction(table).store.count(plage) });
    return toutes - (await formation);
  }

  private async executer<R>(
    tables: string[],
    mode: IDBTransactionMode,
    travail: (p: Portee) => Promise<R>,
  ): Promise<R> {
    // Writes to a module table also keep the training index and are announced once committed.
    const suivi = mode === 'readwrite' && tables.some((t) => MODULES.has(t)) ? new SuiviChangements(MODULES) : null;
    if (suivi && this.indexFormation && !tables.includes(TABLE_INDEX_FORMATION)) tables.push(TABLE_INDEX_FORMATION);
    const options = mode === 'readwrite' ? ECRITURE_DURABLE : undefined;
    const tx = this.db.transaction(tables, mode, options) as unknown as Transaction;
    // Observed here so that an abort never surfaces as an unhandled rejection.
    const fin = tx.done.then(
      () => undefined,
      (e: unknown) => e ?? new Error('Transaction annulée.'),
    );
    let resultat: R;
    const portee = new PorteeIdb(tx, suivi, this.indexFormation);
    try {
      resultat = await travail(portee);
    } catch (erreur) {
      try {
        tx.abort();
      } catch {
        // Already aborted by the failing request, or already finished.
      }
      await fin;
      throw erreur;
    }
    // A read has its result once its requests succeeded: waiting for the commit too would queue
    // it behind whatever the database runs meanwhile (a worker's batch, another screen's read).
    if (mode === 'readonly') return resultat;
    const echec = await fin;
    if (echec) throw echec;
    if (suivi) annoncerChangement(this, suivi.resultat());
    annoncerEcritures(this, portee.ecrites);
    return resultat;
  }

  private seul<R>(table: string, mode: IDBTransactionMode, travail: (p: Portee) => Promise<R>): Promise<R> {
    return this.executer([table], mode, travail);
  }

  lire<T>(table: string, cle: CleMagasin) {
    return this.seul(table, 'readonly', (p) => p.lire<T>(table, cle));
  }
  mettre(table: string, valeur: unknown) {
    return this.seul(table, 'readwrite', (p) => p.mettre(table, valeur));
  }
  ajouter(table: string, valeur: unknown) {
    return this.seul(table, 'readwrite', (p) => p.ajouter(table, valeur));
  }
  supprimer(table: string, cle: CleMagasin) {
    return this.seul(table, 'readwrite', (p) => p.supprimer(table, cle));
  }
  mettreLot(table: string, valeurs: readonly unknown[]) {
    return this.seul(table, 'readwrite', (p) => p.mettreLot(table, valeurs));
  }
  supprimerLot(table: string, cles: readonly CleMagasin[]) {
    return this.seul(table, 'readwrite', (p) => p.supprimerLot(table, cles));
  }
  vider(table: string) {
    return this.seul(table, 'readwrite', (p) => p.vider(table));
  }
  lireTout<T>(table: string) {
    return this.seul(table, 'readonly', (p) => p.lireTout<T>(table));
  }
  lirePlage<T>(table: string, apres: CleMagasin | undefined, limite: number) {
    return this.seul(table, 'readonly', (p) => p.lirePlage<T>(table, apres, limite));
  }
  lireSelonIndex<T>(table: string, index: string, options?: OptionsLectureIndex) {
    return this.seul(table, 'readonly', (p) => p.lireSelonIndex<T>(table, index, options));
  }
  dernierSelonIndex<T>(table: string, index: string) {
    return this.seul(table, 'readonly', (p) => p.dernierSelonIndex<T>(table, index));
  }
  fermer(): void {
    this.db.close();
  }
}

function cheminIndex(chemin: string | readonly string[]): string | string[] {
  return typeof chemin === 'string' ? chemin : [...chemin];
}

function memeChemin(a: string | string[], b: string | string[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The upgrade step, whatever version the database had: creates every table and index of the
 * schema it lacks and rebuilds an index whose key path changed. Records are never touched, so an
 * installed database keeps its data and gains what later versions added.
 */
export function mettreSchemaAJour(
  db: IDBDatabase,
  tx: IDBTransaction,
  schema: readonly DefinitionTable[] = schemaBase,
): void {
  const indexFormationNeuf = !db.objectStoreNames.contains(TABLE_INDEX_FORMATION);
  for (const table of schema) {
    const store = db.objectStoreNames.contains(table.nom)
      ? tx.objectStore(table.nom)
      : db.createObjectStore(table.nom, { keyPath: cheminIndex(table.clePrimaire) });
    for (const index of table.index) {
      const chemin = cheminIndex(index.chemin);
      if (store.indexNames.contains(index.nom)) {
        if (memeChemin(store.index(index.nom).keyPath, chemin)) continue;
        store.deleteIndex(index.nom);
      }
      store.createIndex(index.nom, chemin);
    }
  }
  if (indexFormationNeuf && db.objectStoreNames.contains(TABLE_INDEX_FORMATION)) remplirIndexFormation(db, tx);
}

/** Lists the training records an installed database already holds, inside the upgrade. */
function remplirIndexFormation(db: IDBDatabase, tx: IDBTransaction): void {
  const index = tx.objectStore(TABLE_INDEX_FORMATION);
  for (const table of tablesModules) {
    if (!db.objectStoreNames.contains(table)) continue;
    const curseur = tx.objectStore(table).openCursor();
    curseur.onsuccess = () => {
      const c = curseur.result;
      if (!c) return;
      if (estFormation(c.value)) index.put({ table, id: c.primaryKey });
      c.continue();
    };
  }
}

export interface OptionsOuverture {
  fabrique?: IDBFactory;
  nom?: string;
  /** Tests only: a later schema and its version. */
  schema?: readonly DefinitionTable[];
  version?: number;
}

/** Opens the local database: created on first use, brought up to `VERSION_BASE` when older. */
export async function ouvrirMagasin(options: OptionsOuverture = {}): Promise<Magasin> {
  const fabrique = options.fabrique ?? globalThis.indexedDB;
  if (!fabrique) throw new Error('Stockage local indisponible dans ce navigateur.');
  const requete = fabrique.open(options.nom ?? NOM_BASE, options.version ?? VERSION_BASE);
  requete.onupgradeneeded = () =>
    mettreSchemaAJour(requete.result, requete.transaction as IDBTransaction, options.schema ?? schemaBase);
  const db = (await wrap(requete)) as IDBPDatabase;
  // A later version opened elsewhere must not stay blocked by this connection.
  db.addEventListener('versionchange', () => db.close());
  return new MagasinIdb(db);
}

let partage: Promise<Magasin> | undefined;

/** The application's one connection, opened on first use and shared by every screen. */
export function magasinApplication(): Promise<Magasin> {
  partage ??= ouvrirMagasin().catch((e: unknown) => {
    partage = undefined; // let a later call try again
    throw e;
  });
  return partage;
}

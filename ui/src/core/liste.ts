// List logic of a module: which records are loaded, shown, in what order, and what the
// indicators and totals say about them.
import type { ChangementTable } from './changements';
import { estChampMontant } from './champs';
import { cleTriDate } from './dates';
import type { Magasin } from './magasin/magasin';
import { champParCle } from './modules';
import { reporterMois } from './periode';
import { garderPremieres, generationTable, memeVersion, premieresGardees } from './premieresGardees';
import {
  correspondances,
  indexRecherche,
  normaliserRecherche,
  preparerIndexRecherche,
  reporterIndexRecherche,
  texteRecherche,
} from './recherche';
import { type Ceder, Tranches, trierParTranches } from './tranches';
import type { DefinitionModule, Fiche, DefinitionIndicateur, SensTri } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

export const FILTRE_TOUS = 'TOUS';

export interface EtatListe {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SensTri;
  scrollY: number;
}

export interface IndicateurCalcule {
  libelle: string;
  estMontant: boolean;
  valeur: number;
}

export interface TotauxListe {
  /** First cell of the totals row: "Total (<number of shown records>)". */
  libelle: string;
  sommes: Record<string, number>;
}

/** Loaded order: most recently modified first, then by id as the store returns them. */
function ordreCharge(a: Fiche, b: Fiche): number {
  const ma = texteValeur(a.modifie_le);
  const mb = texteValeur(b.modifie_le);
  if (ma !== mb) return ma < mb ? 1 : -1;
  return a.id === b.id ? 0 : a.id < b.id ? -1 : 1;
}

const collationFrancaise = new Intl.Collator('fr');

type Cle = number | string;

interface OrdreColonne {
  extraire: (f: Fiche) => Cle;
  comparer: (a: Cle, b: Cle) => number;
}

/** One sort of a loaded list: positions in order, and each position's sort key. */
interface Tri {
  ordre: Int32Array;
  cles: Cle[];
}

interface Parts {
  /** Row i: the shares of loaded record i, one per indicator. */
  valeurs: Float64Array;
  exemple: Uint8Array;
}

/**
 * What the list logic keeps per loaded list: the records as an ordinary array for the hot loops
 * (a copy of a list it did not load, which may be frozen: JavaScriptCore reads those on a slow
 * path), its sorts and its indicator shares.
 */
interface Derives {
  fiches: Fiche[];
  tris: Map<string, Tri>;
  parts: Map<string, Parts>;
}

const derivesParListe = new WeakMap<readonly Fiche[], Derives>();

function derives(liste: readonly Fiche[]): Derives {
  let d = derivesParListe.get(liste);
  if (!d) derivesParListe.set(liste, (d = { fiches: Array.from(liste), tris: new Map(), parts: new Map() }));
  return d;
}

/**
 * Registers a loaded list with its derived data. The list is not frozen (freezing a large array
 * costs tens of milliseconds in JavaScriptCore): its type is read-only, and nothing may change it,
 * since sorts, search texts and indicator shares are cached per loaded list.
 */
function publier(fiches: Fiche[], tris = new Map<string, Tri>(), parts = new Map<string, Parts>()): readonly Fiche[] {
  derivesParListe.set(fiches, { fiches, tris, parts });
  return fiches;
}

/**
 * The module's records of the current world (training or not), most recently modified first.
 * The list must not change: the list logic caches per loaded list, so a change means loading
 * again or applying the change (appliquerChangement). Its search index and indicator shares are
 * built here, as part of the load, rather than on the first keystroke.
 */
export async function chargerFiches(
  m: Pick<Magasin, 'lireTout'>,
  module: DefinitionModule,
  formation: boolean,
): Promise<readonly Fiche[]> {
  const toutes = await m.lireTout<Fiche>(module.table);
  const liste = publier(toutes.filter((f) => (f.est_formation === true) === formation).sort(ordreCharge));
  liste.forEach(partageurDeValeurs(module));
  preparerListe(liste, module);
  return liste;
}

/** Distinct shared values kept per read at most: past them, values are left as they were read. */
const VALEURS_PARTAGEES_MAX = 4096;

/**
 * Makes the records of one read share one string per value of the module's choice, status and
 * date fields (and a never edited record's creation time its modification time): a read gives
 * every record copies of its own, which at 50 000 records were a third of the list's strings.
 */
function partageurDeValeurs(module: DefinitionModule): (f: Fiche) => void {
  const cles = module.champs
    .filter((c) => c.type === 'select' || c.type === 'statut' || c.type === 'date')
    .map((c) => c.cle);
  const vues = new Map<string, string>();
  return (f) => {
    if (f.cree_le === f.modifie_le) f.cree_le = f.modifie_le;
    for (let k = 0; k < cles.length; k++) {
      const cle = cles[k] as string;
      const v = f[cle];
      if (typeof v !== 'string') continue;
      const deja = vues.get(v);
      if (deja !== undefined) f[cle] = deja;
      else if (vues.size < VALEURS_PARTAGEES_MAX) vues.set(v, v);
    }
  };
}

/** Where the newest records of a table and world are remembered (their threshold and the list kept). */
const clePremieres = (module: DefinitionModule, formation: boolean, nombre: number) =>
  `${module.table}|${formation}|${nombre}`;

// The oldest modification time among the newest records last read, per table and world: the next
// opening reads from there up in one request (records written since are newer, so they are in it),
// and falls back to stepping through the index when deletions left too few.
const seuilsPremieres = new Map<string, string>();

/** How many records the first screenful draws before the whole table is read. */
export const PREMIERE_PAGE = 60;

/**
 * The newest records of one world (training or not) from the modification-time index, in the
 * loaded order, without reading the rest of the table. Null when the store has no such index
 * (a database not yet upgraded): the caller then waits for the full read.
 */
export async function chargerPremieres(
  m: Pick<Magasin, 'lireSelonIndex'>,
  module: DefinitionModule,
  formation: boolean,
  nombre = PREMIERE_PAGE,
): Promise<readonly Fiche[] | null> {
  const cleSeuil = clePremieres(module, formation, nombre);
  const generation = generationTable(m, module.table);
  let lues: Fiche[];
  try {
    lues = await m.lireSelonIndex<Fiche>(module.table, 'modifie_le', {
      sens: 'desc',
      limite: nombre,
      garder: (v) => ((v as Fiche).est_formation === true) === formation,
      depuis: seuilsPremieres.get(cleSeuil),
    });
  } catch {
    return null;
  }
  const derniere = lues[lues.length - 1]?.modifie_le;
  if (lues.length === nombre && typeof derniere === 'string') seuilsPremieres.set(cleSeuil, derniere);
  // Nothing is prepared ahead for these: the indicators wait for the whole list, the batched
  // read works out the search texts of the same objects, and a keystroke before it ends indexes
  // this short list on its way. The same records as last time give the same list back: its rows
  // are not drawn again.
  return garderPremieres(m, cleSeuil, module.table, generation, publier(lues.sort(ordreCharge)));
}

/** The newest records the last opening read, when no write to the table has been seen since. */
export function premieresConnues(
  m: object,
  module: DefinitionModule,
  formation: boolean,
  nombre = PREMIERE_PAGE,
): readonly Fiche[] | null {
  return premieresGardees(m, clePremieres(module, formation, nombre));
}

/** Records a batch of the batched read holds: small enough that reading one never holds input long. */
export const LOT_LECTURE = 500;

export interface OptionsLots {
  /** Awaited between two batches and two slices of the work that follows the read. */
  ceder: Ceder;
  lot?: number;
  /** Length of a slice of work between two pauses (the default stays well inside a frame). */
  budgetMs?: number;
  /** The list's sort when the read ends: it is prepared too, so the first full drawing finds it. */
  tri?: () => { colonne: string; sens: SensTri };
  /** Each batch's records of the current world, as they arrive (for work that can be done per batch). */
  surLot?: (fiches: readonly Fiche[]) => void;
  /**
   * Records already read and drawn (the newest ones): the same stored version is kept as that
   * object, so what was worked out for it (search text, widths, its drawn row) is not done again.
   */
  connues?: readonly Fiche[];
}

/**
 * The same list as chargerFiches, read in batches of primary keys with a pause between them, so
 * that the page handles input while a large table is read; the sort, search index, indicator
 * shares and current column order are then built in slices with pauses too. The batches are
 * separate transactions: writes committed meanwhile are for the caller to apply afterwards (the
 * change announcements give each written id's final state).
 */
export async function chargerFichesParLots(
  m: Pick<Magasin, 'lirePlage'>,
  module: DefinitionModule,
  formation: boolean,
  options: OptionsLots,
): Promise<readonly Fiche[]> {
  const { lot = LOT_LECTURE } = options;
  const tranches = new Tranches(options.ceder, options.budgetMs);
  const gardees: Fiche[] = [];
  // Each kept record's search text, worked out as it arrives; they end up in the search index alone.
  const textes: string[] = [];
  const partager = partageurDeValeurs(module);
  const connues = new Map((options.connues ?? []).map((f) => [f.id, f]));
  let lecture = m.lirePlage<Fiche>(module.table, undefined, lot);
  for (;;) {
    const lues = await lecture;
    // The next batch is asked for at once: the store reads it while this one is worked on.
    const suite = lues.length === lot;
    if (suite) lecture = m.lirePlage<Fiche>(module.table, lues[lues.length - 1]!.id, lot);
    // A batch's search texts and its part of the caller's work are sliced too: in some engines
    // a thousand records' texts take tens of milliseconds.
    let debut = gardees.length;
    for (let i = 0; i < lues.length; i++) {
      const lue = lues[i] as Fiche;
      const connue = connues.get(lue.id);
      const f = connue && memeVersion(connue, lue) ? connue : lue;
      if ((f.est_formation === true) === formation) {
        if (f === lue) partager(f);
        gardees.push(f);
        textes.push(texteRecherche(f));
      }
      if ((i & 63) === 63 && tranches.epuisee()) {
        options.surLot?.(gardees.slice(debut));
        debut = gardees.length;
        await tranches.pause();
      }
    }
    options.surLot?.(gardees.slice(debut));
    if (!suite) break;
    await tranches.pause();
  }
  await tranches.peutEtre();
  const ordre = await trierParTranches(
    gardees.length,
    (a, b) => ordreCharge(gardees[a] as Fiche, gardees[b] as Fiche),
    tranches,
  );
  const liste = publier(selon(ordre, gardees));
  await preparerIndexRecherche(liste, tranches, selon(ordre, textes));
  await preparerParts(liste, module, tranches);
  const tri = options.tri?.();
  if (tri) await preparerTri(derives(liste), module, tri.colonne, tri.sens, tranches);
  return liste;
}

/** The values put in the given order of their positions. */
function selon<T>(ordre: Int32Array, valeurs: readonly T[]): T[] {
  const triees = new Array<T>(valeurs.length);
  for (let i = 0; i < ordre.length; i++) triees[i] = valeurs[ordre[i] as number] as T;
  return triees;
}

/** Builds what the first keystroke and the indicators need. */
export function preparerListe(liste: readonly Fiche[], module: DefinitionModule): void {
  indexRecherche(derives(liste).fiches);
  partsIndicateurs(liste, module);
}

const ordreTexte = (a: Cle, b: Cle) => (a === b ? 0 : a < b ? -1 : 1);

function ordreColonne(module: DefinitionModule, colonne: string): OrdreColonne {
  const champ = champParCle(module, colonne);
  if (champ && (estChampMontant(champ.cle, champ.type) || champ.type === 'entier')) {
    return { extraire: (f) => nombreOuZero(f[colonne]), comparer: (a, b) => (a as number) - (b as number) };
  }
  if (champ?.type === 'date') {
    // Records share their dates: one key per date rather than a new text per record.
    const cles = new Map<string, string>();
    const extraire = (f: Fiche) => {
      const texte = texteValeur(f[colonne]);
      let cle = cles.get(texte);
      if (cle === undefined) {
        cle = cleTriDate(texte);
        if (cles.size < VALEURS_PARTAGEES_MAX) cles.set(texte, cle);
      }
      return cle;
    };
    return { extraire, comparer: ordreTexte };
  }
  return {
    extraire: (f) => texteValeur(f[colonne]),
    comparer: (a, b) => collationFrancaise.compare(a as string, b as string),
  };
}

const cleTri = (module: DefinitionModule, colonne: string, sens: SensTri) => `${module.id}|${colonne}|${sens}`;

/** A column's sort keys and their comparison in the given direction. */
function triDe(module: DefinitionModule, colonne: string, sens: SensTri): OrdreColonne {
  const { extraire, comparer } = ordreColonne(module, colonne);
  const facteur = sens === 'asc' ? 1 : -1;
  return { extraire, comparer: (a, b) => facteur * comparer(a, b) };
}

// Sorting the loaded list once per column and direction, then filtering that order, gives the
// same list as filtering then sorting (the sort is stable and filtering keeps order), and a
// keystroke no longer pays for a sort. The order is kept as positions in the loaded list.
function ordreTrie(d: Derives, module: DefinitionModule, colonne: string, sens: SensTri): Int32Array {
  const cle = cleTri(module, colonne, sens);
  let tri = d.tris.get(cle);
  if (!tri) {
    const { extraire, comparer } = triDe(module, colonne, sens);
    const cles = d.fiches.map(extraire);
    const ordre = Int32Array.from(d.fiches.keys()).sort((a, b) => comparer(cles[a] as Cle, cles[b] as Cle) || a - b);
    tri = { ordre, cles };
    d.tris.set(cle, tri);
  }
  return tri.ordre;
}

/** The same order as ordreTrie, worked out in slices. */
async function preparerTri(
  d: Derives,
  module: DefinitionModule,
  colonne: string,
  sens: SensTri,
  tranches: Tranches,
): Promise<void> {
  const cle = cleTri(module, colonne, sens);
  if (d.tris.has(cle)) return;
  const { extraire, comparer } = triDe(module, colonne, sens);
  const cles = new Array<Cle>(d.fiches.length);
  for (let i = 0; i < cles.length; i++) {
    cles[i] = extraire(d.fiches[i] as Fiche);
    if ((i & 255) === 255) await tranches.peutEtre();
  }
  const ordre = await trierParTranches(cles.length, (a, b) => comparer(cles[a] as Cle, cles[b] as Cle), tranches);
  d.tris.set(cle, { ordre, cles });
}

// Where a shown list came from: its loaded list and the positions in it, so that the
// indicators can add per-record shares kept per loaded list instead of re-reading every record.
const origines = new WeakMap<readonly Fiche[], { chargees: readonly Fiche[]; positions: Int32Array }>();

/**
 * Loaded records that pass the status filter and the search, in the list's order. The loaded
 * list must not change afterwards: sort orders and search texts are cached per list. The
 * result is a fresh array.
 */
export function fichesAffichees(fiches: readonly Fiche[], etat: EtatListe, module: DefinitionModule): readonly Fiche[] {
  const d = derives(fiches);
  const liste = d.fiches;
  const recherche = normaliserRecherche(etat.recherche);
  const filtre = etat.filtreStatut;
  const trouvees = recherche === '' ? undefined : correspondances(liste, recherche);
  const ordre = ordreTrie(d, module, etat.triColonne, etat.triSens);
  const affichees: Fiche[] = [];
  const positions = new Int32Array(liste.length);
  let n = 0;
  for (let k = 0; k < ordre.length; k++) {
    const i = ordre[k] as number;
    if (trouvees !== undefined && trouvees[i] === 0) continue;
    const fiche = liste[i] as Fiche;
    if (filtre !== FILTRE_TOUS && texteValeur(fiche.statut) !== filtre) continue;
    positions[n++] = i;
    affichees.push(fiche);
  }
  origines.set(affichees, { chargees: fiches, positions: positions.subarray(0, n) });
  return affichees;
}

function partsDe(module: DefinitionModule, fiches: readonly Fiche[]): Parts {
  const parts = nouvellesParts(module, fiches.length);
  remplirParts(parts, module, fiches, 0, fiches.length);
  return parts;
}

function nouvellesParts(module: DefinitionModule, n: number): Parts {
  return { valeurs: new Float64Array(n * module.indicateurs.length), exemple: new Uint8Array(n) };
}

function remplirParts(parts: Parts, module: DefinitionModule, fiches: readonly Fiche[], debut: number, fin: number) {
  const k = module.indicateurs.length;
  for (let i = debut; i < fin; i++) {
    const f = fiches[i] as Fiche;
    parts.exemple[i] = f.est_exemple === true ? 1 : 0;
    for (let j = 0; j < k; j++) parts.valeurs[i * k + j] = (module.indicateurs[j] as DefinitionIndicateur).parFiche(f);
  }
}

function partsIndicateurs(chargees: readonly Fiche[], module: DefinitionModule): Parts {
  const d = derives(chargees);
  let parts = d.parts.get(module.id);
  if (!parts) d.parts.set(module.id, (parts = partsDe(module, d.fiches)));
  return parts;
}

/** The same shares as partsIndicateurs, worked out in slices. */
async function preparerParts(chargees: readonly Fiche[], module: DefinitionModule, tranches: Tranches): Promise<void> {
  const d = derives(chargees);
  if (d.parts.has(module.id)) return;
  const parts = nouvellesParts(module, d.fiches.length);
  for (let debut = 0; debut < d.fiches.length; debut += 512) {
    remplirParts(parts, module, d.fiches, debut, Math.min(d.fiches.length, debut + 512));
    await tranches.peutEtre();
  }
  d.parts.set(module.id, parts);
}

/** Sums of the shares over the shown positions: over the real records, or over all when none is real. */
function sommerParts(parts: Parts, positions: Int32Array, k: number): number[] {
  const tout = new Float64Array(k);
  const reelles = new Float64Array(k);
  const { valeurs, exemple } = parts;
  let nbReelles = 0;
  for (let p = 0; p < positions.length; p++) {
    const i = positions[p] as number;
    const reelle = exemple[i] === 0;
    if (reelle) nbReelles++;
    for (let j = 0; j < k; j++) {
      const v = valeurs[i * k + j] as number;
      tout[j] = (tout[j] as number) + v;
      if (reelle) reelles[j] = (reelles[j] as number) + v;
    }
  }
  return Array.from(nbReelles > 0 ? reelles : tout);
}

/** The four indicators over the shown records; examples stop counting once a real record is shown. */
export function calculerIndicateurs(module: DefinitionModule, affichees: readonly Fiche[]): IndicateurCalcule[] {
  const origine = origines.get(affichees);
  let valeurs: number[];
  if (origine) {
    valeurs = sommerParts(partsIndicateurs(origine.chargees, module), origine.positions, module.indicateurs.length);
  } else {
    const reelles = affichees.filter((f) => f.est_exemple !== true);
    const base = reelles.length > 0 ? reelles : affichees;
    valeurs = module.indicateurs.map((i) => i.formule(base));
  }
  return module.indicateurs.map((i, j) => ({
    libelle: i.libelle,
    estMontant: i.estMontant === true,
    valeur: valeurs[j] ?? 0,
  }));
}

/** Above this many new records a sort is made again rather than merged. */
const INSERTIONS_MAX_FUSION = 4096;

/**
 * The loaded list after a committed write, without reading the table: the same list, in the
 * same order, as loading again would give. Sorts and indicator shares are carried over and only
 * the written records are worked out; the search index is rebuilt from the texts kept per record.
 */
export function appliquerChangement(
  chargees: readonly Fiche[],
  changement: ChangementTable | undefined,
  module: DefinitionModule,
  formation: boolean,
): readonly Fiche[] {
  if (!changement || (!changement.videe && changement.fiches.size === 0)) return chargees;
  const avant = derives(chargees);
  const nouvelles: Fiche[] = [];
  for (const f of changement.fiches.values()) if (f && (f.est_formation === true) === formation) nouvelles.push(f);
  nouvelles.sort(ordreCharge);

  // Merge of the untouched records (already in order) with the written ones.
  const ancienne = avant.fiches;
  const versNouvelle = new Int32Array(ancienne.length).fill(-1);
  const inserees: number[] = [];
  const parties: Fiche[] = [];
  const fiches: Fiche[] = [];
  let a = 0;
  let b = 0;
  const gardee = (f: Fiche) => !changement.videe && !changement.fiches.has(f.id);
  while (a < ancienne.length || b < nouvelles.length) {
    const f = ancienne[a];
    if (f !== undefined && !gardee(f)) {
      parties.push(f);
      a++;
      continue;
    }
    const g = nouvelles[b];
    if (f !== undefined && (g === undefined || ordreCharge(f, g) <= 0)) {
      versNouvelle[a++] = fiches.length;
      fiches.push(f);
    } else if (g !== undefined) {
      inserees.push(fiches.length);
      fiches.push(g);
      b++;
    }
  }

  const tris = new Map<string, Tri>();
  if (inserees.length <= INSERTIONS_MAX_FUSION) {
    for (const [cle, tri] of avant.tris) {
      const [, colonne, sens] = cle.split('|') as [string, string, SensTri];
      tris.set(cle, reporterTri(tri, versNouvelle, inserees, fiches, module, colonne, sens));
    }
  }
  const parts = new Map<string, Parts>();
  for (const [id, p] of avant.parts) {
    if (id !== module.id) continue;
    parts.set(id, reporterParts(p, versNouvelle, inserees, fiches, module));
  }
  const liste = publier(fiches, tris, parts);
  reporterIndexRecherche(avant.fiches, fiches, versNouvelle);
  reporterMois(chargees, liste, parties, nouvelles);
  return liste;
}

function reporterTri(
  tri: Tri,
  versNouvelle: Int32Array,
  inserees: readonly number[],
  fiches: readonly Fiche[],
  module: DefinitionModule,
  colonne: string,
  sens: SensTri,
): Tri {
  const { extraire, comparer } = ordreColonne(module, colonne);
  const facteur = sens === 'asc' ? 1 : -1;
  const cles = new Array<Cle>(fiches.length);
  for (let i = 0; i < versNouvelle.length; i++) {
    const j = versNouvelle[i] as number;
    if (j >= 0) cles[j] = tri.cles[i] as Cle;
  }
  for (const p of inserees) cles[p] = extraire(fiches[p] as Fiche);
  const compare = (x: number, y: number) => facteur * comparer(cles[x] as Cle, cles[y] as Cle) || x - y;
  // Kept positions in their old order stay sorted (the merge kept their relative order); the
  // new ones are sorted apart, then both runs are merged.
  const ajoutees = Int32Array.from(inserees).sort(compare);
  const ordre = new Int32Array(fiches.length);
  let n = 0;
  let b = 0;
  for (let k = 0; k < tri.ordre.length; k++) {
    const j = versNouvelle[tri.ordre[k] as number] as number;
    if (j < 0) continue;
    while (b < ajoutees.length && compare(ajoutees[b] as number, j) < 0) ordre[n++] = ajoutees[b++] as number;
    ordre[n++] = j;
  }
  while (b < ajoutees.length) ordre[n++] = ajoutees[b++] as number;
  return { ordre, cles };
}

function reporterParts(
  parts: Parts,
  versNouvelle: Int32Array,
  inserees: readonly number[],
  fiches: readonly Fiche[],
  module: DefinitionModule,
): Parts {
  const k = module.indicateurs.length;
  const suivantes = { valeurs: new Float64Array(fiches.length * k), exemple: new Uint8Array(fiches.length) };
  for (let i = 0; i < versNouvelle.length; i++) {
    const j = versNouvelle[i] as number;
    if (j < 0) continue;
    suivantes.exemple[j] = parts.exemple[i] as number;
    suivantes.valeurs.set(parts.valeurs.subarray(i * k, i * k + k), j * k);
  }
  const neuves = partsDe(
    module,
    inserees.map((p) => fiches[p] as Fiche),
  );
  inserees.forEach((p, n) => {
    suivantes.exemple[p] = neuves.exemple[n] as number;
    suivantes.valeurs.set(neuves.valeurs.subarray(n * k, n * k + k), p * k);
  });
  return suivantes;
}

/** Header action: the sorted column flips direction, another column sorts ascending. */
export function basculerTri(etat: EtatListe, colonne: string): EtatListe {
  if (etat.triColonne === colonne) return { ...etat, triSens: etat.triSens === 'asc' ? 'desc' : 'asc' };
  return { ...etat, triColonne: colonne, triSens: 'asc' };
}

/** Shown columns (the first six) that hold amounts. */
export function colonnesMontant(module: DefinitionModule): string[] {
  return module.colonnes.slice(0, 6).filter((cle) => {
    const champ = champParCle(module, cle);
    return champ !== undefined && estChampMontant(champ.cle, champ.type);
  });
}

/** Per amount column, the sum of the finite numbers shown, to two decimals; null when there is nothing to total. */
export function calculerTotaux(affichees: readonly Fiche[], colonnes: readonly string[]): TotauxListe | null {
  if (affichees.length === 0 || colonnes.length === 0) return null;
  const sommes: Record<string, number> = {};
  for (const cle of colonnes) {
    let somme = 0;
    for (const f of affichees) {
      const v = f[cle] ?? 0;
      if (typeof v === 'number' && Number.isFinite(v)) somme += v;
    }
    sommes[cle] = Math.round(somme * 100) / 100;
  }
  return { libelle: `Total (${affichees.length})`, sommes };
}

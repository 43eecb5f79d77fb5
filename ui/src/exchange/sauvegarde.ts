// Encrypted backups: every module record, the payments and the document settings in one file, AES-256-GCM
// under a key drawn from the passphrase by PBKDF2-HMAC-SHA-256. A restore checks the whole
// decrypted content first, then replaces the tables and the settings in one transaction, so a
// failure at any point leaves the store as it was.
import {
  ACTIONS_JOURNAL,
  ITERATIONS_PBKDF2,
  TABLE_JOURNAL,
  TABLE_META,
  TABLE_PARAMETRES,
  TABLE_VERSEMENTS,
  catalogueModules,
  dateDuJour,
  journaliser,
  octetsAleatoires,
  oublierConflitsGardesDans,
  type Fiche,
  type Magasin,
  type Portee,
  type Versement,
  IDENTIFIANT_APPLICATION,
} from '../core';
import { ErreurEchange, defautFiche, defautJson, defautVersement, estObjetSimple, texteDefautJson } from './fichiers';

export const CLE_PARAMETRE_STRUCTURE = 'structure';
export const LONGUEUR_MIN_PHRASE = 6;
export const MESSAGE_PHRASE_TROP_COURTE = 'La phrase secrète doit contenir au moins 6 caractères.';
export const MESSAGE_PHRASES_DIFFERENTES = 'Les deux phrases secrètes ne correspondent pas.';
export const MESSAGE_PHRASE_SAUVEGARDE_COURTE = 'La phrase de sauvegarde doit contenir au moins 6 caractères.';
export const MESSAGE_DECHIFFREMENT = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
export const MESSAGE_PAS_DU_JSON =
  "Ce fichier n'est pas une sauvegarde lisible : son texte n'est pas du JSON complet (fichier tronqué ou d'un autre type).";
export const MESSAGE_PAS_UNE_SAUVEGARDE =
  "Ce fichier n'est pas une sauvegarde chiffrée de KORVEL Pécule Pro (sel, iv ou données chiffrées absents ou mal formés).";
export const MESSAGE_FICHIER_TROP_GRAND = 'Ce fichier est trop volumineux pour être une sauvegarde (plus de 256 Mo).';

const OCTETS_SEL = 16;
const OCTETS_IV = 12;
const OCTETS_ETIQUETTE = 16;
/** A hostile file could ask for billions of rounds and freeze the window for hours. */
export const ITERATIONS_MAX = 10_000_000;
export const TAILLE_MAX_FICHIER = 256 * 1024 * 1024;
export const FICHES_MAX_PAR_TABLE = 200_000;

export interface EnveloppeSauvegarde {
  version: number;
  algorithme: string;
  kdf: string;
  iterations: number;
  sel: number[];
  iv: number[];
  donnees: number[];
}

export interface ResultatRestauration {
  tablesRestaurees: number;
  lignesRestaurees: number;
  structure: Record<string, unknown> | null;
}

function subtil(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s) throw new ErreurEchange('Le chiffrement AES-256-GCM est indisponible sur cet appareil.');
  return s;
}

async function deriverCle(phrase: string, sel: Uint8Array<ArrayBuffer>, iterations: number): Promise<CryptoKey> {
  const s = subtil();
  const base = await s.importKey('raw', new TextEncoder().encode(phrase), 'PBKDF2', false, ['deriveKey']);
  return s.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** The envelope with its byte fields as they come out of Web Crypto. */
export interface EnveloppeOctets {
  version: number;
  algorithme: string;
  kdf: string;
  iterations: number;
  sel: ArrayLike<number>;
  iv: ArrayLike<number>;
  donnees: ArrayLike<number>;
}

async function chiffrerEnOctets(contenu: object, phrase: string): Promise<EnveloppeOctets> {
  if (typeof phrase !== 'string' || phrase.length < LONGUEUR_MIN_PHRASE) {
    throw new ErreurEchange(MESSAGE_PHRASE_SAUVEGARDE_COURTE);
  }
  const sel = octetsAleatoires(OCTETS_SEL);
  const iv = octetsAleatoires(OCTETS_IV);
  const cle = await deriverCle(phrase, sel, ITERATIONS_PBKDF2);
  const clair = new TextEncoder().encode(JSON.stringify(contenu));
  const chiffre = new Uint8Array(await subtil().encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, cle, clair));
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations: ITERATIONS_PBKDF2,
    sel,
    iv,
    donnees: chiffre,
  };
}

/** Encrypts the content's compact JSON under a fresh salt and nonce. */
export async function chiffrerSauvegarde(contenu: object, phrase: string): Promise<EnveloppeSauvegarde> {
  const e = await chiffrerEnOctets(contenu, phrase);
  return { ...e, sel: Array.from(e.sel), iv: Array.from(e.iv), donnees: Array.from(e.donnees) };
}

function octets(valeur: unknown, longueur?: number): Uint8Array<ArrayBuffer> | null {
  if (!Array.isArray(valeur)) return null;
  if (longueur !== undefined && valeur.length !== longueur) return null;
  const resultat = new Uint8Array(valeur.length);
  for (let i = 0; i < valeur.length; i++) {
    const v: unknown = valeur[i];
    if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > 255) return null;
    resultat[i] = v;
  }
  return resultat;
}

/** The file's own round count; 600 000 when missing or zero. */
function iterationsDe(valeur: unknown): number | null {
  if (valeur === undefined || valeur === null || valeur === 0) return ITERATIONS_PBKDF2;
  if (typeof valeur !== 'number' || !Number.isInteger(valeur) || valeur < 1 || valeur > ITERATIONS_MAX) return null;
  return valeur;
}

/**
 * Decrypts an envelope and parses its plaintext. `version`, `algorithme` and `kdf` are not read.
 * Fails with the wrong-passphrase message when the tag does not verify or the text is not JSON.
 */
export async function dechiffrerSauvegarde(enveloppe: unknown, phrase: string): Promise<unknown> {
  if (!estObjetSimple(enveloppe)) throw new ErreurEchange(MESSAGE_PAS_UNE_SAUVEGARDE);
  const sel = octets(enveloppe.sel, OCTETS_SEL);
  const iv = octets(enveloppe.iv, OCTETS_IV);
  const donnees = octets(enveloppe.donnees);
  const iterations = iterationsDe(enveloppe.iterations);
  if (!sel || !iv || !donnees || donnees.length < OCTETS_ETIQUETTE || iterations === null) {
    throw new ErreurEchange(MESSAGE_PAS_UNE_SAUVEGARDE);
  }
  const cle = await deriverCle(phrase, sel, iterations);
  let clair: ArrayBuffer;
  try {
    clair = await subtil().decrypt({ name: 'AES-GCM', iv, tagLength: 128 }, cle, donnees);
  } catch {
    throw new ErreurEchange(MESSAGE_DECHIFFREMENT);
  }
  try {
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(clair));
  } catch {
    throw new ErreurEchange(MESSAGE_DECHIFFREMENT);
  }
}

/** Parses a chosen file's text as an envelope, with a message naming what is wrong. */
export function lireEnveloppe(texte: string): unknown {
  if (texte.length > TAILLE_MAX_FICHIER) throw new ErreurEchange(MESSAGE_FICHIER_TROP_GRAND);
  let valeur: unknown;
  try {
    valeur = JSON.parse(texte);
  } catch {
    throw new ErreurEchange(MESSAGE_PAS_DU_JSON);
  }
  if (!estObjetSimple(valeur) || !('donnees' in valeur) || !('sel' in valeur) || !('iv' in valeur)) {
    throw new ErreurEchange(MESSAGE_PAS_UNE_SAUVEGARDE);
  }
  return valeur;
}

/** "pcl-sauvegarde-<ms>.korvel.json". */
export function nomFichierSauvegarde(instantMs: number): string {
  return `pcl-sauvegarde-${instantMs}.korvel.json`;
}

const ASCII = new TextEncoder();
const SEPARATEUR = ASCII.encode(',\n    ');
/** Per byte value, its element as the file writes it (separator, then digits) in a slot of PAS bytes, and its length. */
const PAS = 9;
const MORCEAUX = new Uint8Array(256 * PAS);
const LONGUEURS = new Uint8Array(256);
for (let b = 0; b < 256; b++) {
  const morceau = ASCII.encode(`,\n    ${b}`);
  MORCEAUX.set(morceau, b * PAS);
  LONGUEURS[b] = morceau.length;
}

/**
 * The file's bytes: what JSON.stringify(enveloppe, null, 2) gives (two-space indent, one array
 * element per line, no final line break), written straight into one buffer because the byte
 * arrays run to millions of elements.
 */
export function octetsFichierSauvegarde(enveloppe: EnveloppeOctets): Uint8Array {
  const champs = Object.entries(enveloppe) as [string, unknown][];
  // PAS more than the longest element: each one is written as a whole slot, its unused end
  // overwritten by the next one.
  let taille = 4 + PAS;
  for (const [cle, v] of champs) {
    taille += cle.length + 16;
    taille += isTableau(v) ? v.length * (3 + SEPARATEUR.length) : ASCII.encode(JSON.stringify(v)).length;
  }
  const sortie = new Uint8Array(taille);
  let j = 0;
  const ecrire = (o: Uint8Array) => {
    sortie.set(o, j);
    j += o.length;
  };
  ecrire(ASCII.encode('{\n'));
  champs.forEach(([cle, v], i) => {
    ecrire(ASCII.encode(`  ${JSON.stringify(cle)}: `));
    if (isTableau(v)) {
      if (v.length === 0) ecrire(ASCII.encode('[]'));
      else {
        ecrire(ASCII.encode('[\n    '));
        // A byte array holds only bytes; a plain array is checked element by element.
        const verifier = !(v instanceof Uint8Array);
        // Element 0's slot lies over the opening's last six bytes, left as they are (no separator).
        j -= SEPARATEUR.length;
        for (let k = 0; k < v.length; k++) {
          const b = v[k]!;
          if (verifier && !(b >= 0 && b <= 255 && Number.isInteger(b))) throw new Error(`Octet invalide dans ${cle}.`);
          const o = b * PAS;
          // A call per element costs seconds on millions of them: the slot is copied by hand.
          if (k > 0) {
            sortie[j] = 44; // ,
            sortie[j + 1] = 10; // LF
            sortie[j + 2] = sortie[j + 3] = sortie[j + 4] = sortie[j + 5] = 32;
          }
          sortie[j + 6] = MORCEAUX[o + 6]!;
          sortie[j + 7] = MORCEAUX[o + 7]!;
          sortie[j + 8] = MORCEAUX[o + 8]!;
          j += LONGUEURS[b]!;
        }
        ecrire(ASCII.encode('\n  ]'));
      }
    } else ecrire(ASCII.encode(JSON.stringify(v)));
    ecrire(ASCII.encode(i < champs.length - 1 ? ',\n' : '\n'));
  });
  ecrire(ASCII.encode('}'));
  return sortie.subarray(0, j);
}

function isTableau(v: unknown): v is ArrayLike<number> {
  return Array.isArray(v) || v instanceof Uint8Array;
}

export function texteSauvegarde(enveloppe: EnveloppeOctets): string {
  return new TextDecoder().decode(octetsFichierSauvegarde(enveloppe));
}

/** The plaintext object, keys in the file's order, every record of the five tables, then the payments. */
export async function construireContenu(
  m: Magasin,
  structure: object,
  exporteLe: string,
): Promise<Record<string, unknown>> {
  const contenu: Record<string, unknown> = {
    application: IDENTIFIANT_APPLICATION,
    exporte_le: exporteLe,
    structure,
  };
  for (const module of catalogueModules) contenu[module.table] = await m.lireTout<Fiche>(module.table);
  contenu[TABLE_VERSEMENTS] = await m.lireTout<Versement>(TABLE_VERSEMENTS);
  return contenu;
}

export interface ContenuVerifie {
  tables: { table: string; fiches: readonly Record<string, unknown>[] }[];
  /** The payments table, or null for a file made before payments were kept (older backups). */
  versements: readonly Record<string, unknown>[] | null;
  structure: Record<string, unknown> | null;
  exporteLe: unknown;
}

function erreurContenu(detail: string): ErreurEchange {
  return new ErreurEchange(`Sauvegarde invalide : ${detail} Rien n'a été modifié.`);
}

const minuscule = (texte: string) => texte.charAt(0).toLowerCase() + texte.slice(1);

/**
 * Checks the whole decrypted content before anything is written: an object the Wi-Fi server can
 * read back (no lone surrogate, bounded nesting), each module table that is present an array of
 * records under the same rules as a package's, with no repeated `id`.
 */
export function verifierContenu(contenu: unknown): ContenuVerifie {
  if (!estObjetSimple(contenu)) throw erreurContenu("le contenu déchiffré n'est pas un objet.");
  const defaut = defautJson(contenu);
  if (defaut) throw erreurContenu(minuscule(texteDefautJson(defaut)));
  const tables: ContenuVerifie['tables'] = [];
  for (const module of catalogueModules) {
    const valeur = contenu[module.table];
    if (!Array.isArray(valeur)) continue;
    if (valeur.length > FICHES_MAX_PAR_TABLE) {
      throw erreurContenu(`la table ${module.table} compte plus de ${FICHES_MAX_PAR_TABLE} fiches.`);
    }
    const vus = new Set<string>();
    for (const [i, fiche] of valeur.entries()) {
      const defautFicheLue = defautFiche(fiche);
      if (defautFicheLue) {
        throw erreurContenu(`${minuscule(defautFicheLue)} (fiche n° ${i + 1} de la table ${module.table}).`);
      }
      const id = (fiche as Fiche).id;
      if (vus.has(id)) throw erreurContenu(`l'identifiant ${id} figure deux fois dans ${module.table}.`);
      vus.add(id);
    }
    tables.push({ table: module.table, fiches: valeur as Record<string, unknown>[] });
  }
  const structure = estObjetSimple(contenu.structure) ? contenu.structure : null;
  return {
    tables,
    versements: verifierVersements(contenu[TABLE_VERSEMENTS]),
    structure,
    exporteLe: contenu.exporte_le,
  };
}

function verifierVersements(valeur: unknown): Record<string, unknown>[] | null {
  if (valeur === undefined) return null;
  if (!Array.isArray(valeur)) throw erreurContenu(`la table ${TABLE_VERSEMENTS} n'est pas une liste.`);
  if (valeur.length > FICHES_MAX_PAR_TABLE) {
    throw erreurContenu(`la table ${TABLE_VERSEMENTS} compte plus de ${FICHES_MAX_PAR_TABLE} versements.`);
  }
  const vus = new Set<string>();
  for (const [i, v] of valeur.entries()) {
    const defaut = defautVersement(v);
    if (defaut) throw erreurContenu(`${minuscule(defaut)} (versement n° ${i + 1}).`);
    const id = (v as Versement).id;
    if (vus.has(id)) throw erreurContenu(`l'identifiant ${id} figure deux fois dans ${TABLE_VERSEMENTS}.`);
    vus.add(id);
  }
  return valeur as Record<string, unknown>[];
}

/**
 * The file's payments replace the stored ones. A file without them predates payments: those
 * stored against the records it replaces were made after it and go with the records' state.
 */
async function restaurerVersementsDans(p: Portee, verifie: ContenuVerifie): Promise<void> {
  if (verifie.versements) {
    await p.vider(TABLE_VERSEMENTS);
    await p.mettreLot(TABLE_VERSEMENTS, verifie.versements);
    return;
  }
  const remplacees = new Set(verifie.tables.map((t) => t.table));
  if (remplacees.size === 0) return;
  const parties = (await p.lireTout<Versement>(TABLE_VERSEMENTS)).filter((v) => remplacees.has(v.table));
  await p.supprimerLot(
    TABLE_VERSEMENTS,
    parties.map((v) => v.id),
  );
}

async function transactionRestauration(m: Magasin, travail: () => Promise<void>): Promise<void> {
  try {
    await travail();
  } catch (e) {
    const detail = e instanceof Error && e.message ? ` (${e.message})` : '';
    throw new ErreurEchange(`La restauration a échoué dans le stockage local${detail}. Rien n'a été modifié.`);
  }
}

/**
 * Replaces each module table present in the content, and the stored settings when the content
 * has them, and leaves one journal entry: all in one transaction, so either everything is
 * replaced or nothing is.
 */
export async function restaurerBase(m: Magasin, contenu: unknown, utilisateur: string): Promise<ResultatRestauration> {
  return restaurerVerifie(m, verifierContenu(contenu), utilisateur);
}

async function restaurerVerifie(
  m: Magasin,
  verifie: ContenuVerifie,
  utilisateur: string,
): Promise<ResultatRestauration> {
  const tables = catalogueModules.map((module) => module.table);
  let lignes = 0;
  await transactionRestauration(m, () =>
    m.transaction([...tables, TABLE_VERSEMENTS, TABLE_PARAMETRES, TABLE_META, TABLE_JOURNAL], async (p) => {
      for (const { table, fiches } of verifie.tables) {
        await p.vider(table);
        await p.mettreLot(table, fiches);
        lignes += fiches.length;
      }
      await restaurerVersementsDans(p, verifie);
      // The owner's versions kept from network conflicts were set against records the backup
      // replaces: the user chose the backup's state over both sides.
      await oublierConflitsGardesDans(
        p,
        verifie.tables.map((t) => t.table),
      );
      if (verifie.structure) {
        await p.mettre(TABLE_PARAMETRES, { cle: CLE_PARAMETRE_STRUCTURE, valeur: verifie.structure });
      }
      await journaliser(p, {
        utilisateur,
        action: ACTIONS_JOURNAL.restaurationSauvegarde,
        cible: 'base_locale',
        details: `tables=${verifie.tables.length};lignes=${lignes}`,
      });
    }),
  );
  return { tablesRestaurees: verifie.tables.length, lignesRestaurees: lignes, structure: verifie.structure };
}

/** A decrypted and checked backup, not written yet: what it would replace, for the user to confirm. */
export interface SauvegardeOuverte {
  contenu: ContenuVerifie;
  /** Records of the tables the backup replaces, as they stand (training records aside). */
  actuelles: number;
  /** The backup's records for those tables (training records aside). */
  entrantes: number;
  /** The export's local date as JJ/MM/AAAA, or null when the file does not give a readable one. */
  dateSauvegarde: string | null;
}

export function dateExport(exporteLe: unknown): string | null {
  if (typeof exporteLe !== 'string') return null;
  const ms = Date.parse(exporteLe);
  return Number.isFinite(ms) ? dateDuJour(new Date(ms)) : null;
}

/** Steps before any write: parse, decrypt, check, and count what would be replaced. */
export async function ouvrirSauvegarde(m: Magasin, texte: string, phrase: string): Promise<SauvegardeOuverte> {
  const contenu = verifierContenu(await dechiffrerSauvegarde(lireEnveloppe(texte), phrase));
  let actuelles = 0;
  let entrantes = 0;
  for (const { table, fiches } of contenu.tables) {
    actuelles += await m.compterFiches(table);
    entrantes += fiches.filter((f) => f.est_formation !== true).length;
  }
  return { contenu, actuelles, entrantes, dateSauvegarde: dateExport(contenu.exporteLe) };
}

export function messageRemplacement(o: SauvegardeOuverte): string {
  const source = o.dateSauvegarde ? `de la sauvegarde du ${o.dateSauvegarde}` : 'de la sauvegarde (date inconnue)';
  return `${o.actuelles} fiche(s) actuelles seront remplacées par les ${o.entrantes} ${source}.`;
}

/** Writes a backup the user confirmed. */
export function restaurerSauvegardeOuverte(
  m: Magasin,
  ouverte: SauvegardeOuverte,
  utilisateur: string,
): Promise<ResultatRestauration> {
  return restaurerVerifie(m, ouverte.contenu, utilisateur);
}

export function messageRestauration(r: ResultatRestauration): string {
  return `Sauvegarde restaurée : ${r.tablesRestaurees} module(s), ${r.lignesRestaurees} fiche(s).`;
}

/** Export steps before the file save: content, encryption, file name and text. */
export async function preparerSauvegarde(
  m: Magasin,
  structure: object,
  phrase: string,
  maintenant = Date.now(),
): Promise<{ nomFichier: string; octets: Uint8Array }> {
  const contenu = await construireContenu(m, structure, new Date(maintenant).toISOString());
  const enveloppe = await chiffrerEnOctets(contenu, phrase);
  return { nomFichier: nomFichierSauvegarde(maintenant), octets: octetsFichierSauvegarde(enveloppe) };
}

/** Import steps 1-3: parse, decrypt, check and restore. */
export async function restaurerDepuisFichier(
  m: Magasin,
  texte: string,
  phrase: string,
  utilisateur: string,
): Promise<ResultatRestauration> {
  const contenu = await dechiffrerSauvegarde(lireEnveloppe(texte), phrase);
  return restaurerBase(m, contenu, utilisateur);
}

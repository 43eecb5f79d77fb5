// Creating records from a CSV file, in two steps. First the whole file is read and every line
// checked as the form would check it, before anything is saved: the user sees what will be added,
// what is refused and why, and what is stored already, and confirms or cancels. Saving then runs
// in batches, one store transaction each, giving the event loop back between them so the screen
// repaints its progress and stays usable.
import {
  calculerChamps,
  estActive,
  normaliserDate,
  texteValeur,
  verifierDate,
  type DefinitionChamp,
  type DefinitionModule,
  type Valeurs,
} from '../../core';
import { BORNES_ENREGISTREMENT } from '../../platform/apiWifi';
import { retablirTexte } from './ecrireCsv';
import {
  analyserCsv,
  decoderCsv,
  LIMITE_OCTETS_CSV,
  separateurCsv,
  type EncodageCsv,
  type ErreurLecture,
} from './lireCsv';

export const MESSAGE_IMPORT_LECTEUR = 'Rôle Lecteur : import CSV refusé.';
export const MESSAGE_IMPORT_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_IMPORT_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
export const MESSAGE_IMPORT_ANNULE = 'Import CSV annulé : aucune ligne importée.';

export function messageImportReussi(n: number): string {
  return `${n} ligne(s) importée(s) depuis le fichier CSV.`;
}

export function messageErreurLecture(erreur: ErreurLecture): string {
  switch (erreur.type) {
    case 'taille':
      return `Fichier CSV trop volumineux (${megaOctets(erreur.octets)} Mo) : la limite est de ${megaOctets(LIMITE_OCTETS_CSV)} Mo. Aucune ligne importée.`;
    case 'lignes':
      return `Fichier CSV trop long : la limite est de ${nombreFr(erreur.limite)} lignes. Aucune ligne importée.`;
    case 'colonnes':
      return `Fichier CSV refusé : la ligne ${erreur.ligne} a plus de ${nombreFr(erreur.limite)} colonnes. Aucune ligne importée.`;
    case 'cellule':
      return `Fichier CSV refusé : une cellule de la ligne ${erreur.ligne} dépasse ${nombreFr(erreur.limite)} octets. Aucune ligne importée.`;
    case 'encodage':
      return `${MESSAGE_IMPORT_ILLISIBLE} Ce fichier n'est pas encodé en UTF-8 : enregistrez-le depuis votre tableur au format « CSV UTF-8 ». Aucune ligne importée.`;
    case 'guillemets':
      return `${MESSAGE_IMPORT_ILLISIBLE} Un guillemet ouvert à la ligne ${erreur.ligne} n'est jamais refermé. Aucune ligne importée.`;
  }
}

function nombreFr(n: number): string {
  return n.toLocaleString('fr-FR').replace(/\s/g, ' ');
}

function megaOctets(octets: number): string {
  return (octets / (1024 * 1024)).toFixed(1).replace('.', ',').replace(',0', '');
}

const OCTETS_FICHE_MAX = BORNES_ENREGISTREMENT.octetsMax;
const octetsUtf8 = (t: string) => new TextEncoder().encode(t).length;

const TYPES_NUMERIQUES: ReadonlySet<string> = new Set(['entier', 'decimal', 'montant']);
// What Number() reads as a decimal number, without its hexadecimal, binary or "Infinity" forms.
const NOMBRE_DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)(e[+-]?\d+)?$/i;

function nombreNormalise(cellule: string): string {
  return cellule.replace(/\s/g, '').replace(',', '.');
}

/** Blanks removed, the first comma read as the decimal point; anything unreadable counts as 0. */
export function nombreImporte(cellule: string): number {
  const n = Number(nombreNormalise(cellule));
  return Number.isFinite(n) ? n : 0;
}

/** Column index → field, by key or label without regard to case; the first field wins. */
export function correspondanceColonnes(
  module: DefinitionModule,
  entete: readonly string[],
): (DefinitionChamp | null)[] {
  return entete.map((titre) => {
    const bas = retablirTexte(titre).toLowerCase();
    return module.champs.find((c) => c.cle.toLowerCase() === bas || c.libelle.toLowerCase() === bas) ?? null;
  });
}

/** The field a record is known by: the text the reference generator fills. */
export function champReference(module: DefinitionModule): DefinitionChamp | null {
  return module.champs.find((c) => c.type === 'texte' && c.auto) ?? null;
}

// A cell quoted in a message stays short: the file may hold anything.
function citee(cellule: string): string {
  const court = cellule.length > 40 ? `${cellule.slice(0, 39)}…` : cellule;
  return `« ${court} »`;
}

/** The option the cell names, matched without regard to case; the cancelled status the indicators know counts too. */
function optionLue(champ: DefinitionChamp, cellule: string): string | null {
  const bas = cellule.toLowerCase();
  const option = champ.options?.find((o) => o.toLowerCase() === bas);
  if (option !== undefined) return option;
  if (champ.type === 'statut' && !estActive({ statut: cellule })) return cellule;
  return null;
}

export interface LigneControlee {
  valeurs: Valeurs;
  /** Why the line is refused, one text per field; empty when it may be saved. */
  raisons: string[];
}

/**
 * One new record's values from one line: mapped cells, generated defaults, computed fields; with
 * what the form would refuse in it (an impossible date, a value outside its list, an amount that
 * is not a number). Empty cells and negative amounts pass, as they always have.
 */
export function controlerLigne(
  module: DefinitionModule,
  colonnes: readonly (DefinitionChamp | null)[],
  cellules: readonly string[],
  maintenant: Date,
): LigneControlee {
  const valeurs: Valeurs = { est_exemple: false };
  const raisons: string[] = [];
  colonnes.forEach((champ, i) => {
    const lue = cellules[i];
    if (!champ || lue === undefined) return;
    const cellule = retablirTexte(lue);
    if (TYPES_NUMERIQUES.has(champ.type)) {
      const n = nombreNormalise(cellule);
      if (n !== '' && !NOMBRE_DECIMAL.test(n))
        raisons.push(`${champ.libelle} : ${citee(cellule)} n'est pas un nombre.`);
      valeurs[champ.cle] = nombreImporte(cellule);
    } else if (champ.type === 'date') {
      valeurs[champ.cle] = normaliserDate(cellule);
    } else if (champ.options && cellule !== '') {
      const option = optionLue(champ, cellule);
      if (option === null) raisons.push(`${champ.libelle} : ${citee(cellule)} ne fait pas partie de la liste.`);
      valeurs[champ.cle] = option ?? cellule;
    } else valeurs[champ.cle] = cellule;
  });
  for (const champ of module.champs) {
    if (champ.type === 'calcule' || !champ.auto) continue;
    const v = valeurs[champ.cle];
    if (v === undefined || v === '') valeurs[champ.cle] = champ.auto(maintenant);
  }
  for (const champ of module.champs) {
    const v = texteValeur(valeurs[champ.cle]);
    if (champ.type !== 'date' || v === '') continue;
    const verif = verifierDate(v);
    if (!verif.valide) raisons.push(`${champ.libelle} : ${verif.message}`);
  }
  const fiche = calculerChamps(module, valeurs);
  // Cells are bounded one by one; several long ones could still make a record no device would take.
  const json = JSON.stringify(fiche);
  if (json.length * 3 > OCTETS_FICHE_MAX && octetsUtf8(json) > OCTETS_FICHE_MAX)
    raisons.push(`Ligne trop longue : plus de ${nombreFr(OCTETS_FICHE_MAX)} octets une fois enregistrée.`);
  return { valeurs: fiche, raisons };
}

/** One new record's values from one line, whatever its checks say. */
export function valeursImportees(
  module: DefinitionModule,
  colonnes: readonly (DefinitionChamp | null)[],
  cellules: readonly string[],
  maintenant: Date,
): Valeurs {
  return controlerLigne(module, colonnes, cellules, maintenant).valeurs;
}

export interface LigneApercu {
  /** The line of the file where the record starts (the header is line 1 of a file without blank lines). */
  ligne: number;
  valeurs: Valeurs;
}

export interface LigneRefusee {
  ligne: number;
  raisons: string[];
}

export interface LigneDejaEnregistree extends LigneApercu {
  reference: string;
  /** True when an earlier line of the same file holds the reference, false when it is stored. */
  dansLeFichier: boolean;
}

export interface ApercuImport {
  encodage: EncodageCsv;
  separateur: ';' | ',';
  /** Header cells that name no field. */
  colonnesIgnorees: string[];
  aAjouter: LigneApercu[];
  refusees: LigneRefusee[];
  dejaEnregistrees: LigneDejaEnregistree[];
}

export type PreparationImport = { ok: true; apercu: ApercuImport } | { ok: false; message: string };

export interface OptionsPreparation {
  module: DefinitionModule;
  octets: Uint8Array;
  peutEcrire: boolean;
  /** The module's stored records, for their references. */
  enregistrees?: readonly Valeurs[];
  maintenant?: () => Date;
}

/** Reads and checks the whole file; nothing is saved. */
export function preparerImportCsv(options: OptionsPreparation): PreparationImport {
  const { module, octets, peutEcrire } = options;
  const maintenant = options.maintenant ?? (() => new Date());
  if (!peutEcrire) return { ok: false, message: MESSAGE_IMPORT_LECTEUR };

  const decode = decoderCsv(octets);
  if (!decode.ok) return { ok: false, message: messageErreurLecture(decode.erreur) };
  const { texte, encodage } = decode.valeur;
  const separateur = separateurCsv(texte);
  const debuts: number[] = [];
  const lecture = analyserCsv(texte, separateur, { debuts });
  if (!lecture.ok) return { ok: false, message: messageErreurLecture(lecture.erreur) };
  const [entete, ...lignes] = lecture.valeur;
  if (!entete || lignes.length === 0) return { ok: false, message: MESSAGE_IMPORT_VIDE };

  const colonnes = correspondanceColonnes(module, entete);
  const reference = champReference(module);
  const colonneReference = reference ? colonnes.indexOf(reference) : -1;
  const connues = new Set<string>();
  if (reference) {
    for (const f of options.enregistrees ?? []) {
      const r = texteValeur(f[reference.cle]).trim();
      if (r !== '') connues.add(r);
    }
  }
  const vues = new Set<string>();
  const apercu: ApercuImport = {
    encodage,
    separateur,
    colonnesIgnorees: entete.filter((t, i) => colonnes[i] === null && t !== ''),
    aAjouter: [],
    refusees: [],
    dejaEnregistrees: [],
  };
  lignes.forEach((cellules, i) => {
    const ligne = debuts[i + 1] ?? i + 2;
    const { valeurs, raisons } = controlerLigne(module, colonnes, cellules, maintenant());
    if (raisons.length > 0) {
      apercu.refusees.push({ ligne, raisons });
      return;
    }
    // Only a reference written in the file counts: a generated one is new by construction.
    const ecrite = colonneReference >= 0 ? retablirTexte(cellules[colonneReference] ?? '') : '';
    if (ecrite !== '' && (connues.has(ecrite) || vues.has(ecrite))) {
      apercu.dejaEnregistrees.push({ ligne, valeurs, reference: ecrite, dansLeFichier: !connues.has(ecrite) });
      return;
    }
    if (ecrite !== '') vues.add(ecrite);
    apercu.aAjouter.push({ ligne, valeurs });
  });
  return { ok: true, apercu };
}

export interface ProgressionImport {
  faites: number;
  total: number;
}

export interface OptionsEnregistrement {
  /**
   * Saves a batch of new records through the screen's save path and resolves with how many were
   * kept (a refused line is skipped); rejects when the store itself fails (the import stops).
   */
  sauver(lot: Valeurs[]): Promise<number>;
  progression?(p: ProgressionImport): void;
  /** Lines whose reference is stored already are added too (a file exported and read back). */
  avecDejaEnregistrees?: boolean;
  /** Lines per batch. */
  tailleLot?: number;
}

export interface ResultatImport {
  ok: boolean;
  importees: number;
  message: string;
}

const TAILLE_LOT = 200;

function cederLaMain(): Promise<void> {
  return new Promise((ok) => setTimeout(ok, 0));
}

/** The lines the user confirmed, in file order. */
export function lignesAEnregistrer(apercu: ApercuImport, avecDejaEnregistrees: boolean): Valeurs[] {
  const lignes: LigneApercu[] = avecDejaEnregistrees
    ? [...apercu.aAjouter, ...apercu.dejaEnregistrees].sort((a, b) => a.ligne - b.ligne)
    : apercu.aAjouter;
  return lignes.map((l) => l.valeurs);
}

function nonImportees(apercu: ApercuImport, avecDejaEnregistrees: boolean): string {
  const parts: string[] = [];
  if (apercu.refusees.length > 0) parts.push(`${apercu.refusees.length} ligne(s) refusée(s)`);
  if (!avecDejaEnregistrees && apercu.dejaEnregistrees.length > 0)
    parts.push(`${apercu.dejaEnregistrees.length} ligne(s) déjà enregistrée(s)`);
  return parts.length > 0 ? ` Non importée(s) : ${parts.join(', ')}.` : '';
}

/** Saves the confirmed lines of a checked file. */
export async function enregistrerImportCsv(
  apercu: ApercuImport,
  options: OptionsEnregistrement,
): Promise<ResultatImport> {
  const { sauver, progression } = options;
  const avecDeja = options.avecDejaEnregistrees ?? false;
  const lignes = lignesAEnregistrer(apercu, avecDeja);
  const total = lignes.length;
  const taille = Math.max(1, options.tailleLot ?? TAILLE_LOT);
  let importees = 0;
  progression?.({ faites: 0, total });
  for (let debut = 0; debut < total; debut += taille) {
    try {
      importees += await sauver(lignes.slice(debut, debut + taille));
    } catch {
      const deja = importees > 0 ? ` ${importees} ligne(s) importée(s) avant l'erreur.` : '';
      return { ok: false, importees, message: MESSAGE_IMPORT_ILLISIBLE + deja };
    }
    progression?.({ faites: Math.min(total, debut + taille), total });
    await cederLaMain();
  }
  return { ok: true, importees, message: messageImportReussi(importees) + nonImportees(apercu, avecDeja) };
}

/** Both steps at once, as a confirmation would: the checked lines are saved, the others are not. */
export async function importerCsv(options: OptionsPreparation & OptionsEnregistrement): Promise<ResultatImport> {
  const preparation = preparerImportCsv(options);
  if (!preparation.ok) return { ok: false, importees: 0, message: preparation.message };
  return enregistrerImportCsv(preparation.apercu, options);
}

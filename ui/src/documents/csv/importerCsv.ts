// Creating records from a CSV file. The whole file is read and checked before the first save, so
// a file in another encoding or with a quote never closed imports nothing. Saving then runs in
// batches, one store transaction each, giving the event loop back between them so the screen
// repaints its progress and stays usable.
import { calculerChamps, type DefinitionChamp, type DefinitionModule, type Valeurs } from '../../core';
import { retablirTexte } from './ecrireCsv';
import { analyserCsv, decoderCsv, LIMITE_OCTETS_CSV, type ErreurLecture } from './lireCsv';

export const MESSAGE_IMPORT_LECTEUR = 'Rôle Lecteur : import CSV refusé.';
export const MESSAGE_IMPORT_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_IMPORT_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

export function messageImportReussi(n: number): string {
  return `${n} ligne(s) importée(s) depuis le fichier CSV.`;
}

export function messageErreurLecture(erreur: ErreurLecture): string {
  switch (erreur.type) {
    case 'taille':
      return `Fichier CSV trop volumineux (${megaOctets(erreur.octets)} Mo) : la limite est de ${megaOctets(LIMITE_OCTETS_CSV)} Mo. Aucune ligne importée.`;
    case 'encodage':
      return `${MESSAGE_IMPORT_ILLISIBLE} Ce fichier n'est pas encodé en UTF-8 : enregistrez-le depuis votre tableur au format « CSV UTF-8 ». Aucune ligne importée.`;
    case 'guillemets':
      return `${MESSAGE_IMPORT_ILLISIBLE} Un guillemet ouvert à la ligne ${erreur.ligne} n'est jamais refermé. Aucune ligne importée.`;
  }
}

function megaOctets(octets: number): string {
  return (octets / (1024 * 1024)).toFixed(1).replace('.', ',').replace(',0', '');
}

const TYPES_NUMERIQUES: ReadonlySet<string> = new Set(['entier', 'decimal', 'montant']);

/** Blanks removed, the first comma read as the decimal point; anything unreadable counts as 0. */
export function nombreImporte(cellule: string): number {
  const n = Number(cellule.replace(/\s/g, '').replace(',', '.'));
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

/** One new record's values from one line: mapped cells, computed fields, generated defaults. */
export function valeursImportees(
  module: DefinitionModule,
  colonnes: readonly (DefinitionChamp | null)[],
  cellules: readonly string[],
  maintenant: Date,
): Valeurs {
  const valeurs: Valeurs = { est_exemple: false };
  colonnes.forEach((champ, i) => {
    const lue = cellules[i];
    if (!champ || lue === undefined) return;
    const cellule = retablirTexte(lue);
    valeurs[champ.cle] = TYPES_NUMERIQUES.has(champ.type) ? nombreImporte(cellule) : cellule;
  });
  for (const champ of module.champs) {
    if (champ.type === 'calcule' || !champ.auto) continue;
    const v = valeurs[champ.cle];
    if (v === undefined || v === '') valeurs[champ.cle] = champ.auto(maintenant);
  }
  return calculerChamps(module, valeurs);
}

export interface ProgressionImport {
  faites: number;
  total: number;
}

export interface OptionsImport {
  module: DefinitionModule;
  octets: Uint8Array;
  peutEcrire: boolean;
  /**
   * Saves a batch of new records through the screen's save path and resolves with how many were
   * kept (a refused line is skipped); rejects when the store itself fails (the import stops).
   */
  sauver(lot: Valeurs[]): Promise<number>;
  progression?(p: ProgressionImport): void;
  maintenant?: () => Date;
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

export async function importerCsv(options: OptionsImport): Promise<ResultatImport> {
  const { module, octets, peutEcrire, sauver, progression } = options;
  const maintenant = options.maintenant ?? (() => new Date());
  if (!peutEcrire) return { ok: false, importees: 0, message: MESSAGE_IMPORT_LECTEUR };

  const texte = decoderCsv(octets);
  if (!texte.ok) return { ok: false, importees: 0, message: messageErreurLecture(texte.erreur) };
  const lecture = analyserCsv(texte.valeur);
  if (!lecture.ok) return { ok: false, importees: 0, message: messageErreurLecture(lecture.erreur) };
  const [entete, ...lignes] = lecture.valeur;
  if (!entete || lignes.length === 0) return { ok: false, importees: 0, message: MESSAGE_IMPORT_VIDE };

  const colonnes = correspondanceColonnes(module, entete);
  const total = lignes.length;
  const taille = Math.max(1, options.tailleLot ?? TAILLE_LOT);
  let importees = 0;
  progression?.({ faites: 0, total });
  for (let debut = 0; debut < total; debut += taille) {
    const lot = lignes.slice(debut, debut + taille).map((l) => valeursImportees(module, colonnes, l, maintenant()));
    try {
      importees += await sauver(lot);
    } catch {
      const deja = importees > 0 ? ` ${importees} ligne(s) importée(s) avant l'erreur.` : '';
      return { ok: false, importees, message: MESSAGE_IMPORT_ILLISIBLE + deja };
    }
    progression?.({ faites: Math.min(total, debut + taille), total });
    await cederLaMain();
  }
  return { ok: true, importees, message: messageImportReussi(importees) };
}

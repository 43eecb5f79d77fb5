// Cell formats and column widths of the module tables. The list draws them, and the PDF and CSV
// of a module lay out the same values with the same rules.
import { champParCle, estChampMontant, formaterMontant, texteValeur, type DefinitionModule, type Fiche } from '../core';

/** A cell's text: amounts grouped with the currency, every other value as plain text. */
export function texteCellule(module: DefinitionModule, cle: string, fiche: Fiche, devise: string): string {
  const champ = champParCle(module, cle);
  return champ && estChampMontant(cle, champ.type) ? formaterMontant(fiche[cle] ?? 0, devise) : texteValeur(fiche[cle]);
}

/** Amounts and whole numbers sit on the right so their digits line up. */
export function celluleADroite(module: DefinitionModule, cle: string): boolean {
  const champ = champParCle(module, cle);
  return champ !== undefined && (estChampMontant(cle, champ.type) || champ.type === 'entier');
}

/**
 * Columns whose content has a known width get it (dates, amounts, statuses, the first column
 * with its example badge); free text shares what is left.
 */
export function largeurColonne(module: DefinitionModule, cle: string, premiere: boolean): string | undefined {
  const champ = champParCle(module, cle);
  if (premiere) return '180px';
  if (!champ) return undefined;
  if (estChampMontant(cle, champ.type)) return '132px';
  if (champ.type === 'date') return '104px';
  if (champ.type === 'statut' || champ.type === 'entier') return '120px';
  if (champ.type === 'select' && (champ.options ?? []).every((o) => o.length <= 12)) return '90px';
  return undefined;
}

/** Below this width the full table scrolls sideways rather than squeezing its text columns away. */
export const LARGEUR_MIN_TABLE = 940;

/** What one column of the full table needs, in pixels, measured on the texts it shows. */
export interface BesoinColonne {
  /** Widest cell content (text, badges and the cell's own padding). */
  contenu: number;
  /** The heading on one line, with room for its sort mark. */
  entete: number;
  /** The heading's longest word: a heading may wrap, but never inside a word. */
  motEntete: number;
  /** Free text that may be cut (the full text stays one press away); others are shown whole. */
  souple: boolean;
}

/** A heading wider than this wraps onto a second line rather than widening its column. */
export const ENTETE_UNE_LIGNE_MAX = 140;
/** No column is narrower than this, however short its values. */
export const COLONNE_MIN = 80;
/** A free-text column keeps at least this much (or its widest content when narrower). */
export const SOUPLE_MIN = 120;

export interface RepartitionLargeurs {
  largeurs: number[];
  /** Sum of the widths: more than what was available when the table must scroll sideways. */
  total: number;
}

/**
 * Widths of the data columns of the full table within `disponible` pixels. References, dates,
 * amounts and statuses get their widest value whole; free-text columns share what is left in
 * proportion to what they would need, each keeping its minimum, and take any room to spare.
 * When even the minimums do not fit, the total exceeds `disponible` and the table scrolls.
 */
export function repartirLargeurs(colonnes: readonly BesoinColonne[], disponible: number): RepartitionLargeurs {
  const somme = (l: readonly number[]) => l.reduce((a, b) => a + b, 0);
  const souples = colonnes.map((c, i) => (c.souple ? i : -1)).filter((i) => i >= 0);
  const minimumSouple = (c: BesoinColonne, entete: number) =>
    Math.ceil(Math.max(Math.min(c.contenu, SOUPLE_MIN), entete));
  // Headings on one line (up to a bound) when there is room; else they wrap down to their longest word.
  const uneLigne = (c: BesoinColonne) => Math.max(c.motEntete, Math.min(c.entete, ENTETE_UNE_LIGNE_MAX));
  const large = colonnes.map((c) => Math.ceil(Math.max(c.contenu, uneLigne(c), COLONNE_MIN)));
  const serre = colonnes.map((c) => Math.ceil(Math.max(c.contenu, c.motEntete, COLONNE_MIN)));
  const fixesLarges = somme(large.filter((_, i) => !colonnes[i]?.souple));
  const minimumsLarges = somme(colonnes.map((c) => (c.souple ? minimumSouple(c, uneLigne(c)) : 0)));
  const aLAise = fixesLarges + minimumsLarges <= disponible;
  const besoin = somme(large) <= disponible || aLAise ? large : serre;
  const minimum = colonnes.map((c, i) =>
    c.souple ? minimumSouple(c, aLAise ? uneLigne(c) : c.motEntete) : (besoin[i] ?? 0),
  );

  let largeurs: number[];
  if (somme(besoin) <= disponible) {
    // Everything fits: the room to spare goes to the free text, else to every column.
    const receveurs = souples.length > 0 ? souples : colonnes.map((_, i) => i);
    const poids = somme(receveurs.map((i) => besoin[i] ?? 0)) || 1;
    const reste = disponible - somme(besoin);
    largeurs = besoin.map((b, i) => (receveurs.includes(i) ? b + Math.floor((reste * b) / poids) : b));
    arrondir(largeurs, receveurs, disponible);
  } else {
    const fixes = somme(besoin.filter((_, i) => !colonnes[i]?.souple));
    let reste = Math.max(0, disponible - fixes);
    largeurs = [...besoin];
    // Free columns share the rest in proportion to their need; one held at its minimum leaves
    // the others to share again.
    let libres = [...souples];
    for (;;) {
      const poids = somme(libres.map((i) => besoin[i] ?? 0)) || 1;
      const bloquees = libres.filter((i) => Math.floor((reste * (besoin[i] ?? 0)) / poids) < (minimum[i] ?? 0));
      if (bloquees.length === 0) {
        for (const i of libres) largeurs[i] = Math.floor((reste * (besoin[i] ?? 0)) / poids);
        arrondir(largeurs, libres, disponible);
        break;
      }
      for (const i of bloquees) {
        largeurs[i] = minimum[i] ?? 0;
        reste = Math.max(0, reste - (minimum[i] ?? 0));
      }
      libres = libres.filter((i) => !bloquees.includes(i));
      if (libres.length === 0) break;
    }
  }
  return { largeurs, total: somme(largeurs) };
}

/** Pixels lost to rounding down go to the last of the receiving columns. */
function arrondir(largeurs: number[], receveurs: readonly number[], disponible: number) {
  const dernier = receveurs[receveurs.length - 1];
  const manque = disponible - largeurs.reduce((a, b) => a + b, 0);
  if (dernier !== undefined && manque > 0) largeurs[dernier] = (largeurs[dernier] ?? 0) + manque;
}

/** The longest texts of a list by number of characters: the only ones worth measuring. */
export function textesLesPlusLongs(textes: Iterable<string>, combien: number): string[] {
  const gardes: string[] = [];
  for (const t of textes) {
    if (gardes.length < combien) {
      gardes.push(t);
      gardes.sort((a, b) => b.length - a.length);
    } else if (t.length > (gardes[gardes.length - 1]?.length ?? 0)) {
      gardes[gardes.length - 1] = t;
      gardes.sort((a, b) => b.length - a.length);
    }
  }
  return gardes;
}

/** Whether a column's values are shown whole (identifiers, dates, amounts, statuses, short choices). */
export function colonneSouple(module: DefinitionModule, cle: string, premiere: boolean): boolean {
  return !premiere && largeurColonne(module, cle, premiere) === undefined;
}

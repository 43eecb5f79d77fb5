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

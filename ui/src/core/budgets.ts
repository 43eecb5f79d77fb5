// A monthly budget per outflow category. The budgets are one value of the settings, kept under
// `budgets_categories` as { [category slug]: amount }, so they travel wherever the settings go
// (backups, the Wi-Fi snapshot) with no format of their own. Whatever arrives there was written by
// a file or a peer as much as by this window: `lireBudgets` keeps only what it can use.
import { arrondirMontant } from './apercu';
import { formaterMontant } from './nombres';

export const CLE_BUDGETS = 'budgets_categories';
/** More than the categories there will ever be; a hostile value cannot grow the settings. */
export const NOMBRE_MAX_BUDGETS = 64;
export const LONGUEUR_MAX_SLUG = 80;
/** Far above any household's month, below where doubles stop counting whole francs. */
export const BUDGET_MAX = 1_000_000_000_000;

export type Budgets = Readonly<Record<string, number>>;

const SLUG = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

/** "Transport & Téléphone" → "transport-telephone": lower case, no accents, other runs to one hyphen. */
export function slugCategorie(libelle: string): string {
  return libelle
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

/** A budget as typed or stored: a whole positive amount within bounds, else null (no budget). */
export function montantBudget(valeur: unknown): number | null {
  if (typeof valeur !== 'number' || !Number.isFinite(valeur)) return null;
  const n = arrondirMontant(valeur);
  return n > 0 && n <= BUDGET_MAX ? n : null;
}

/**
 * The budgets of a stored settings value: an object whose keys are slugs and values amounts.
 * Anything else gives no budget; bad entries are dropped one by one, and past the bound the rest.
 */
export function lireBudgets(valeur: unknown): Record<string, number> {
  const budgets: Record<string, number> = {};
  if (!valeur || typeof valeur !== 'object' || Array.isArray(valeur)) return budgets;
  let nombre = 0;
  for (const [cle, v] of Object.entries(valeur as Record<string, unknown>)) {
    if (nombre >= NOMBRE_MAX_BUDGETS) break;
    const montant = montantBudget(v);
    if (cle.length > LONGUEUR_MAX_SLUG || !SLUG.test(cle) || montant === null) continue;
    budgets[cle] = montant;
    nombre++;
  }
  return budgets;
}

/** The budgets of a whole settings record (the organisation structure). */
export function budgetsDesParametres(parametres: unknown): Record<string, number> {
  if (!parametres || typeof parametres !== 'object') return {};
  return lireBudgets((parametres as Record<string, unknown>)[CLE_BUDGETS]);
}

/** A category's budget, or null; "constructor" and the like are not read from the prototype. */
export function budgetDe(budgets: Budgets, slug: string): number | null {
  return Object.hasOwn(budgets, slug) ? (budgets[slug] ?? null) : null;
}

/** The budgets with one category's budget set, or removed when `montant` is null. */
export function avecBudget(budgets: Budgets, slug: string, montant: number | null): Record<string, number> {
  const suite: Record<string, number> = { ...budgets };
  delete suite[slug];
  if (montant !== null) suite[slug] = montant;
  return lireBudgets(suite);
}

export type NiveauBudget = 'normal' | 'alerte' | 'depasse';

export interface EtatBudget {
  depense: number;
  budget: number;
  niveau: NiveauBudget;
  /** Share of the budget spent, 0–100 (the bar's length). */
  remplissage: number;
  /** "<spent> / <budget>". */
  texte: string;
  /** "Dépassé de <amount>" once over, else "". */
  depassement: string;
}

/** Warning from 80 % of the budget, over beyond 100 %; both amounts compared as they are shown (rounded). */
export function etatBudget(depense: number, budget: number, devise?: string): EtatBudget {
  const d = Math.max(0, arrondirMontant(depense));
  const b = Math.max(1, arrondirMontant(budget));
  const niveau: NiveauBudget = d > b ? 'depasse' : d * 5 >= b * 4 ? 'alerte' : 'normal';
  return {
    depense: d,
    budget: b,
    niveau,
    remplissage: Math.min(100, (d / b) * 100),
    texte: `${formaterMontant(d, devise)} / ${formaterMontant(b, devise)}`,
    depassement: niveau === 'depasse' ? `Dépassé de ${formaterMontant(d - b, devise)}` : '',
  };
}

// "Sorties du mois par catégorie": each category's outflows as a bar; a category with a monthly
// budget reads "<spent> / <budget>" and its bar turns the warning colour at 80 % and red beyond.
import {
  budgetDe,
  etatBudget,
  formaterMontant,
  moduleParId,
  slugCategorie,
  textePourcentage,
  type Budgets,
  type EtatBudget,
  type ResumeBudget,
} from '../../core';
import './propositions.css';

interface Props {
  categories: ResumeBudget['categories'];
  devise: string;
  budgets: Budgets;
  /** Null for a role that may not change the settings: budgets are shown, not set. */
  fixerBudget: ((categorie: string) => void) | null;
}

const CATEGORIES: readonly string[] = moduleParId('module1')?.champs.find((c) => c.cle === 'categorie')?.options ?? [];

interface Ligne {
  categorie: string;
  slug: string;
  montant: number;
  etat: EtatBudget | null;
}

/** The month's categories, then those with a budget and nothing spent yet (which show at 0). */
function lignes(categories: ResumeBudget['categories'], budgets: Budgets, devise: string): Ligne[] {
  const liste: Ligne[] = categories.map((c) => ({ ...c, slug: slugCategorie(c.categorie), etat: null }));
  const vus = new Set(liste.map((l) => l.slug));
  for (const slug of Object.keys(budgets).sort()) {
    if (vus.has(slug)) continue;
    const libelle = CATEGORIES.find((c) => slugCategorie(c) === slug);
    // A budget for a category no outflow can take (from another version, or a file) stays stored but unshown.
    if (libelle) liste.push({ categorie: libelle, slug, montant: 0, etat: null });
  }
  for (const l of liste) {
    const b = budgetDe(budgets, l.slug);
    if (b !== null) l.etat = etatBudget(l.montant, b, devise);
  }
  return liste;
}

export function CategoriesMois({ categories, devise, budgets, fixerBudget }: Props) {
  const liste = lignes(categories, budgets, devise);
  if (liste.length === 0) return <p class="korvel-panneau-vide">Aucune sortie enregistrée ce mois-ci.</p>;
  const plusGrande = Math.max(1, ...liste.map((c) => c.montant));
  return (
    <ul class="korvel-categories" data-testid="categories-mois">
      {liste.map((c) => (
        <li key={c.categorie} data-slug={c.slug} data-budget={c.etat?.niveau}>
          {/* The category's line as it reads without budgets; what budgets add goes under it. */}
          <div data-testid="categorie-mois">
            <div class="korvel-categorie-texte">
              <span>{c.categorie}</span>
              <strong data-testid={`montant-categorie-${c.slug}`}>
                {c.etat ? c.etat.texte : formaterMontant(c.montant, devise)}
              </strong>
            </div>
            <div
              class={`korvel-jauge${c.etat ? ` korvel-jauge-budget korvel-jauge-${c.etat.niveau}` : ''}`}
              aria-hidden="true"
            >
              <span style={{ width: `${c.etat ? c.etat.remplissage : (c.montant / plusGrande) * 100}%` }} />
            </div>
          </div>
          {(c.etat?.niveau === 'alerte' || c.etat?.depassement || fixerBudget) && (
            <div class="korvel-categorie-bas">
              {c.etat?.depassement && (
                <span class="korvel-budget-depasse" data-testid={`depassement-${c.slug}`}>
                  {c.etat.depassement}
                </span>
              )}
              {/* The colour is not the only sign of a budget nearly spent. */}
              {c.etat?.niveau === 'alerte' && (
                <span class="korvel-budget-alerte" data-testid={`alerte-${c.slug}`}>
                  {`${textePourcentage(c.etat.remplissage)} du budget`}
                </span>
              )}
              {fixerBudget && (
                <button
                  type="button"
                  class="korvel-bouton-ligne korvel-budget-fixer"
                  id={`budget-${c.slug}`}
                  data-testid={`budget-${c.slug}`}
                  aria-label={`Fixer un budget — ${c.categorie}`}
                  onClick={() => fixerBudget(c.categorie)}
                >
                  Fixer un budget
                </button>
              )}
            </div>
          )}
        </li>
      ))}
    </ul>
  );
}

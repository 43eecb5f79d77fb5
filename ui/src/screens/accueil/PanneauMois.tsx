// "Ce mois-ci": the month's three figures, the six-month chart and the month's outflows by
// category, with quick add for the roles that may write.
import { formaterMontant, libelleMois, type Budgets, type CleMois, type ResumeBudget } from '../../core';
import { CategoriesMois } from './CategoriesMois';
import { BoutonRapportMois } from './BoutonRapportMois';
import { GraphiqueMois } from './GraphiqueMois';
import { Montant } from '../../widgets/Montant';

interface Props {
  budget: ResumeBudget;
  devise: string;
  /** Null for a role that may not write: no quick add. */
  ajouter: ((entree: boolean) => void) | null;
  ouvrirMois(mois: CleMois): void;
  budgets: Budgets;
  /** Null for a role that may not change the settings. */
  fixerBudget: ((categorie: string) => void) | null;
}

export function PanneauMois({ budget, devise, ajouter, ouvrirMois, budgets, fixerBudget }: Props) {
  return (
    <section class="korvel-panneau korvel-panneau-mois" data-testid="panneau-mois" aria-labelledby="titre-panneau-mois">
      <div class="korvel-panneau-tete">
        <h3 id="titre-panneau-mois">
          Ce mois-ci <span class="korvel-panneau-precision">{libelleMois(budget.mois)}</span>
        </h3>
        {ajouter && (
          <div class="korvel-ajout-rapide">
            <button
              type="button"
              class="korvel-bouton-secondaire korvel-bouton-petit"
              data-testid="ajout-rapide-depense"
              onClick={() => ajouter(false)}
            >
              + Dépense
            </button>
            <button
              type="button"
              class="korvel-bouton-principal korvel-bouton-petit"
              data-testid="ajout-rapide-revenu"
              onClick={() => ajouter(true)}
            >
              + Revenu
            </button>
          </div>
        )}
        <BoutonRapportMois />
      </div>
      <dl class="korvel-chiffres-mois">
        <div class="korvel-montant-boite">
          <dt>Entrées</dt>
          <dd class="korvel-chiffre-entree" data-testid="mois-entrees">
            <Montant texte={formaterMontant(budget.entrees, devise)} />
          </dd>
        </div>
        <div class="korvel-montant-boite">
          <dt>Sorties</dt>
          <dd class="korvel-chiffre-sortie" data-testid="mois-sorties">
            <Montant texte={formaterMontant(budget.sorties, devise)} />
          </dd>
        </div>
        <div class="korvel-montant-boite">
          <dt>Solde</dt>
          <dd class={budget.solde < 0 ? 'korvel-chiffre-negatif' : ''} data-testid="mois-solde">
            <Montant texte={formaterMontant(budget.solde, devise)} />
          </dd>
        </div>
      </dl>
      <div class="korvel-legende" aria-hidden="true">
        <span class="korvel-legende-entree">Entrées</span>
        <span class="korvel-legende-sortie">Sorties</span>
      </div>
      <GraphiqueMois serie={budget.serie} devise={devise} ouvrirMois={ouvrirMois} />
      <h4 class="korvel-panneau-sous-titre">Sorties du mois par catégorie</h4>
      <CategoriesMois categories={budget.categories} devise={devise} budgets={budgets} fixerBudget={fixerBudget} />
    </section>
  );
}

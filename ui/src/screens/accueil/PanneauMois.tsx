// "Ce mois-ci": the month's three figures, the six-month chart and the month's outflows by
// category, with quick add for the roles that may write.
import { formaterMontant, libelleMois, type CleMois, type ResumeBudget } from '../../core';
import { GraphiqueMois } from './GraphiqueMois';

interface Props {
  budget: ResumeBudget;
  devise: string;
  /** Null for a role that may not write: no quick add. */
  ajouter: ((entree: boolean) => void) | null;
  ouvrirMois(mois: CleMois): void;
}

export function PanneauMois({ budget, devise, ajouter, ouvrirMois }: Props) {
  const plusGrande = Math.max(1, ...budget.categories.map((c) => c.montant));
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
      </div>
      <dl class="korvel-chiffres-mois">
        <div>
          <dt>Entrées</dt>
          <dd class="korvel-chiffre-entree" data-testid="mois-entrees">
            {formaterMontant(budget.entrees, devise)}
          </dd>
        </div>
        <div>
          <dt>Sorties</dt>
          <dd class="korvel-chiffre-sortie" data-testid="mois-sorties">
            {formaterMontant(budget.sorties, devise)}
          </dd>
        </div>
        <div>
          <dt>Solde</dt>
          <dd class={budget.solde < 0 ? 'korvel-chiffre-negatif' : ''} data-testid="mois-solde">
            {formaterMontant(budget.solde, devise)}
          </dd>
        </div>
      </dl>
      <div class="korvel-legende" aria-hidden="true">
        <span class="korvel-legende-entree">Entrées</span>
        <span class="korvel-legende-sortie">Sorties</span>
      </div>
      <GraphiqueMois serie={budget.serie} devise={devise} ouvrirMois={ouvrirMois} />
      <h4 class="korvel-panneau-sous-titre">Sorties du mois par catégorie</h4>
      {budget.categories.length === 0 ? (
        <p class="korvel-panneau-vide">Aucune sortie enregistrée ce mois-ci.</p>
      ) : (
        <ul class="korvel-categories" data-testid="categories-mois">
          {budget.categories.map((c) => (
            <li key={c.categorie} data-testid="categorie-mois">
              <div class="korvel-categorie-texte">
                <span>{c.categorie}</span>
                <strong>{formaterMontant(c.montant, devise)}</strong>
              </div>
              <div class="korvel-jauge" aria-hidden="true">
                <span style={{ width: `${(c.montant / plusGrande) * 100}%` }} />
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

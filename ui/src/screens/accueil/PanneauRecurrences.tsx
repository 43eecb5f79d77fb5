// "À saisir ce mois-ci": the monthly entries and credit instalments not yet entered this month,
// overdue first; one tap enters one, another skips a monthly entry for the month.
import { formaterMontant, texteDelai, type Proposition } from '../../core';
import './propositions.css';

export interface ActionsPropositions {
  /** Whether "Saisir" is offered for this one here (a credit's instalment needs the store). */
  saisiePossible(p: Proposition): boolean;
  saisir(p: Proposition): void;
  ignorer(p: Proposition): void;
  /** The proposal whose action runs, if any: its buttons wait. */
  enCours: string | null;
}

interface Props {
  propositions: readonly Proposition[];
  devise: string;
  /** Null for a role that may not write: the proposals are shown, not acted on. */
  actions: ActionsPropositions | null;
}

function quand(p: Proposition): string {
  const jour = p.nature === 'regle' ? `le ${p.jour} du mois` : `échéance du ${p.date}`;
  return `${jour} · ${texteDelai(p.jours)}`;
}

export function PanneauRecurrences({ propositions, devise, actions }: Props) {
  if (propositions.length === 0) return null;
  return (
    <section
      class="korvel-panneau korvel-panneau-recurrences"
      data-testid="panneau-recurrences"
      aria-labelledby="titre-panneau-recurrences"
    >
      <h3 id="titre-panneau-recurrences">À saisir ce mois-ci</h3>
      <ul class="korvel-propositions">
        {propositions.map((p) => {
          const cle = `${p.moduleId}-${p.id}`;
          const occupe = actions?.enCours === cle;
          return (
            <li
              key={cle}
              class={p.enRetard ? 'korvel-proposition korvel-proposition-retard' : 'korvel-proposition'}
              data-testid="proposition"
              data-nature={p.nature}
              data-id={p.id}
              data-retard={p.enRetard}
            >
              <div class="korvel-proposition-texte" id={`proposition-${cle}`}>
                <span class="korvel-proposition-haut">
                  <strong class="korvel-proposition-libelle">{p.libelle}</strong>
                  <span class={p.entree ? 'korvel-chiffre-entree' : 'korvel-chiffre-sortie'}>
                    {formaterMontant(p.montant, devise)}
                  </span>
                </span>
                <span class="korvel-proposition-quand" data-testid="proposition-quand">
                  {p.nature === 'credit' ? `Mensualité · ${quand(p)}` : quand(p)}
                </span>
              </div>
              {actions && (
                <div class="korvel-proposition-actions">
                  {actions.saisiePossible(p) && (
                    <button
                      type="button"
                      class="korvel-bouton-principal korvel-bouton-petit"
                      data-testid="proposition-saisir"
                      aria-describedby={`proposition-${cle}`}
                      aria-busy={occupe || undefined}
                      disabled={actions.enCours !== null}
                      onClick={() => actions.saisir(p)}
                    >
                      Saisir
                    </button>
                  )}
                  {p.nature === 'regle' && (
                    <button
                      type="button"
                      class="korvel-bouton-secondaire korvel-bouton-petit"
                      data-testid="proposition-ignorer"
                      aria-describedby={`proposition-${cle}`}
                      disabled={actions.enCours !== null}
                      onClick={() => actions.ignorer(p)}
                    >
                      Ignorer ce mois
                    </button>
                  )}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

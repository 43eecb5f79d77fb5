// "Fixer un budget" for one outflow category: the monthly amount, or none.
import { useState } from 'preact/hooks';
import { formaterMontant, montantBudget } from '../../core';
import { ActionsDialogue } from '../../widgets/ActionsDialogue';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { Dialogue } from '../../widgets/Dialogue';
import { ChampMontant, ErreurChamp } from '../module/ChampMontant';

export const MESSAGE_BUDGET_INVALIDE = 'Indiquez un montant mensuel supérieur à zéro.';

interface Props {
  categorie: string;
  /** The category's budget now, or null. */
  actuel: number | null;
  devise: string;
  fermer(): void;
  /** Null removes the budget; the answer is an error to show, or null once stored. */
  enregistrer(montant: number | null): Promise<string | null>;
}

export function DialogueBudget({ categorie, actuel, devise, fermer, enregistrer }: Props) {
  const [montant, setMontant] = useState<unknown>(actuel ?? '');
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const titre = `Budget du mois — ${categorie}`;

  const envoyer = async (valeur: number | null) => {
    if (occupe) return;
    setOccupe(true);
    try {
      const r = await enregistrer(valeur);
      if (r) setErreur(r);
    } finally {
      setOccupe(false);
    }
  };
  const valider = (e: Event) => {
    e.preventDefault();
    const m = montantBudget(montant);
    if (m === null) setErreur(MESSAGE_BUDGET_INVALIDE);
    else void envoyer(m);
  };

  return (
    <Dialogue
      testid="dialogue-budget"
      nom={titre}
      fermer={fermer}
      classe="korvel-dialogue korvel-dialogue-budget"
      focus={(b) => b.querySelector<HTMLElement>('#budget-montant')}
    >
      <h2>{titre}</h2>
      <p>
        {actuel === null
          ? 'Le montant que vous prévoyez de dépenser chaque mois dans cette catégorie.'
          : `Budget actuel : ${formaterMontant(actuel, devise)} par mois.`}
      </p>
      <form class="korvel-budget-formulaire" onSubmit={valider} noValidate>
        <ChampMontant
          id="budget-montant"
          idErreur="budget-erreur"
          classe="korvel-budget-champ"
          libelle={`Montant par mois (${devise})`}
          valeur={montant}
          erreur={erreur}
          changer={(v) => {
            setMontant(v);
            setErreur('');
          }}
        />
        <ErreurChamp id="budget-erreur" erreur={erreur} />
        <ActionsDialogue
          fermer={fermer}
          avant={
            actuel !== null && (
              <button
                type="button"
                class="korvel-bouton-secondaire"
                data-testid="budget-retirer"
                disabled={occupe}
                onClick={() => void envoyer(null)}
              >
                Retirer le budget
              </button>
            )
          }
        >
          <BoutonOccupe classe="korvel-bouton-principal" testid="budget-enregistrer" occupe={occupe}>
            Enregistrer
          </BoutonOccupe>
        </ActionsDialogue>
      </form>
    </Dialogue>
  );
}

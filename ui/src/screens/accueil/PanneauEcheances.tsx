// "Échéances à venir": what is due in the next 30 days or overdue, each opening its record; a
// claim with a number offers a polite WhatsApp reminder of what is still due.
import { formaterMontant, rappelPossible, texteDelai, type Echeance } from '../../core';

interface Props {
  echeances: readonly Echeance[];
  devise: string;
  ouvrir(e: Echeance): void;
  rappeler(e: Echeance): void;
  /** Null for a role that may not write. */
  verser: ((e: Echeance) => void) | null;
}

const MONTRES = 8;

const NATURES: Record<Echeance['nature'], string> = {
  credit: 'Mensualité',
  creance: 'On me doit',
  dette: 'Je dois',
};

export function PanneauEcheances({ echeances, devise, ouvrir, rappeler, verser }: Props) {
  const montrees = echeances.slice(0, MONTRES);
  return (
    <section class="korvel-panneau" data-testid="panneau-echeances" aria-labelledby="titre-panneau-echeances">
      <h3 id="titre-panneau-echeances">Échéances à venir</h3>
      {montrees.length === 0 ? (
        <p class="korvel-panneau-vide">Aucune échéance dans les 30 prochains jours.</p>
      ) : (
        <ul class="korvel-echeances">
          {montrees.map((e) => (
            <li
              key={`${e.moduleId}-${e.id}`}
              class={e.enRetard ? 'korvel-echeance korvel-echeance-retard' : 'korvel-echeance'}
              data-testid="echeance"
              data-retard={e.enRetard}
            >
              <button type="button" class="korvel-echeance-ouvrir" onClick={() => ouvrir(e)}>
                <span class="korvel-echeance-haut">
                  <strong>{e.reference}</strong>
                  <span class="korvel-echeance-montant">{formaterMontant(e.montant, devise)}</span>
                </span>
                <span class="korvel-echeance-bas">
                  <span>{[NATURES[e.nature], e.tiers].filter(Boolean).join(' · ')}</span>
                  <span class="korvel-echeance-delai" data-testid="echeance-delai">
                    {`${e.date} · ${texteDelai(e.jours)}`}
                  </span>
                </span>
              </button>
              {verser && (
                <button
                  type="button"
                  class="korvel-bouton-secondaire korvel-bouton-petit korvel-echeance-versement"
                  data-testid="echeance-versement"
                  aria-label={`Enregistrer un versement — ${e.reference}`}
                  onClick={() => verser(e)}
                >
                  Enregistrer un versement
                </button>
              )}
              {rappelPossible(e) && (
                <button
                  type="button"
                  class="korvel-bouton-secondaire korvel-bouton-petit korvel-rappel"
                  data-testid="rappel-whatsapp"
                  aria-label={`Rappel WhatsApp à ${e.tiers || e.reference}`}
                  onClick={() => rappeler(e)}
                >
                  Rappel WhatsApp
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {echeances.length > MONTRES && (
        <p class="korvel-panneau-suite">{`… et ${echeances.length - MONTRES} autre(s) échéance(s).`}</p>
      )}
    </section>
  );
}

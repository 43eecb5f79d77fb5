// The payment dialog: amount, date (today unless changed), channel and whether the household
// budget gets its entry. What is left is shown, so the user types what was paid and nothing else.
// Back closes it through the module screen's own Back (retourModule).
import { useState } from 'preact/hooks';
import {
  canauxVersement,
  dateDuJour,
  formaterMontant,
  resteDu,
  type DefinitionModule,
  type DemandeVersement,
  type Fiche,
  type ResultatVersement,
} from '../../core';
import { referenceFiche } from '../../presentation';
import { ActionsDialogue } from '../../widgets/ActionsDialogue';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { Dialogue } from '../../widgets/Dialogue';
import { ChampMontant, ErreurChamp } from './ChampMontant';
import { SaisieDate } from './SaisieDate';
import './versement.css';

interface Props {
  module: DefinitionModule;
  fiche: Fiche;
  devise: string;
  fermer(): void;
  confirmer(demande: DemandeVersement): Promise<ResultatVersement>;
}

export function DialogueVersement({ module, fiche, devise, fermer, confirmer }: Props) {
  const canaux = canauxVersement();
  const [montant, setMontant] = useState<unknown>('');
  const [date, setDate] = useState(() => dateDuJour());
  const [canal, setCanal] = useState(canaux[0] ?? '');
  const [budget, setBudget] = useState(true);
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const regle = module.versement;

  if (!regle) return null;
  const libelleReste = module.champs.find((c) => c.cle === regle.champReste)?.libelle ?? 'Reste';
  const titre = `Versement — ${referenceFiche(fiche)}`;

  const envoyer = async (e: Event) => {
    e.preventDefault();
    if (occupe) return;
    setOccupe(true);
    try {
      const r = await confirmer({
        table: module.table,
        fiche_id: fiche.id,
        montant,
        date,
        canal,
        inscrireBudget: budget,
      });
      if (!r.ok) setErreur(r.message);
    } catch (err) {
      setErreur(err instanceof Error ? err.message : String(err));
    } finally {
      setOccupe(false);
    }
  };

  return (
    <Dialogue
      testid="dialogue-versement"
      nom={titre}
      fermer={fermer}
      classe="korvel-dialogue korvel-dialogue-versement"
      focus={(b) => b.querySelector<HTMLElement>('#versement-montant')}
    >
      <h2>{titre}</h2>
      <p class="korvel-versement-reste" data-testid="versement-reste">
        {`${libelleReste} : ${formaterMontant(resteDu(module, regle, fiche), devise)}`}
      </p>
      <form class="korvel-versement-champs" onSubmit={(e) => void envoyer(e)} noValidate>
        <ChampMontant
          id="versement-montant"
          idErreur="versement-erreur"
          classe="korvel-versement-champ"
          libelle={`Montant (${devise})`}
          valeur={montant}
          erreur={erreur}
          changer={(v) => {
            setMontant(v);
            setErreur('');
          }}
        />
        <div class="korvel-versement-champ">
          <label for="versement-date">Date</label>
          <SaisieDate
            cle="versement_date"
            idSaisie="versement-date"
            libelle="Date"
            valeur={date}
            obligatoire
            changer={(v) => {
              setDate(v);
              setErreur('');
            }}
          />
        </div>
        <label class="korvel-versement-champ" for="versement-canal">
          <span>Canal</span>
          <select
            id="versement-canal"
            data-testid="versement-canal"
            value={canal}
            onChange={(e) => setCanal((e.currentTarget as HTMLSelectElement).value)}
          >
            {canaux.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        <label class="korvel-versement-case" for="versement-budget">
          <input
            id="versement-budget"
            data-testid="versement-budget"
            type="checkbox"
            checked={budget}
            onChange={(e) => setBudget((e.currentTarget as HTMLInputElement).checked)}
          />
          <span>Inscrire aussi au budget du foyer</span>
        </label>
        <ErreurChamp id="versement-erreur" erreur={erreur} />
        <ActionsDialogue fermer={fermer}>
          <BoutonOccupe classe="korvel-bouton-principal" testid="btn-confirmer-versement" occupe={occupe}>
            Enregistrer le versement
          </BoutonOccupe>
        </ActionsDialogue>
      </form>
    </Dialogue>
  );
}

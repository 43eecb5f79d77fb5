// "Coller des SMS Mobile Money": the pasted messages read on the device, what they give shown
// before anything is written, and the messages that were not read listed apart, whole.
import { useRef, useState } from 'preact/hooks';
import { analyserSms, formaterMontant, motifSms, type OperationSms } from '../../core';
import { ActionsDialogue } from '../../widgets/ActionsDialogue';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { Dialogue } from '../../widgets/Dialogue';
import { SensMontant } from './SensMontant';
import './sms.css';

interface Lecture {
  operations: OperationSms[];
  nonReconnus: string[];
}

export interface PropsDialogueSms {
  devise: string;
  fermer(): void;
  /** Writes the operations; `refuser` tells why nothing was written, and the dialog then stays open. */
  ajouter(lecture: Lecture, refuser: (message: string) => void): Promise<void>;
}

const TITRE = 'Coller des SMS Mobile Money';

export function DialogueSms({ devise, fermer, ajouter }: PropsDialogueSms) {
  const [texte, setTexte] = useState('');
  const [lecture, setLecture] = useState<Lecture | null>(null);
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);

  const analyser = () => {
    const r = analyserSms(texte);
    if (!r.ok) {
      setLecture(null);
      setErreur(r.message);
    } else if (r.operations.length === 0 && r.nonReconnus.length === 0) {
      setLecture(null);
      setErreur('Collez au moins un message.');
    } else {
      setLecture({ operations: r.operations, nonReconnus: r.nonReconnus });
      setErreur('');
    }
  };

  // A second press before the button shows as busy would read the store before the first batch is
  // written and add the same messages twice.
  const enCours = useRef(false);

  const importer = async () => {
    if (!lecture || enCours.current) return;
    enCours.current = true;
    setOccupe(true);
    let refus = '';
    try {
      await ajouter(lecture, (m) => (refus = m));
    } finally {
      enCours.current = false;
      setOccupe(false);
    }
    if (refus) setErreur(refus);
    else fermer();
  };

  return (
    <Dialogue
      testid="dialogue-sms"
      nom={TITRE}
      fermer={fermer}
      classe="korvel-dialogue korvel-dialogue-sms"
      focus={(b) => b.querySelector('textarea')}
    >
      <h2>{TITRE}</h2>
      <p id="aide-sms">
        Collez un ou plusieurs messages de votre opérateur, séparés par une ligne vide. Ils sont lus sur cet appareil :
        rien n'est envoyé.
      </p>
      <label class="korvel-etiquette-sms" for="sms-texte">
        Messages
      </label>
      <textarea
        id="sms-texte"
        data-testid="sms-texte"
        aria-describedby="aide-sms"
        rows={7}
        value={texte}
        onInput={(e) => {
          setTexte(e.currentTarget.value);
          // The preview speaks for the text it was made from only.
          setLecture(null);
          setErreur('');
        }}
      />
      {erreur && (
        <p class="korvel-erreur-dialogue" role="alert" data-testid="erreur-sms">
          {erreur}
        </p>
      )}
      {lecture && <ApercuSms lecture={lecture} devise={devise} />}
      <ActionsDialogue fermer={fermer}>
        <button
          type="button"
          class="korvel-bouton-secondaire"
          data-testid="btn-analyser-sms"
          disabled={occupe}
          onClick={analyser}
        >
          Analyser
        </button>
        <BoutonOccupe
          classe="korvel-bouton-principal"
          testid="btn-importer-sms"
          occupe={occupe}
          inactif={!lecture || lecture.operations.length === 0}
          onClick={() => void importer()}
        >
          Ajouter au budget
        </BoutonOccupe>
      </ActionsDialogue>
    </Dialogue>
  );
}

function ApercuSms({ lecture, devise }: { lecture: Lecture; devise: string }) {
  const { operations, nonReconnus } = lecture;
  return (
    <section class="korvel-apercu-sms" data-testid="apercu-sms" aria-label="Aperçu des messages">
      <p role="status" class="korvel-bilan-sms">
        {operations.length} opération(s) reconnue(s), {nonReconnus.length} message(s) non reconnu(s).
      </p>
      {operations.length > 0 && (
        <ul class="korvel-operations-sms">
          {operations.map((op, i) => (
            <li key={i} data-testid="operation-sms">
              <strong class="korvel-motif-sms">{motifSms(op)}</strong>
              <dl>
                <div>
                  <dt>Date</dt>
                  <dd>{op.heure ? `${op.date} ${op.heure}` : op.date}</dd>
                </div>
                <div>
                  <dt>Sens</dt>
                  <dd class={op.sens === 'Entrée' ? 'korvel-montant-entree' : 'korvel-montant-sortie'}>
                    <SensMontant entree={op.sens === 'Entrée'} decoratif />
                    {op.sens}
                  </dd>
                </div>
                <div>
                  <dt>Montant</dt>
                  <dd>{formaterMontant(op.montant, devise)}</dd>
                </div>
                <div>
                  <dt>Frais</dt>
                  <dd>{formaterMontant(op.frais, devise)}</dd>
                </div>
                <div>
                  <dt>Tiers</dt>
                  <dd>{op.tiers || '—'}</dd>
                </div>
                <div>
                  <dt>Canal</dt>
                  <dd>{op.canal}</dd>
                </div>
                <div>
                  <dt>ID transaction</dt>
                  <dd class="korvel-id-sms">{op.transaction}</dd>
                </div>
              </dl>
            </li>
          ))}
        </ul>
      )}
      {nonReconnus.length > 0 && (
        <>
          <h3>Messages non reconnus ({nonReconnus.length})</h3>
          <ul class="korvel-non-reconnus-sms" data-testid="non-reconnus-sms">
            {nonReconnus.map((m, i) => (
              <li key={i}>{m}</li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

// The module screen's own dialogs: deletion confirmation and the record form's leave dialog.
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useFocusOuverture } from '../../presentation/ouverture';
import { IconePoubelle } from './Icones';

interface PropsDialogue {
  testid: string;
  nom: string;
  titre: string;
  children: ComponentChildren;
  actions: ComponentChildren;
}

function Dialogue({ testid, nom, titre, children, actions }: PropsDialogue) {
  const boite = useRef<HTMLDivElement>(null);
  // Focus moves into the dialog so keyboard users act on it, not on the page behind.
  useFocusOuverture(() => boite.current?.querySelector<HTMLButtonElement>('button'));
  return (
    <div class="korvel-voile-dialogue non-imprimable">
      <div ref={boite} class="korvel-dialogue" role="dialog" aria-modal="true" aria-label={nom} data-testid={testid}>
        <h2>{titre}</h2>
        {children}
        <div class="korvel-dialogue-actions">{actions}</div>
      </div>
    </div>
  );
}

export function DialogueConfirmation(props: { libelle: string; annuler(): void; confirmer(): void; occupe: boolean }) {
  return (
    <Dialogue
      testid="dialogue-suppression"
      nom="Confirmer la suppression"
      titre="Confirmer la suppression"
      actions={
        <>
          <button type="button" class="korvel-bouton-secondaire" onClick={props.annuler}>
            Annuler
          </button>
          <button
            type="button"
            class="korvel-bouton-danger"
            data-testid="confirmer-suppression"
            disabled={props.occupe}
            onClick={props.confirmer}
          >
            <IconePoubelle />
            Confirmer la suppression
          </button>
        </>
      }
    >
      <p>
        Voulez-vous supprimer définitivement <strong>{props.libelle}</strong> ? Cette opération est enregistrée dans le
        journal d'audit SHA-256.
      </p>
    </Dialogue>
  );
}

export function DialogueQuitterSaisie(props: { continuer(): void; abandonner(): void; enregistrer(): void }) {
  return (
    <Dialogue
      testid="modal-protection-saisie"
      nom="Modifications non enregistrées"
      titre="Modifications non enregistrées"
      actions={
        <>
          <button
            type="button"
            class="korvel-bouton-secondaire"
            data-testid="btn-continuer-saisie"
            onClick={props.continuer}
          >
            Continuer la saisie
          </button>
          <button
            type="button"
            class="korvel-bouton-danger"
            data-testid="btn-abandonner-saisie"
            onClick={props.abandonner}
          >
            Abandonner
          </button>
          <button
            type="button"
            class="korvel-bouton-principal"
            data-testid="btn-enregistrer-quitter"
            onClick={props.enregistrer}
          >
            Enregistrer
          </button>
        </>
      }
    >
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
        modifications ?
      </p>
    </Dialogue>
  );
}

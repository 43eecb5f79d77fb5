// The module screen's own dialogs: deletion confirmation and the record form's leave dialog.
import type { ComponentChildren } from 'preact';
import { Dialogue } from '../../widgets/Dialogue';
import { IconePoubelle } from './Icones';

interface PropsDialogueModule {
  testid: string;
  titre: string;
  /** Escape: the choice that leaves things as they were. */
  fermer(): void;
  children: ComponentChildren;
  actions: ComponentChildren;
}

// Named by its title; the focus goes to the first button, the one that changes nothing.
function DialogueModule({ testid, titre, fermer, children, actions }: PropsDialogueModule) {
  return (
    <Dialogue testid={testid} nom={titre} fermer={fermer}>
      <h2>{titre}</h2>
      {children}
      <div class="korvel-dialogue-actions">{actions}</div>
    </Dialogue>
  );
}

export function DialogueConfirmation(props: { libelle: string; annuler(): void; confirmer(): void; occupe: boolean }) {
  return (
    <DialogueModule
      testid="dialogue-suppression"
      titre="Confirmer la suppression"
      fermer={props.annuler}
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
    </DialogueModule>
  );
}

export function DialogueQuitterSaisie(props: { continuer(): void; abandonner(): void; enregistrer(): void }) {
  return (
    <DialogueModule
      testid="modal-protection-saisie"
      titre="Modifications non enregistrées"
      fermer={props.continuer}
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
    </DialogueModule>
  );
}

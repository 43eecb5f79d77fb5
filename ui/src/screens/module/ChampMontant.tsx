// An amount typed in a dialog: its label and digits box, tied to the dialog's error message
// (`idErreur`) while there is one.
import { ChampNombre } from './FormulaireFiche';
import './champMontant.css';

export function ChampMontant(props: {
  id: string;
  idErreur: string;
  classe: string;
  libelle: string;
  valeur: unknown;
  erreur: string;
  changer(v: unknown): void;
}) {
  return (
    <label class={props.classe} for={props.id}>
      <span>{props.libelle}</span>
      <ChampNombre
        commun={{
          id: props.id,
          'data-testid': props.id,
          'aria-invalid': props.erreur !== '' || undefined,
          'aria-describedby': props.erreur ? props.idErreur : undefined,
        }}
        placeholder="0"
        valeur={props.valeur}
        changer={props.changer}
      />
    </label>
  );
}

/** The dialog's error, announced as it shows; nothing while there is none. */
export function ErreurChamp({ id, erreur }: { id: string; erreur: string }) {
  if (!erreur) return null;
  return (
    <p class="korvel-champ-erreur" id={id} data-testid={id} role="alert">
      {erreur}
    </p>
  );
}

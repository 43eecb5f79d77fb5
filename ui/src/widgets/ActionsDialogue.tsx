// A dialog's row of buttons: "Annuler" closes it, the dialog's own buttons follow; `avant` holds
// one that stands before "Annuler".
import type { ComponentChildren } from 'preact';

export function ActionsDialogue({
  fermer,
  avant,
  children,
}: {
  fermer(): void;
  avant?: ComponentChildren;
  children: ComponentChildren;
}) {
  return (
    <div class="korvel-dialogue-actions">
      {avant}
      <button type="button" class="korvel-bouton-secondaire" onClick={fermer}>
        Annuler
      </button>
      {children}
    </div>
  );
}

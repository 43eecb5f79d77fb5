// A button whose work takes a while: greyed and announced busy while it runs, so a second press
// cannot start it again and a screen reader says why nothing answers yet.
import type { ComponentChildren } from 'preact';

export interface PropsBoutonOccupe {
  testid: string;
  classe: string;
  occupe: boolean;
  /** The text while busy; the button keeps its own text if absent. */
  texteOccupe?: string;
  /** Off for another reason than being busy (nothing to act on yet). */
  inactif?: boolean;
  /** Left out: a submit button of its form. */
  onClick?(): void;
  children: ComponentChildren;
}

export function BoutonOccupe({ testid, classe, occupe, texteOccupe, inactif, onClick, children }: PropsBoutonOccupe) {
  return (
    <button
      type={onClick ? 'button' : 'submit'}
      class={classe}
      data-testid={testid}
      disabled={occupe || inactif}
      aria-busy={occupe}
      onClick={onClick}
    >
      {occupe && texteOccupe ? texteOccupe : children}
    </button>
  );
}

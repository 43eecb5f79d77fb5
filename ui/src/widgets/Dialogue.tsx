// The one dialog shell: the veil, the box with its role and name, the focus moved in and the
// Escape key, all live from the frame the dialog first shows in (see ouverture.ts).
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { useFocusOuverture, useTouches } from './ouverture';

/** What lies behind the box: its class, and whether a press on it closes the dialog. */
export interface Voile {
  classe: string;
  fermerAu?: 'clic' | 'appui';
}

export const VOILE_DIALOGUE: Voile = { classe: 'korvel-voile-dialogue non-imprimable' };

export interface PropsDialogue {
  testid: string;
  /** The accessible name. */
  nom: string;
  /** Escape, while this is the top dialog, wherever the focus is. */
  fermer?(): void;
  /** The box's classes. */
  classe?: string;
  /** `null`: a popover over the page, not modal, with no veil. */
  voile?: Voile | null;
  /** What takes the focus as the dialog shows (the first button unless told); `false`: it stays where it is. */
  focus?: ((boite: HTMLDivElement) => HTMLElement | null | undefined) | false;
  /** The focus moves again when this changes (a new item in the same dialog). */
  cleFocus?: unknown;
  decritPar?: string;
  donnees?: Record<`data-${string}`, string>;
  children: ComponentChildren;
}

// Open dialogs, the latest last: only the top one acts on a key, so Escape closes one at a time.
const pile: object[] = [];

export function Dialogue({
  testid,
  nom,
  fermer,
  classe = 'korvel-dialogue',
  voile = VOILE_DIALOGUE,
  focus,
  cleFocus,
  decritPar,
  donnees,
  children,
}: PropsDialogue) {
  const boite = useRef<HTMLDivElement>(null);
  const jeton = useRef<object>({});
  useLayoutEffect(() => {
    const j = jeton.current;
    pile.push(j);
    return () => {
      const i = pile.lastIndexOf(j);
      if (i >= 0) pile.splice(i, 1);
    };
  }, []);
  // Taken at the window in the capture phase: the focus may be anywhere (a press on the veil
  // leaves it on the page), and the screens' own Escape handlers behind must not act too.
  useTouches(
    true,
    (e) => {
      if (e.key !== 'Escape' || pile[pile.length - 1] !== jeton.current) return;
      e.stopPropagation();
      e.preventDefault();
      fermer?.();
    },
    true,
  );
  useFocusOuverture(() => {
    const b = boite.current;
    if (!b || focus === false) return null;
    return focus ? focus(b) : b.querySelector<HTMLElement>('button');
  }, cleFocus);

  const corps = (
    <div
      ref={boite}
      class={classe}
      role="dialog"
      aria-modal={voile ? 'true' : undefined}
      aria-label={nom}
      aria-describedby={decritPar}
      data-testid={testid}
      {...donnees}
    >
      {children}
    </div>
  );
  if (!voile) return corps;
  const surVoile = (e: Event) => {
    if (e.target === e.currentTarget) fermer?.();
  };
  return (
    <div
      class={voile.classe}
      onClick={voile.fermerAu === 'clic' ? surVoile : undefined}
      onPointerDown={voile.fermerAu === 'appui' ? surVoile : undefined}
    >
      {corps}
    </div>
  );
}

// The list tools of a module screen: a row on wide screens, a menu behind "Outils ▾" on phones.
// Each tool calls `fermer` when used, so the phone menu closes.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

interface Props {
  telephone: boolean;
  children(fermer: () => void): ComponentChildren;
}

export function BarreOutils({ telephone, children }: Props) {
  const [ouvert, setOuvert] = useState(false);
  const fermer = () => setOuvert(false);
  if (!telephone) {
    return (
      <div class="korvel-outils-liste non-imprimable" data-testid="outils-liste">
        {children(fermer)}
      </div>
    );
  }
  return (
    <div class="korvel-outils-mobile non-imprimable">
      <button
        type="button"
        class={ouvert ? 'korvel-bouton-principal' : 'korvel-bouton-secondaire'}
        data-testid="btn-outils-mobile"
        aria-expanded={ouvert}
        onClick={() => setOuvert((o) => !o)}
      >
        {ouvert ? 'Outils ▴' : 'Outils ▾'}
      </button>
      {/* Kept in the page while closed: a running import keeps its progress line and file chooser. */}
      <div class={`korvel-outils-liste${ouvert ? '' : ' korvel-outils-fermes'}`} data-testid="outils-liste">
        {children(fermer)}
      </div>
    </div>
  );
}

// The list tools row: always shown on wider screens, behind "Outils ▾" on phones. Using any tool
// closes the menu.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

interface Props {
  telephone: boolean;
  /** The list is not fully read yet: exports and imports over it wait. */
  attente?: boolean;
  children: ComponentChildren;
}

export function OutilsModule({ telephone, attente = false, children: outils }: Props) {
  const [ouvert, setOuvert] = useState(false);
  // A fieldset without a box of its own turns every tool off at once.
  const children = (
    <fieldset class="korvel-outils-groupe" disabled={attente}>
      {outils}
    </fieldset>
  );
  if (!telephone) {
    return (
      <div class="korvel-outils-module korvel-outils-documents non-imprimable" data-testid="outils-module">
        {children}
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
        onClick={() => setOuvert(!ouvert)}
      >
        {ouvert ? 'Outils ▴' : 'Outils ▾'}
      </button>
      {/* Kept mounted while closed: a CSV import started from the menu keeps its chooser and progress. */}
      <div
        class={`korvel-outils-module korvel-outils-documents${ouvert ? '' : ' korvel-outils-fermes'}`}
        data-testid="outils-module"
        onClick={(e) => (e.target as HTMLElement).closest('button') && setOuvert(false)}
      >
        {children}
      </div>
    </div>
  );
}

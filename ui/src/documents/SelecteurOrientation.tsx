import { motOrientation, orientationRecommandee, type Orientation, type TypeDocument } from './orientation';
import './documents.css';

export interface ProprietesSelecteurOrientation {
  valeur: Orientation;
  onChoix: (orientation: Orientation) => void;
  /** Kind whose recommendation the full form names. */
  type: TypeDocument;
  /** Element-id prefix: "<prefix>-selecteur", "<prefix>-portrait", "<prefix>-landscape". */
  prefixe?: string;
  compact?: boolean;
}

const ORIENTATIONS: readonly Orientation[] = ['portrait', 'landscape'];

/** Two buttons acting as a radio group; arrow keys move the choice as in a native radio group. */
export function SelecteurOrientation({
  valeur,
  onChoix,
  type,
  prefixe = 'orientation',
  compact = false,
}: ProprietesSelecteurOrientation) {
  const auClavier = (e: KeyboardEvent) => {
    if (!['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key)) return;
    e.preventDefault();
    const suivante: Orientation = valeur === 'portrait' ? 'landscape' : 'portrait';
    onChoix(suivante);
    const groupe = e.currentTarget as HTMLElement;
    groupe.querySelector<HTMLButtonElement>(`[data-testid="${prefixe}-${suivante}"]`)?.focus();
  };
  return (
    <div
      class={`korvel-orientation${compact ? ' korvel-orientation-compacte' : ''}`}
      role="radiogroup"
      aria-label="Orientation du document A4 (impression et PDF)"
      data-testid={`${prefixe}-selecteur`}
      onKeyDown={auClavier}
    >
      <span class="korvel-orientation-legende" aria-hidden="true">
        Orientation :
      </span>
      {ORIENTATIONS.map((o) => (
        <button
          key={o}
          type="button"
          role="radio"
          aria-checked={valeur === o}
          tabIndex={valeur === o ? 0 : -1}
          class={`korvel-orientation-choix${valeur === o ? ' actif' : ''}`}
          data-testid={`${prefixe}-${o}`}
          onClick={() => onChoix(o)}
        >
          {motOrientation(o)}
        </button>
      ))}
      {!compact && (
        <span class="korvel-orientation-recommandee">
          (Recommandé : {motOrientation(orientationRecommandee(type))})
        </span>
      )}
    </div>
  );
}

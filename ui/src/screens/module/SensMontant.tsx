// The direction of an amount as an arrow: named for screen readers, or left to the text beside it.
import './sensMontant.css';

export function SensMontant({ entree, decoratif = false }: { entree: boolean; decoratif?: boolean }) {
  const classe = `korvel-sens ${entree ? 'korvel-sens-entree' : 'korvel-sens-sortie'}`;
  // The arrow is drawn by the style sheet, so the cell's own text stays the amount alone.
  return decoratif ? (
    <span class={classe} aria-hidden="true" />
  ) : (
    <span class={classe} role="img" aria-label={entree ? 'Entrée' : 'Sortie'} />
  );
}

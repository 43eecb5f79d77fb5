import { classeStatut } from '../../core';

/** A status value as a coloured badge; values matching no colour keep the blue base. */
export function BadgeStatut({ valeur, petit = false }: { valeur: string; petit?: boolean }) {
  if (valeur === '') return null;
  const classe = classeStatut(valeur);
  return (
    <span class={`korvel-statut${classe ? ` korvel-statut-${classe}` : ''}${petit ? ' petit' : ''}`}>{valeur}</span>
  );
}

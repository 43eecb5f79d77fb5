// The package buttons in the team screen's place for them, fed from the frame.

import type { PropsEmplacement } from '../access/equipe/emplacements';
import { BlocPaquetSync } from '../exchange/BlocPaquetSync';
import { useCadre } from './contexte';

export function PaquetsEquipe({ signaler }: PropsEmplacement) {
  const { magasin, compte, identifiantAppareil, rafraichirCompteurs } = useCadre();
  return (
    <BlocPaquetSync
      magasin={magasin}
      utilisateur={compte.identifiant}
      appareil={identifiantAppareil}
      rafraichirCompteurs={rafraichirCompteurs}
      signaler={signaler}
    />
  );
}

// The team screen as the frame holds it: its inputs come from the frame's context.

import { EcranEquipe } from '../access/equipe/EcranEquipe';
import { NOM_PRODUIT } from '../documents/partage/editeur';
import { ouvrirWhatsApp } from '../documents/partage/ouvrirWhatsApp';
import { useCadre } from './contexte';

export function EcranEquipeCadre() {
  const { magasin, compte, droits, structure, rechargerComptes } = useCadre();
  return (
    <EcranEquipe
      magasin={magasin}
      compte={compte}
      droits={droits}
      structure={structure}
      rechargerComptes={rechargerComptes}
      produit={NOM_PRODUIT}
      ouvrirWhatsApp={(message, destinataire) => ouvrirWhatsApp(message, destinataire, structure.paysCode)}
    />
  );
}

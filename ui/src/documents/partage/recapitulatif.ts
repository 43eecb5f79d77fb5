// The record summary a record sheet hands to WhatsApp: organisation and record kind in bold,
// then one line per filled field.
import { estChampMontant, formaterMontant, texteValeur, type DefinitionModule, type Valeurs } from '../../core';
import type { Structure } from '../../access/structure';
import { ouvrirWhatsApp } from './ouvrirWhatsApp';

export const MESSAGE_RECAPITULATIF_OUVERT = 'WhatsApp ouvert avec le récapitulatif de la fiche.';

export function texteRecapitulatif(
  module: DefinitionModule,
  fiche: Valeurs,
  structure: Pick<Structure, 'nomOrganisme' | 'devise'>,
): string {
  const lignes = [`*${structure.nomOrganisme} — ${module.objetCentral}*`];
  for (const champ of module.champs) {
    const valeur = fiche[champ.cle];
    const texte = texteValeur(valeur);
    if (texte.trim() === '') continue;
    const affiche = estChampMontant(champ.cle, champ.type) ? formaterMontant(valeur, structure.devise) : texte;
    lignes.push(`- ${champ.libelle} : ${affiche}`);
  }
  return lignes.join('\n');
}

/** Addressed to the publisher's number, as the sheet has no recipient of its own. */
export async function partagerRecapitulatif(
  module: DefinitionModule,
  fiche: Valeurs,
  structure: Pick<Structure, 'nomOrganisme' | 'devise'>,
): Promise<{ ok: true; url: string; message: string }> {
  const r = await ouvrirWhatsApp(texteRecapitulatif(module, fiche, structure));
  return { ...r, message: MESSAGE_RECAPITULATIF_OUVERT };
}

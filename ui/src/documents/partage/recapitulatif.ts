// The record summary a record sheet hands to WhatsApp: organisation and record kind in bold,
// then one line per filled field.
import { estChampMontant, formaterMontant, texteValeur, type DefinitionModule, type Valeurs } from '../../core';
import type { Structure } from '../../access/structure';
import { ouvrirWhatsApp } from './ouvrirWhatsApp';

const CHAMP_TELEPHONE = 'telephone';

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

/**
 * Addressed to the record's own phone number when its module keeps one (the other party of a debt
 * or claim); otherwise WhatsApp lets the user pick the contact.
 */
export async function partagerRecapitulatif(
  module: DefinitionModule,
  fiche: Valeurs,
  structure: Pick<Structure, 'nomOrganisme' | 'devise' | 'paysCode'>,
): Promise<{ ok: true; url: string; message: string }> {
  const telephone = module.champs.some((c) => c.cle === CHAMP_TELEPHONE) ? fiche[CHAMP_TELEPHONE] : undefined;
  const r = await ouvrirWhatsApp(
    texteRecapitulatif(module, fiche, structure),
    typeof telephone === 'string' ? telephone : undefined,
    structure.paysCode,
  );
  return { ...r, message: MESSAGE_RECAPITULATIF_OUVERT };
}

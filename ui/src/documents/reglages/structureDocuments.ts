// Texts and rules of the document identity cards. Storing, journalling and spreading the record
// is the structure replacement service's (access/enregistrementStructure).
import { mentionsDuPays, paysParCode, type Structure } from '../../access/structure';

export { MESSAGE_STRUCTURE_ENREGISTREE } from '../../access/enregistrementStructure';
export const MESSAGE_VISUEL_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
export const MESSAGE_RETOUR_MANUSCRIT =
  'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.';

/** Choosing a country sets its currency and rewrites the header mentions (typed mentions are lost). */
export function avecPays(structure: Structure, code: string): Structure {
  const pays = paysParCode(code);
  return { ...structure, paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionsDuPays(pays) };
}

// Saving the organisation record that every document, print-out and shared message carries.
import { mentionsDuPays, paysParCode, type Structure } from '../../access/structure';
import { ACTIONS_JOURNAL, journaliser, TABLE_JOURNAL, TABLE_PARAMETRES, type Magasin } from '../../core';

export const CLE_STRUCTURE = 'structure';
export const MESSAGE_STRUCTURE_ENREGISTREE = 'Identité et préférences documentaires enregistrées.';
export const MESSAGE_VISUEL_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
export const MESSAGE_RETOUR_MANUSCRIT =
  'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.';

/** The settings row and its journal entry are written together or not at all. */
export async function ecrireStructure(magasin: Magasin, structure: Structure, utilisateur: string): Promise<void> {
  await magasin.transaction([TABLE_PARAMETRES, TABLE_JOURNAL], async (p) => {
    await p.mettre(TABLE_PARAMETRES, { cle: CLE_STRUCTURE, valeur: structure });
    await journaliser(p, {
      utilisateur,
      action: ACTIONS_JOURNAL.majParametres,
      cible: 'structure',
      details: structure.nomOrganisme,
    });
  });
}

type Abonne = (structure: Structure) => void | Promise<void>;
const abonnes = new Set<Abonne>();

/**
 * Called after each saved organisation record: the local-network host pushes a fresh snapshot
 * from here while its server runs, so joined devices see the new identity. Returns the
 * unsubscription.
 */
export function surStructureEnregistree(abonne: Abonne): () => void {
  abonnes.add(abonne);
  return () => abonnes.delete(abonne);
}

/** A listener's failure must not turn a stored record into a reported failure. */
export async function annoncerStructure(structure: Structure): Promise<void> {
  await Promise.all(
    [...abonnes].map((a) =>
      Promise.resolve()
        .then(() => a(structure))
        .catch(() => undefined),
    ),
  );
}

/** Choosing a country sets its currency and rewrites the header mentions (typed mentions are lost). */
export function avecPays(structure: Structure, code: string): Structure {
  const pays = paysParCode(code);
  return { ...structure, paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionsDuPays(pays) };
}

// "Ajouter au budget" of the Mobile Money dialog: the operations read from the pasted messages
// become new records in one batch, except those whose transaction id the module already holds.

import { messageAjoutSms, preparerAjoutSms, type OperationSms } from '../../../core';
import { MESSAGES_ROLE } from '../../../presentation';
import { texteErreur, type ContexteAction } from './contexte';
import { avecDroit, puisCompteurs } from './etapes';

export interface DemandeAjoutSms {
  operations: readonly OperationSms[];
  /** Messages of the same paste that were not read, counted in the closing message. */
  nonReconnus: number;
  /** Where a failure is told; the batch is then written not at all. */
  refuser(message: string): void;
}

async function ajouter(ctx: ContexteAction, d: DemandeAjoutSms): Promise<boolean> {
  let ajout;
  let gardees = 0;
  try {
    // Read afresh: the list may still be loading, or hold only part of the table.
    const stockees = await ctx.source.lire();
    ajout = preparerAjoutSms(ctx.module, d.operations, stockees, new Date());
    if (ajout.lot.length > 0) gardees = await ctx.source.importer(ajout.lot);
  } catch (e) {
    d.refuser(`Ajout non appliqué : ${texteErreur(e)}`);
    return false;
  }
  // A source that does not bring its writes back to the list is read again.
  if (gardees > 0 && !ctx.source.enPlace) {
    const fiches = await ctx.relire().catch(() => null);
    if (fiches) ctx.envoyer({ type: 'fiches-lues', fiches });
  }
  // Only a joined device's host refuses lines one by one.
  const refusees = ajout.lot.length - gardees;
  ctx.envoyer({
    type: 'message',
    texte:
      messageAjoutSms(ajout.ajoutees, ajout.presentes, d.nonReconnus + ajout.refusees) +
      (refusees > 0 ? ` ${refusees} ligne(s) refusée(s) par l'appareil maître.` : ''),
  });
  return gardees > 0;
}

/** True once the batch is written; a refused role is told in the message box and nothing is read. */
export const ajouterSms = avecDroit(
  'peutEcrire',
  MESSAGES_ROLE.creation,
  Promise.resolve(false),
  puisCompteurs(ajouter),
);

// Deleting records: asked from the selection bar, the record sheet or the action sheet, confirmed
// in a dialog, then removed in one batch with one journal entry.

import { supprimerFiches } from '../../../core';
import { MESSAGES_ROLE, texteSuppression } from '../../../presentation';
import { texteErreur, type ContexteAction } from './contexte';
import { supprimerSurHote } from './enregistrerHote';

export function demanderSuppression(ctx: ContexteAction, ids: string[], libelle: string): void {
  if (!ctx.droits.peutSupprimer) {
    ctx.envoyer({ type: 'message', texte: MESSAGES_ROLE.suppression });
    return;
  }
  ctx.envoyer({ type: 'suppression-demandee', ids, libelle });
}

export async function confirmerSuppression(ctx: ContexteAction): Promise<void> {
  const demande = ctx.etat().suppression;
  if (!demande) return;
  if (!ctx.magasin) {
    if (ctx.hote) return supprimerSurHote(ctx, ctx.hote, demande.ids);
    ctx.envoyer({ type: 'suppression-annulee' });
    return;
  }
  ctx.envoyer({ type: 'suppression-lancee' });
  try {
    const n = await supprimerFiches(ctx.magasin, ctx.module.table, demande.ids, ctx.utilisateur);
    const fiches = await ctx.relire().catch(() => null);
    const avant = ctx.etat().vue;
    ctx.envoyer({ type: 'supprime', ids: demande.ids, fiches, message: texteSuppression(n) });
    if (avant !== 'liste' && ctx.etat().vue === 'liste') ctx.defilement.restaurerPosition();
    await ctx.rafraichirCompteurs();
  } catch (e) {
    ctx.envoyer({ type: 'suppression-echouee', message: texteErreur(e) });
  }
}

// Deleting records: asked from the selection bar, the record sheet or the action sheet, confirmed
// in a dialog, then removed through the record source in one batch.

import { MESSAGES_ROLE, texteSuppression } from '../../../presentation';
import type { ContexteAction } from './contexte';
import { avecDroit, puisCompteurs } from './etapes';

export const demanderSuppression = avecDroit(
  'peutSupprimer',
  MESSAGES_ROLE.suppression,
  undefined,
  (ctx, ids: string[], libelle: string): void => ctx.envoyer({ type: 'suppression-demandee', ids, libelle }),
);

async function supprimerDemandees(ctx: ContexteAction): Promise<boolean> {
  const demande = ctx.etat().suppression;
  if (!demande) return false;
  ctx.envoyer({ type: 'suppression-lancee' });
  const r = await ctx.source.supprimer(demande.ids);
  if (!r.ok) {
    ctx.envoyer({ type: 'suppression-echouee', message: r.message });
    return false;
  }
  const fiches = await ctx.relire().catch(() => null);
  const avant = ctx.etat().vue;
  const message = [texteSuppression(r.nombre), ...r.remarques].join(' ');
  ctx.envoyer({ type: 'supprime', ids: [...r.ids], fiches, message });
  if (avant !== 'liste' && ctx.etat().vue === 'liste') ctx.defilement.restaurerPosition();
  return true;
}

/** True once records were removed. */
export const confirmerSuppression = puisCompteurs(supprimerDemandees);

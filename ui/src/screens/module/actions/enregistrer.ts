// "Enregistrer" on the record form: checks the role and every value, saves through the store
// (version, operation id and journal entry), then shows the list holding the saved record.

import { calculerChamps, enregistrerFiche, validerFiche, type Fiche, type Valeurs } from '../../../core';
import { MESSAGES_ROLE, MESSAGE_CREE, MESSAGE_MODIFIE } from '../../../presentation';
import { effacerBrouillon } from '../brouillon';
import { texteErreur, type ContexteAction } from './contexte';
import { enregistrerSurHote } from './enregistrerHote';

/** True once the record is stored; otherwise the form stays open with every value. */
export async function enregistrer(ctx: ContexteAction): Promise<boolean> {
  const f = ctx.etat().formulaire;
  if (!f) return false;
  if (!ctx.droits.peutEcrire) {
    ctx.envoyer({ type: 'message', texte: MESSAGES_ROLE.enregistrement });
    return false;
  }
  const erreurs = validerFiche(ctx.module, f.valeurs);
  if (Object.keys(erreurs).length > 0) {
    ctx.envoyer({ type: 'valeurs-refusees', erreurs });
    return false;
  }
  if (!ctx.magasin) {
    if (ctx.hote) return enregistrerSurHote(ctx, ctx.hote, f);
    ctx.envoyer({ type: 'enregistrement-refuse', message: 'Enregistrement non appliqué.' });
    return false;
  }
  const aEnregistrer: Valeurs = { ...calculerChamps(ctx.module, f.valeurs), est_exemple: false };
  if (f.editionId !== null) aEnregistrer.id = f.editionId;
  else delete aEnregistrer.id;
  let enregistree: Fiche;
  try {
    enregistree = await enregistrerFiche(
      ctx.magasin,
      ctx.module.table,
      aEnregistrer,
      ctx.utilisateur,
      ctx.modeFormation,
    );
  } catch (e) {
    ctx.envoyer({ type: 'enregistrement-refuse', message: `Enregistrement non appliqué : ${texteErreur(e)}` });
    return false;
  }
  if (f.editionId === null) effacerBrouillon(ctx.stockage, ctx.brouillon);
  // The list comes back already holding the saved record.
  const fiches = await ctx.relire().catch(() => null);
  ctx.envoyer({
    type: 'enregistre',
    fiche: enregistree,
    fiches,
    message: f.editionId === null ? MESSAGE_CREE : MESSAGE_MODIFIE,
  });
  ctx.defilement.restaurerPosition();
  await ctx.rafraichirCompteurs();
  return true;
}

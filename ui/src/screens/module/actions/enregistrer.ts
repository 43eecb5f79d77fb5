// "Enregistrer" on the record form: checks the role and every value, saves through the record
// source, then shows the list holding the saved record.

import { calculerChamps } from '../../../core';
import { MESSAGES_ROLE, MESSAGE_CREE, MESSAGE_MODIFIE } from '../../../presentation';
import { effacerBrouillon } from '../brouillon';
import type { ContexteAction } from './contexte';
import { avecDroit, avecValidation, puisCompteurs } from './etapes';

async function enregistrerFormulaire(ctx: ContexteAction): Promise<boolean> {
  const f = ctx.etat().formulaire;
  if (!f) return false;
  const demande = {
    valeurs: calculerChamps(ctx.module, f.valeurs),
    editionId: f.editionId,
    versionBase: f.versionBase,
  };
  const r = await ctx.source.enregistrer(demande, (message) => ctx.envoyer({ type: 'enregistrement-refuse', message }));
  if (!r.ok) {
    if (r.message !== undefined) ctx.envoyer({ type: 'enregistrement-refuse', message: r.message });
    return false;
  }
  if (f.editionId === null) effacerBrouillon(ctx.stockage, ctx.brouillon);
  // The list comes back already holding the saved record.
  const fiches = await ctx.relire().catch(() => null);
  ctx.envoyer({
    type: 'enregistre',
    fiche: r.fiche,
    fiches,
    message: r.message ?? (f.editionId === null ? MESSAGE_CREE : MESSAGE_MODIFIE),
  });
  ctx.defilement.restaurerPosition();
  return true;
}

/** True once the record is stored; otherwise the form stays open with every value. */
export const enregistrer = avecDroit(
  'peutEcrire',
  MESSAGES_ROLE.enregistrement,
  Promise.resolve(false),
  avecValidation(puisCompteurs(enregistrerFormulaire)),
);

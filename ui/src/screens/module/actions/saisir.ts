// One typed value: computed fields follow at once, and a new record's draft is kept.

import { calculerChamps } from '../../../core';
import { ecrireBrouillon } from '../brouillon';
import type { ContexteAction } from './contexte';

export function changerValeur(ctx: ContexteAction, cle: string, valeur: unknown): void {
  const f = ctx.etat().formulaire;
  if (!f) return;
  const valeurs = calculerChamps(ctx.module, { ...f.valeurs, [cle]: valeur });
  if (f.editionId === null) ecrireBrouillon(ctx.stockage, ctx.brouillon, valeurs);
  ctx.envoyer({ type: 'valeurs-changees', valeurs });
}

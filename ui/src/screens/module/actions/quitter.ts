// Leaving the form or the sheet for the list. Unsaved input asks first, unless the user already
// chose "Quitter sans enregistrer".

import type { ContexteAction } from './contexte';

export function revenirListe(ctx: ContexteAction): void {
  ctx.envoyer({ type: 'liste' });
  ctx.defilement.restaurerPosition();
}

export function quitterFormulaire(ctx: ContexteAction, force: boolean): void {
  if (ctx.etat().formulaire?.modifie && !force) {
    ctx.envoyer({ type: 'dialogue-quitter', ouvert: true });
    return;
  }
  revenirListe(ctx);
}

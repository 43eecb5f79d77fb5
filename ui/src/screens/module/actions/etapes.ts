// Steps several actions share, added around an action rather than written inside it: the role's
// right, the form's checks, and the home counts after a write.

import type { DroitsRole } from '../../../access/roles';
import { validerFiche } from '../../../core';
import type { ContexteAction } from './contexte';

/** An action of the module screen: its context, then what the press gives it. */
export type Action<A extends unknown[], R> = (ctx: ContexteAction, ...args: A) => R;

/** The action runs only for a role with `droit`; otherwise `message` shows and `refus` is answered. */
export function avecDroit<A extends unknown[], R>(
  droit: keyof DroitsRole,
  message: string,
  refus: R,
  action: Action<A, R>,
): Action<A, R> {
  return (ctx, ...args) => {
    if (!ctx.droits[droit]) {
      ctx.envoyer({ type: 'message', texte: message });
      return refus;
    }
    return action(ctx, ...args);
  };
}

/** The open form's values are checked first: refused ones go back to the form with their messages. */
export function avecValidation<A extends unknown[]>(action: Action<A, Promise<boolean>>): Action<A, Promise<boolean>> {
  return async (ctx, ...args) => {
    const f = ctx.etat().formulaire;
    if (!f) return false;
    const erreurs = validerFiche(ctx.module, f.valeurs);
    if (Object.keys(erreurs).length > 0) {
      ctx.envoyer({ type: 'valeurs-refusees', erreurs });
      return false;
    }
    return action(ctx, ...args);
  };
}

/** Once the action answers that it wrote, the home counts are counted again. */
export function puisCompteurs<A extends unknown[]>(action: Action<A, Promise<boolean>>): Action<A, Promise<boolean>> {
  return async (ctx, ...args) => {
    const ecrit = await action(ctx, ...args);
    if (ecrit) await ctx.rafraichirCompteurs();
    return ecrit;
  };
}

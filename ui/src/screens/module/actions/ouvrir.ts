// Opening a record's sheet, a new record's form or an existing record's form.

import { CLE_RECURRENCE_JOUR, valeursParDefaut, type Fiche, type Valeurs } from '../../../core';
import { MESSAGES_ROLE } from '../../../presentation';
import { lireBrouillon } from '../brouillon';
import type { ContexteAction } from './contexte';
import { avecDroit } from './etapes';

export function ouvrirFiche(ctx: ContexteAction, fiche: Fiche): void {
  ctx.defilement.memoriserPosition();
  ctx.envoyer({ type: 'fiche-ouverte', fiche });
  ctx.defilement.hautDePage();
}

/** A new record starts from the defaults laid over the last unsaved draft. */
export const nouvelleFiche = avecDroit('peutEcrire', MESSAGES_ROLE.creation, undefined, (ctx): void => {
  ctx.defilement.memoriserPosition();
  const valeurs = valeursParDefaut(ctx.module, lireBrouillon(ctx.stockage, ctx.brouillon));
  ctx.envoyer({
    type: 'formulaire-ouvert',
    formulaire: { valeurs, editionId: null, versionBase: 1, erreurs: {}, modifie: false, dialogueQuitter: false },
  });
  ctx.defilement.hautDePage();
});

export const modifierFiche = avecDroit(
  'peutEcrire',
  MESSAGES_ROLE.modification,
  undefined,
  (ctx, fiche: Fiche): void => {
    ctx.defilement.memoriserPosition();
    const valeurs: Valeurs = { id: fiche.id };
    for (const champ of ctx.module.champs) valeurs[champ.cle] = fiche[champ.cle] ?? '';
    // The rule's day is no catalogue field; the form still shows and saves it.
    if (ctx.module.repetitionMensuelle) valeurs[CLE_RECURRENCE_JOUR] = fiche[CLE_RECURRENCE_JOUR] ?? '';
    const version = Number(fiche.version_enregistrement);
    ctx.envoyer({
      type: 'formulaire-ouvert',
      formulaire: {
        valeurs,
        editionId: fiche.id,
        versionBase: Number.isFinite(version) && version >= 1 ? version : 1,
        erreurs: {},
        modifie: false,
        dialogueQuitter: false,
      },
    });
    ctx.defilement.hautDePage();
  },
);

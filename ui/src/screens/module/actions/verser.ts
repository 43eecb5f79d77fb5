// "+ Versement" on a record and "Enregistrer le versement" in its dialog: the payment goes through
// the record source, the sheet shows the record as the payment left it.

import {
  formaterMontant,
  MESSAGE_VERSEMENT_FICHE_ABSENTE,
  resteDu,
  type DemandeVersement,
  type Fiche,
  type ResultatVersement,
} from '../../../core';
import type { ContexteAction } from './contexte';
import { avecDroit } from './etapes';

export const MESSAGE_VERSEMENT_LECTEUR = "Rôle Lecteur : l'enregistrement d'un versement n'est pas autorisé.";

/** What the message line says once the payment is kept: the amount and what is left, no sum to make. */
export function messageVersementEnregistre(ctx: ContexteAction, r: Extract<ResultatVersement, { ok: true }>): string {
  if (r.message) return r.message;
  const regle = ctx.module.versement;
  const montant = formaterMontant(r.versement.montant);
  if (!regle) return `Versement de ${montant} enregistré.`;
  const libelle = ctx.module.champs.find((c) => c.cle === regle.champReste)?.libelle ?? 'Reste';
  const budget = r.entreeBudget ? ' Inscrit au budget du foyer.' : '';
  return `Versement de ${montant} enregistré. ${libelle} : ${formaterMontant(resteDu(ctx.module, regle, r.fiche))}.${budget}`;
}

/** The outcome of a payment sent to the host, told once the owner applied or refused it. */
async function issueVersement(ctx: ContexteAction, r: ResultatVersement): Promise<void> {
  if (!r.ok) {
    ctx.envoyer({ type: 'message', texte: r.message });
    return;
  }
  const etat = ctx.etat();
  if (etat.vue === 'fiche' && etat.ficheOuverte?.id === r.fiche.id)
    ctx.envoyer({ type: 'fiche-ouverte', fiche: r.fiche });
  ctx.envoyer({ type: 'message', texte: messageVersementEnregistre(ctx, r) });
  await ctx.rafraichirCompteurs();
}

/** Opens the payment dialog, for a role that may write and a module that takes payments. */
export const demanderVersement = avecDroit(
  'peutEcrire',
  MESSAGE_VERSEMENT_LECTEUR,
  undefined,
  (ctx, fiche: Fiche): void => {
    if (!ctx.module.versement || !ctx.source.versements) return;
    ctx.envoyer({ type: 'versement', fiche });
  },
);

export function fermerVersement(ctx: ContexteAction): void {
  ctx.envoyer({ type: 'versement', fiche: null });
}

/** The refusal comes back to the dialog, which stays open with what was typed. */
export const confirmerVersement = avecDroit(
  'peutEcrire',
  MESSAGE_VERSEMENT_LECTEUR,
  Promise.resolve<ResultatVersement>({ ok: false, message: MESSAGE_VERSEMENT_LECTEUR }),
  async (ctx, demande: DemandeVersement): Promise<ResultatVersement> => {
    const source = ctx.source.versements;
    if (!source) return { ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE };
    const r = await source.verser(demande);
    if (!r.ok) return r;
    const etat = ctx.etat();
    ctx.envoyer({ type: 'versement', fiche: null });
    if (etat.vue === 'fiche' && etat.ficheOuverte?.id === r.fiche.id)
      ctx.envoyer({ type: 'fiche-ouverte', fiche: r.fiche });
    ctx.envoyer({ type: 'message', texte: messageVersementEnregistre(ctx, r) });
    await ctx.rafraichirCompteurs();
    if (r.suite) void r.suite.then((fin) => fin && issueVersement(ctx, fin));
    return r;
  },
);

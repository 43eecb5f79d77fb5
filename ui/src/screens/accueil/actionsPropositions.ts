// "Saisir" and "Ignorer ce mois" on the home's proposals. A rule's entry and a skipped month go
// through the budget module's record source, so a joined device sends them to its host as the
// module screen would; a credit's instalment is a payment, written where the payments are kept.
import {
  CLE_RECURRENCE_IGNORES,
  formaterMontant,
  ignoresAvec,
  libelleMois,
  moduleParId,
  saisirMensualite,
  valeursDepuisRegle,
  type DefinitionModule,
  type Magasin,
  type Proposition,
} from '../../core';
import { MESSAGES_ROLE } from '../../presentation';
import { sourceDuModule, type SourceFiches } from '../module/source';

export interface ContextePropositions {
  magasin: Magasin | null;
  appareilRejoint: boolean;
  utilisateur: string;
  peutEcrire: boolean;
  devise: string;
}

export interface IssueProposition {
  ok: boolean;
  message: string;
}

const budget = moduleParId('module1') as DefinitionModule;

export const MESSAGE_MENSUALITE_APPAREIL =
  "La mensualité d'un crédit se saisit sur l'ordinateur qui partage les données.";

function source(ctx: ContextePropositions): SourceFiches {
  return sourceDuModule({
    module: budget,
    formation: false,
    utilisateur: ctx.utilisateur,
    magasin: ctx.magasin,
    appareilRejoint: ctx.appareilRejoint,
  });
}

/** Whether "Saisir" can be offered for this proposal here. */
export function saisiePossible(ctx: ContextePropositions, p: Proposition): boolean {
  return ctx.peutEcrire && (p.nature === 'regle' || ctx.magasin !== null);
}

// A conflict's dialog is the module screen's; from the home the refusal's text says enough.
const sansAttente = () => undefined;

export async function saisirProposition(
  ctx: ContextePropositions,
  p: Proposition,
  maintenant: Date = new Date(),
): Promise<IssueProposition> {
  if (!ctx.peutEcrire) return { ok: false, message: MESSAGES_ROLE.creation };
  const montant = formaterMontant(p.montant, ctx.devise);
  if (p.nature === 'credit') {
    if (!ctx.magasin) return { ok: false, message: MESSAGE_MENSUALITE_APPAREIL };
    const table = (moduleParId(p.moduleId) as DefinitionModule).table;
    const r = await saisirMensualite(
      ctx.magasin,
      { table, id: p.id, date: p.date, utilisateur: ctx.utilisateur },
      maintenant,
    );
    if (!r.ok) return r;
    const suivante = String(r.fiche.date_prochaine ?? '');
    return {
      ok: true,
      message: `Mensualité enregistrée : ${p.libelle} (${montant}), prochaine échéance le ${suivante}.`,
    };
  }
  const r = await source(ctx).enregistrer(
    { valeurs: valeursDepuisRegle(budget, p.fiche, maintenant), editionId: null, versionBase: 1 },
    sansAttente,
  );
  if (!r.ok) return { ok: false, message: r.message ?? 'Enregistrement non appliqué.' };
  return { ok: true, message: r.message || `Opération enregistrée : ${p.libelle} (${montant}).` };
}

/** Skips a rule for the month of `maintenant`, kept on the rule's entry. */
export async function ignorerProposition(
  ctx: ContextePropositions,
  p: Proposition,
  maintenant: Date = new Date(),
): Promise<IssueProposition> {
  if (!ctx.peutEcrire) return { ok: false, message: MESSAGES_ROLE.modification };
  if (p.nature !== 'regle') return { ok: false, message: 'Seule une opération répétée peut être ignorée.' };
  const mois = `${maintenant.getFullYear()}-${String(maintenant.getMonth() + 1).padStart(2, '0')}`;
  const r = await source(ctx).enregistrer(
    {
      // Only the skipped months: the stored record (or the host's) keeps the rest, and its
      // `op_uuid` is not sent back, which would read as this same save replayed.
      valeurs: { [CLE_RECURRENCE_IGNORES]: ignoresAvec(p.fiche, mois) },
      editionId: p.id,
      versionBase: p.version,
    },
    sansAttente,
  );
  if (!r.ok) return { ok: false, message: r.message ?? 'Modification non appliquée.' };
  return { ok: true, message: `${p.libelle} : ignoré pour ${libelleMois(mois)}.` };
}

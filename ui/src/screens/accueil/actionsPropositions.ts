// "Saisir" and "Ignorer ce mois" on the home's proposals. A rule's entry and a skipped month go
// through the budget module's record source, so a joined device sends them to its host as the
// module screen would; a credit's instalment is a payment, written where the payments are kept
// (on a joined device, sent to the host as the sheet's "+ Versement" sends one).
import {
  canalHabituel,
  CLE_RECURRENCE_IGNORES,
  dateDuJour,
  formaterMontant,
  ignoresAvec,
  libelleMois,
  moduleParId,
  moisDe,
  saisirMensualite,
  texteValeur,
  valeursDepuisRegle,
  type DefinitionModule,
  type Fiche,
  type Magasin,
  type Proposition,
  type ResultatVersement,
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
  /** Sent to the host of a joined device: the owner's outcome once known (null when not in time). */
  suite?: Promise<IssueProposition | null>;
}

const budget = moduleParId('module1') as DefinitionModule;

function source(ctx: ContextePropositions, module: DefinitionModule = budget): SourceFiches {
  return sourceDuModule({
    module,
    formation: false,
    utilisateur: ctx.utilisateur,
    magasin: ctx.magasin,
    appareilRejoint: ctx.appareilRejoint,
  });
}

/** Whether "Saisir" can be offered for this proposal here. */
export function saisiePossible(ctx: ContextePropositions, p: Proposition): boolean {
  return ctx.peutEcrire && (p.nature === 'regle' || ctx.magasin !== null || ctx.appareilRejoint);
}

const messageMensualite = (p: Proposition, montant: string, fiche: Fiche) =>
  `Mensualité enregistrée : ${p.libelle} (${montant}), prochaine échéance le ${texteValeur(fiche.date_prochaine)}.`;

/**
 * On a joined device the instalment goes to the host as a payment naming the due date it pays:
 * the owner moves that date on as it applies it, or refuses it when it was entered meanwhile.
 */
async function saisirMensualiteHote(
  ctx: ContextePropositions,
  p: Proposition,
  module: DefinitionModule,
  montant: string,
  maintenant: Date,
): Promise<IssueProposition> {
  const versements = source(ctx, module).versements;
  if (!versements) return { ok: false, message: 'Enregistrement non appliqué.' };
  const r = await versements.verser({
    table: module.table,
    fiche_id: p.id,
    montant: p.montant,
    date: dateDuJour(maintenant),
    canal: canalHabituel(await versements.lire(p.id)),
    inscrireBudget: true,
    echeance: p.date,
  });
  if (!r.ok) return r;
  const issue = (fin: ResultatVersement): IssueProposition =>
    fin.ok ? { ok: true, message: messageMensualite(p, montant, fin.fiche) } : fin;
  if (!r.suite) return issue(r);
  return {
    ok: true,
    message: r.message ?? '',
    suite: r.suite.then((fin) => (fin ? issue(fin) : null)),
  };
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
    const module = moduleParId(p.moduleId) as DefinitionModule;
    if (!ctx.magasin) return saisirMensualiteHote(ctx, p, module, montant, maintenant);
    const r = await saisirMensualite(
      ctx.magasin,
      { table: module.table, id: p.id, date: p.date, utilisateur: ctx.utilisateur },
      maintenant,
    );
    if (!r.ok) return r;
    return { ok: true, message: messageMensualite(p, montant, r.fiche) };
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
  const mois = moisDe(maintenant);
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

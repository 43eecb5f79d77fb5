// "Saisir" on a credit's proposal: the instalment recorded as a payment (the credit's paid amount,
// a budget entry, the payment row) and the next due date moved one month on, in one transaction.
import { dateDuJour } from './dates';
import { type DemandeJournal, journaliserLot } from './journal';
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_VERSEMENTS } from './magasin/schema';
import { moduleParTable } from './modules';
import { mensualiteDue, moisSuivant } from './recurrences';
import type { Fiche } from './types';
import { texteValeur } from './valeurs';
import {
  canauxVersement,
  type ContexteVersement,
  type DemandeVersement,
  enregistrerVersementDans,
  lireVersements,
  MESSAGE_VERSEMENT_FICHE_ABSENTE,
  type ResultatVersement,
  tablesVersement,
  type Versement,
} from './versements';

export const MESSAGE_ECHEANCE_DEJA_SAISIE = 'Cette échéance a déjà été saisie.';
export const MESSAGE_ECHEANCE_SANS_MENSUALITE = 'Ce crédit ne demande plus de mensualité.';
export const MESSAGE_ECHEANCE_MODULE = "Les fiches de ce module n'ont pas d'échéance mensuelle.";

export interface DemandeMensualite {
  table: string;
  id: string;
  /** The due date the proposal showed: another window may have entered it meanwhile. */
  date: string;
  utilisateur: string;
}

class Refus extends Error {
  constructor(readonly resultat: ResultatVersement) {
    super('refus');
  }
}

/** The channel of a credit's last payment (`versements` newest first), else the first of the list. */
export function canalHabituel(versements: readonly Versement[]): string {
  const canaux = canauxVersement();
  const dernier = versements[0];
  return dernier && canaux.includes(dernier.canal) ? dernier.canal : (canaux[0] ?? '');
}

/** The module's records carry a next due date: only their instalments name one. */
function aEcheance(table: string): boolean {
  return moduleParTable(table)?.champs.some((c) => c.cle === 'date_prochaine') === true;
}

/**
 * Inside the caller's transaction (`tablesVersement`): the payment of `demande`, which pays the
 * instalment due on `demande.echeance`, and that due date moved one month on. Refused, writing
 * nothing, when the record's due date is no longer the one named (entered elsewhere meanwhile).
 * A payment already stored answers as `enregistrerVersementDans` does, the due date untouched.
 */
export async function enregistrerMensualiteDans(
  p: Portee,
  demande: DemandeVersement & { echeance: string },
  contexte: ContexteVersement,
  journal: DemandeJournal[],
  maintenant?: string,
): Promise<ResultatVersement> {
  if (!aEcheance(demande.table)) return { ok: false, message: MESSAGE_ECHEANCE_MODULE };
  if (demande.id && (await p.lire(TABLE_VERSEMENTS, demande.id)))
    return enregistrerVersementDans(p, demande, contexte, journal, maintenant);
  const credit = await p.lire<Fiche>(demande.table, demande.fiche_id);
  if (!credit) return { ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE };
  const echeance = texteValeur(credit.date_prochaine).trim();
  if (echeance !== demande.echeance) return { ok: false, message: MESSAGE_ECHEANCE_DEJA_SAISIE };
  const suivante = moisSuivant(echeance);
  if (suivante === null || !(mensualiteDue(credit) > 0))
    return { ok: false, message: MESSAGE_ECHEANCE_SANS_MENSUALITE };

  const r = await enregistrerVersementDans(p, demande, contexte, journal, maintenant);
  if (!r.ok || r.deja) return r;
  // Same version as the payment's write: one change of the record, journalled once.
  const fiche: Fiche = { ...r.fiche, date_prochaine: suivante };
  await p.mettre(demande.table, fiche);
  return { ...r, fiche };
}

/** Records the instalment due on `demande.date`, dated today, and moves the due date on. */
export async function saisirMensualite(
  magasin: Magasin,
  demande: DemandeMensualite,
  maintenant: Date = new Date(),
): Promise<ResultatVersement> {
  try {
    return await magasin.transaction(tablesVersement(demande.table), async (p) => {
      const credit = await p.lire<Fiche>(demande.table, demande.id);
      if (!credit) throw new Refus({ ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE });
      const journal: DemandeJournal[] = [];
      const r = await enregistrerMensualiteDans(
        p,
        {
          table: demande.table,
          fiche_id: credit.id,
          montant: mensualiteDue(credit),
          date: dateDuJour(maintenant),
          canal: canalHabituel(await lireVersements(p, demande.table, credit.id)),
          inscrireBudget: true,
          echeance: demande.date,
        },
        { utilisateur: demande.utilisateur },
        journal,
      );
      if (!r.ok) throw new Refus(r);
      if (journal.length > 0) await journaliserLot(p, journal);
      return r;
    });
  } catch (e) {
    if (e instanceof Refus) return e.resultat;
    throw e;
  }
}

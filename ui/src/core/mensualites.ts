// "Saisir" on a credit's proposal: the instalment recorded as a payment (the credit's paid amount,
// a budget entry, the payment row) and the next due date moved one month on, in one transaction.
import { dateDuJour } from './dates';
import { type DemandeJournal, journaliserLot } from './journal';
import type { Magasin } from './magasin/magasin';
import { mensualiteDue, moisSuivant } from './recurrences';
import type { Fiche } from './types';
import { texteValeur } from './valeurs';
import {
  canauxVersement,
  enregistrerVersementDans,
  lireVersements,
  MESSAGE_VERSEMENT_FICHE_ABSENTE,
  type ResultatVersement,
  tablesVersement,
} from './versements';

export const MESSAGE_ECHEANCE_DEJA_SAISIE = 'Cette échéance a déjà été saisie.';
export const MESSAGE_ECHEANCE_SANS_MENSUALITE = 'Ce crédit ne demande plus de mensualité.';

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

/** The channel of the credit's last payment, else the first of the list. */
async function canalHabituel(p: Parameters<typeof lireVersements>[0], table: string, id: string): Promise<string> {
  const canaux = canauxVersement();
  const dernier = (await lireVersements(p, table, id))[0];
  return dernier && canaux.includes(dernier.canal) ? dernier.canal : (canaux[0] ?? '');
}

/** Records the instalment due on `demande.date`, dated today, and moves the due date on. */
export async function saisirMensualite(
  magasin: Magasin,
  demande: DemandeMensualite,
  maintenant: Date = new Date(),
): Promise<ResultatVersement> {
  const refuser = (message: string): never => {
    throw new Refus({ ok: false, message });
  };
  try {
    return await magasin.transaction(tablesVersement(demande.table), async (p) => {
      const credit = await p.lire<Fiche>(demande.table, demande.id);
      if (!credit) return refuser(MESSAGE_VERSEMENT_FICHE_ABSENTE);
      const echeance = texteValeur(credit.date_prochaine).trim();
      if (echeance !== demande.date) return refuser(MESSAGE_ECHEANCE_DEJA_SAISIE);
      const suivante = moisSuivant(echeance);
      const montant = mensualiteDue(credit);
      if (suivante === null || !(montant > 0)) return refuser(MESSAGE_ECHEANCE_SANS_MENSUALITE);

      const journal: DemandeJournal[] = [];
      const r = await enregistrerVersementDans(
        p,
        {
          table: demande.table,
          fiche_id: credit.id,
          montant,
          date: dateDuJour(maintenant),
          canal: await canalHabituel(p, demande.table, credit.id),
          inscrireBudget: true,
        },
        { utilisateur: demande.utilisateur },
        journal,
      );
      if (!r.ok) throw new Refus(r);
      // Same version as the payment's write: one change of the record, journalled once.
      const fiche: Fiche = { ...r.fiche, date_prochaine: suivante };
      await p.mettre(demande.table, fiche);
      if (journal.length > 0) await journaliserLot(p, journal);
      return { ...r, fiche };
    });
  } catch (e) {
    if (e instanceof Refus) return e.resultat;
    throw e;
  }
}

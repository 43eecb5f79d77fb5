// Payments made on a joined device and pulled by the owner. The device sends only what was asked
// (record, amount, date, channel, budget entry or not, the due date a credit's instalment pays):
// the owner computes the effects with its own payment rules (moving that due date on, refusing
// one already entered) and refuses one above what is left, in one transaction with a mark under
// the change's op_uuid, so that a payment pulled twice (its confirmation lost) is applied once. A
// refusal leaves its journal entry and the mark, nothing else.
import { PREFIXE_MARQUE_DISTANTE } from './changementsDistants';
import { maintenantIso } from './horloge';
import { ACTIONS_JOURNAL, type DemandeJournal, journaliserLot } from './journal';
import type { Magasin } from './magasin/magasin';
import { enregistrerMensualiteDans } from './mensualites';
import { TABLE_JOURNAL, TABLE_META, TABLE_VERSEMENTS } from './magasin/schema';
import {
  type DemandeVersement,
  enregistrerVersementDans,
  MESSAGE_VERSEMENT_MODULE,
  regleVersement,
  type ResultatVersement,
  tablesVersement,
} from './versements';

export interface VersementDistant {
  op_uuid: string;
  /** Who entered it on the device. */
  utilisateur: string;
  /** With the payment's id as the device drew it. */
  demande: DemandeVersement & { id: string };
}

export type IssueVersementDistant =
  | { etat: 'applique'; resultat: Extract<ResultatVersement, { ok: true }> }
  /** Its mark was there, or the payment itself: nothing written. */
  | { etat: 'deja' }
  | { etat: 'refuse'; message: string };

export async function appliquerVersementDistant(m: Magasin, v: VersementDistant): Promise<IssueVersementDistant> {
  const maintenant = maintenantIso();
  const cle = PREFIXE_MARQUE_DISTANTE + v.op_uuid;
  // A table that takes no payment cannot open a transaction: only the refusal is written then.
  const tables = regleVersement(v.demande.table) ? tablesVersement(v.demande.table) : [TABLE_JOURNAL, TABLE_META];
  return m.transaction(tables, async (p) => {
    if (await p.lire(TABLE_META, cle)) return { etat: 'deja' };
    const journal: DemandeJournal[] = [];
    const contexte = { utilisateur: v.utilisateur };
    const { echeance } = v.demande;
    const r: ResultatVersement = !regleVersement(v.demande.table)
      ? { ok: false, message: MESSAGE_VERSEMENT_MODULE }
      : echeance !== undefined
        ? await enregistrerMensualiteDans(p, { ...v.demande, echeance }, contexte, journal, maintenant)
        : await enregistrerVersementDans(p, v.demande, contexte, journal, maintenant);
    let issue: IssueVersementDistant;
    if (!r.ok) {
      const message = `Versement Wi-Fi refusé : ${r.message}`;
      journal.push({
        utilisateur: v.utilisateur,
        action: ACTIONS_JOURNAL.modificationWifiRefusee,
        cible: `${TABLE_VERSEMENTS}:${v.demande.id}`,
        details: message.slice(0, 500),
      });
      issue = { etat: 'refuse', message };
      await p.mettre(TABLE_META, { cle, le: maintenant, refuse: message });
    } else {
      issue = r.deja ? { etat: 'deja' } : { etat: 'applique', resultat: r };
      await p.mettre(TABLE_META, { cle, le: maintenant });
    }
    if (journal.length > 0) await journaliserLot(p, journal);
    return issue;
  });
}

// Changes made on another device and received by the owner's store, applied exactly once. Each
// change is applied in one transaction that also leaves a mark under its `op_uuid` in the meta
// table: the record, its tombstone change, its journal entry and the mark are kept or lost
// together, so a change received again (its sender was not told it arrived) is recognised and
// nothing is written twice. Marks are removed once the sender has been told.
import { type ConflitGarde, noterChangementDistantDans } from './conflitsGardes';
import { ficheSuivante } from './fiches';
import { maintenantIso } from './horloge';
import { ACTIONS_JOURNAL, type DemandeJournal, journaliser, journaliserLot } from './journal';
import type { Magasin, Portee } from './magasin/magasin';
import { TABLE_JOURNAL, TABLE_META } from './magasin/schema';
import { fusionnerTombstonesDans, retirerTombstoneDans } from './tombstones';
import type { Fiche, Valeurs } from './types';

export const PREFIXE_MARQUE_DISTANTE = 'op_distante:';

export type ChangementDistant =
  | { type: 'upsert'; table: string; op_uuid: string; utilisateur: string; record: Valeurs & { id: string } }
  | { type: 'delete'; table: string; op_uuid: string; utilisateur: string; id: string };

/**
 * "applique": written now; "deja": its mark was there, nothing written. `remplacee`: the owner's
 * own version that the change replaced although its sender had not seen it (the device worked on
 * an older copy): the change is kept as the last one received, and the owner is asked.
 */
export interface IssueChangement {
  etat: 'applique' | 'deja';
  remplacee?: Fiche;
  fiche?: Fiche;
  /** The record has an unsettled kept version of the owner's: the conflict to offer now. */
  conflit?: ConflitGarde;
}

interface Marque {
  cle: string;
  le: string;
  refuse?: string;
}

function cleMarque(opUuid: string): string {
  return PREFIXE_MARQUE_DISTANTE + opUuid;
}

/** One change inside the caller's transaction; its journal entry is added to `journal`. */
async function appliquerDans(
  p: Portee,
  c: ChangementDistant,
  maintenant: string,
  journal: DemandeJournal[],
): Promise<IssueChangement> {
  if (await p.lire<Marque>(TABLE_META, cleMarque(c.op_uuid))) return { etat: 'deja' };
  let issue: IssueChangement = { etat: 'applique' };
  if (c.type === 'upsert') {
    const id = c.record.id;
    const stocke = await p.lire<Fiche>(c.table, id);
    // The same operation already stored (it came by another road): the record stays as it is.
    if (!stocke || stocke.op_uuid !== c.op_uuid) {
      const fiche = ficheSuivante(stocke, c.record, { id, operation: c.op_uuid, maintenant, formation: false });
      const version = fiche.version_enregistrement;
      await p.mettre(c.table, fiche);
      // The server numbers a device's save one above the copy it was made on: a version not above
      // the owner's means the owner changed the record after that copy was pushed.
      const recue = Number(c.record.version_enregistrement);
      const versionStockee = Number(stocke?.version_enregistrement);
      issue =
        stocke && Number.isFinite(recue) && recue <= versionStockee
          ? { etat: 'applique', remplacee: stocke, fiche }
          : { etat: 'applique', fiche };
      await retirerTombstoneDans(p, c.table, id);
      const conflit = await noterChangementDistantDans(p, c.table, id, fiche, issue.remplacee, maintenant);
      if (conflit) issue = { ...issue, conflit };
      journal.push({
        utilisateur: c.utilisateur,
        action: stocke ? ACTIONS_JOURNAL.modification : ACTIONS_JOURNAL.creation,
        cible: `${c.table}:${id}`,
        details: `version=${version}`,
      });
    }
  } else {
    await p.supprimer(c.table, c.id);
    await fusionnerTombstonesDans(p, [{ table: c.table, id: c.id, deleted_at: maintenant, deleted_by: c.utilisateur }]);
    const conflit = await noterChangementDistantDans(p, c.table, c.id, undefined, undefined, maintenant);
    if (conflit) issue = { etat: 'applique', conflit };
    journal.push({
      utilisateur: c.utilisateur,
      action: ACTIONS_JOURNAL.suppressionGroupee,
      cible: c.table,
      details: 'nb=1',
    });
  }
  await p.mettre(TABLE_META, { cle: cleMarque(c.op_uuid), le: maintenant } satisfies Marque);
  return issue;
}

/**
 * Applies changes to one table, in order, in one transaction: all are kept or none. Each one
 * already marked is recognised ("deja") and leaves nothing.
 */
export async function appliquerChangementsDistants(
  m: Magasin,
  table: string,
  lot: readonly ChangementDistant[],
): Promise<IssueChangement[]> {
  if (lot.some((c) => c.table !== table)) throw new Error('Changements de plusieurs tables dans un même lot.');
  const maintenant = maintenantIso();
  return m.transaction([table, TABLE_JOURNAL, TABLE_META], async (p) => {
    const journal: DemandeJournal[] = [];
    const issues: IssueChangement[] = [];
    for (const c of lot) issues.push(await appliquerDans(p, c, maintenant, journal));
    if (journal.length > 0) await journaliserLot(p, journal);
    return issues;
  });
}

export async function appliquerChangementDistant(m: Magasin, c: ChangementDistant): Promise<IssueChangement> {
  const [issue] = await appliquerChangementsDistants(m, c.table, [c]);
  return issue ?? { etat: 'deja' };
}

/**
 * A change refused by the owner's own checks: one journal entry saying why, and its mark, so that
 * receiving it again neither applies it nor reports it twice. Nothing else is written.
 */
export async function refuserChangementDistant(
  m: Magasin,
  r: { op_uuid: string; utilisateur: string; cible: string; raison: string },
): Promise<'applique' | 'deja'> {
  const maintenant = maintenantIso();
  return m.transaction([TABLE_JOURNAL, TABLE_META], async (p) => {
    if (await p.lire<Marque>(TABLE_META, cleMarque(r.op_uuid))) return 'deja';
    await journaliser(p, {
      utilisateur: r.utilisateur,
      action: ACTIONS_JOURNAL.modificationWifiRefusee,
      cible: r.cible,
      details: r.raison,
    });
    await p.mettre(TABLE_META, { cle: cleMarque(r.op_uuid), le: maintenant, refuse: r.raison } satisfies Marque);
    return 'applique';
  });
}

/** Removes the marks of these operations (their sender knows they arrived: they never come back). */
export async function oublierMarquesDistantes(m: Magasin, opUuids: readonly string[]): Promise<void> {
  if (opUuids.length === 0) return;
  await m.transaction([TABLE_META], (p) => p.supprimerLot(TABLE_META, opUuids.map(cleMarque)));
}

/** Operations that have a mark now. */
export async function marquesDistantes(m: Magasin): Promise<string[]> {
  const lignes = await m.lireTout<{ cle: unknown }>(TABLE_META);
  return lignes
    .map((l) => l.cle)
    .filter((c): c is string => typeof c === 'string' && c.startsWith(PREFIXE_MARQUE_DISTANTE))
    .map((c) => c.slice(PREFIXE_MARQUE_DISTANTE.length));
}

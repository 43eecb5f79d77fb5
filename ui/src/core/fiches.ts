// Saving and deleting module records. Each runs in one transaction over the module table, the
// journal and the meta table, so the record, its tombstone change and its journal entry are
// kept or lost together.
import { nouvelUuid } from './crypto';
import { maintenantIso } from './horloge';
import { ACTIONS_JOURNAL, journaliser, journaliserLot } from './journal';
import type { Magasin } from './magasin/magasin';
import { TABLE_JOURNAL, TABLE_META } from './magasin/schema';
import { fusionnerTombstonesDans, retirerTombstoneDans } from './tombstones';
import type { Fiche, Tombstone, Valeurs } from './types';

function texteNonVide(v: unknown): string | undefined {
  return typeof v === 'string' && v !== '' ? v : undefined;
}

/**
 * What a write stores over `stocke` (or as a new record): the new values over the stored ones, one
 * version up (1 for a new record or an unreadable version), created when first stored, modified now.
 */
export function ficheSuivante(
  stocke: Fiche | undefined,
  valeurs: Valeurs,
  ecriture: { id: string; operation: string; maintenant: string; formation: boolean },
): Fiche {
  const versionStockee = Number(stocke?.version_enregistrement);
  return {
    est_exemple: false,
    ...stocke,
    ...valeurs,
    id: ecriture.id,
    op_uuid: ecriture.operation,
    version_enregistrement:
      stocke && Number.isFinite(versionStockee) && versionStockee >= 1 ? Math.trunc(versionStockee) + 1 : 1,
    cree_le: texteNonVide(stocke?.cree_le) ?? ecriture.maintenant,
    modifie_le: ecriture.maintenant,
    est_formation: ecriture.formation,
  };
}

/**
 * Saves a record: version + 1, fresh `op_uuid` unless the caller supplies one, journal entry
 * and tombstone clean-up outside training mode. Replaying a save with the `op_uuid` already
 * stored returns the stored record and writes nothing. The form and CSV import pass
 * `est_exemple: false` so that an edited example becomes an ordinary record.
 */
export async function enregistrerFiche(
  m: Magasin,
  table: string,
  valeurs: Valeurs,
  utilisateur: string,
  formation = false,
): Promise<Fiche> {
  const maintenant = maintenantIso();
  const id = texteNonVide(valeurs.id) ?? nouvelUuid();
  const operation = texteNonVide(valeurs.op_uuid) ?? nouvelUuid();
  return m.transaction([table, TABLE_JOURNAL, TABLE_META], async (p) => {
    const stocke = await p.lire<Fiche>(table, id);
    if (stocke && stocke.op_uuid === operation) return stocke;

    const fiche = ficheSuivante(stocke, valeurs, { id, operation, maintenant, formation });
    const version = fiche.version_enregistrement;
    await p.mettre(table, fiche);

    if (!formation) {
      await retirerTombstoneDans(p, table, id);
      await journaliser(p, {
        utilisateur,
        action: stocke ? ACTIONS_JOURNAL.modification : ACTIONS_JOURNAL.creation,
        cible: `${table}:${id}`,
        details: `version=${version}`,
      });
    }
    return fiche;
  });
}

/** Deletes records, leaving one tombstone per id and one journal entry for the whole request. */
export async function supprimerFiches(
  m: Magasin,
  table: string,
  ids: readonly string[],
  utilisateur: string,
): Promise<number> {
  if (ids.length === 0) return 0;
  const maintenant = maintenantIso();
  await m.transaction([table, TABLE_JOURNAL, TABLE_META], async (p) => {
    await p.supprimerLot(table, ids);
    const tombstones: Tombstone[] = ids.map((id) => ({ table, id, deleted_at: maintenant, deleted_by: utilisateur }));
    await fusionnerTombstonesDans(p, tombstones);
    await journaliser(p, {
      utilisateur,
      action: ACTIONS_JOURNAL.suppressionGroupee,
      cible: table,
      details: `nb=${ids.length}`,
    });
  });
  return ids.length;
}

/**
 * Creates new records (bulk entry) in one transaction: each gets a fresh id and `op_uuid`,
 * version 1 and, outside training mode, its own "CREATION" journal entry. All are kept or none.
 * Ids are always new, so there is no stored record or tombstone to look at.
 */
export async function creerFiches(
  m: Magasin,
  table: string,
  lot: readonly Valeurs[],
  utilisateur: string,
  formation = false,
): Promise<Fiche[]> {
  if (lot.length === 0) return [];
  const maintenant = maintenantIso();
  const creees: Fiche[] = lot.map((valeurs) => ({
    est_exemple: false,
    ...valeurs,
    id: nouvelUuid(),
    op_uuid: nouvelUuid(),
    version_enregistrement: 1,
    cree_le: maintenant,
    modifie_le: maintenant,
    est_formation: formation,
  }));
  // Requests are queued without waiting on each other: the transaction keeps them in order.
  return m.transaction([table, TABLE_JOURNAL, TABLE_META], async (p) => {
    await p.mettreLot(table, creees);
    if (!formation) {
      await journaliserLot(
        p,
        creees.map((f) => ({
          utilisateur,
          action: ACTIONS_JOURNAL.creation,
          cible: `${table}:${f.id}`,
          details: 'version=1',
        })),
      );
    }
    return creees;
  });
}

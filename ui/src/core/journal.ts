// Append-only audit journal, each entry chained to the previous one by SHA-256.
import { nouvelUuid, sha256HexSync } from './crypto';
import { maintenantIso } from './horloge';
import { estMagasin, type Magasin, type Portee } from './magasin/magasin';
import { INDEX_ORDRE_JOURNAL, TABLE_JOURNAL } from './magasin/schema';
import type { EntreeJournal, ResultatVerification } from './types';

/**
 * Digest named by the first entry of every database: SHA-256 of
 * "KORVEL Pécule Pro — genèse du journal d'audit". Never change it: existing chains start here.
 */
export const GENESE_JOURNAL = 'e2936dd698f22aa6f4a36e5518f737adc88eb8f79ae4a0ee67e247acf8e69412';

/** Written as `utilisateur` when nobody is logged in. */
export const UTILISATEUR_SANS_SESSION = 'proprietaire';

export const ACTIONS_JOURNAL = {
  creation: 'CREATION',
  modification: 'MODIFICATION',
  suppressionGroupee: 'SUPPRESSION_GROUPEE',
  generationExemples: 'GENERATION_EXEMPLES',
  effacementExemples: 'EFFACEMENT_EXEMPLES',
  syncTombstones: 'SYNC_TOMBSTONES',
  restaurationSauvegarde: 'RESTAURATION_SAUVEGARDE',
  conflitResoluLocal: 'CONFLIT_RESOLU_LOCAL',
  conflitResoluDistant: 'CONFLIT_RESOLU_DISTANT',
  initialisation: 'INITIALISATION',
  majParametres: 'MAJ_PARAMETRES',
  demarrageWifiLocal: 'DEMARRAGE_WIFI_LOCAL',
  arretWifiLocal: 'ARRET_WIFI_LOCAL',
  ajoutCollaborateur: 'AJOUT_COLLABORATEUR',
  revocationCollab: 'REVOCATION_COLLAB',
  reactivationCollab: 'REACTIVATION_COLLAB',
  revocationAppareilWifi: 'REVOCATION_APPAREIL_WIFI',
  invitationValidee: 'INVITATION_VALIDEE',
  modificationWifiRefusee: 'MODIFICATION_WIFI_REFUSEE',
} as const;

export interface DemandeJournal {
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
}

type PartiesEmpreinte = Pick<
  EntreeJournal,
  'hash_precedent' | 'horodatage' | 'utilisateur' | 'action' | 'cible' | 'details'
>;

export function empreinteEntree(e: PartiesEmpreinte): string {
  return sha256HexSync(`${e.hash_precedent}|${e.horodatage}|${e.utilisateur}|${e.action}|${e.cible}|${e.details}`);
}

/** Writing order: time, then sequence for entries of the same millisecond. */
function comparerEntrees(a: EntreeJournal, b: EntreeJournal): number {
  if (a.horodatage !== b.horodatage) return a.horodatage < b.horodatage ? -1 : 1;
  return (a.sequence ?? -1) - (b.sequence ?? -1);
}

async function ajouterEntree(p: Portee, demande: DemandeJournal): Promise<EntreeJournal> {
  const dernier = await p.dernierSelonIndex<EntreeJournal>(TABLE_JOURNAL, INDEX_ORDRE_JOURNAL);
  const entree = entreeSuivante(dernier, demande);
  await p.ajouter(TABLE_JOURNAL, entree);
  return entree;
}

/** Entries chained in memory from the last stored one, then written in one go. */
async function ajouterEntrees(p: Portee, demandes: readonly DemandeJournal[]): Promise<EntreeJournal[]> {
  let dernier = await p.dernierSelonIndex<EntreeJournal>(TABLE_JOURNAL, INDEX_ORDRE_JOURNAL);
  const entrees: EntreeJournal[] = [];
  for (const demande of demandes) {
    dernier = entreeSuivante(dernier, demande);
    entrees.push(dernier);
  }
  await p.mettreLot(TABLE_JOURNAL, entrees);
  return entrees;
}

function entreeSuivante(dernier: EntreeJournal | undefined, demande: DemandeJournal): EntreeJournal {
  const maintenant = maintenantIso();
  // A clock set back must not place the new entry before its predecessor: the chain would
  // then read out of order and fail verification.
  const horodatage = dernier && dernier.horodatage > maintenant ? dernier.horodatage : maintenant;
  const base = {
    id: nouvelUuid(),
    horodatage,
    utilisateur: demande.utilisateur,
    action: demande.action,
    cible: demande.cible,
    details: demande.details,
    hash_precedent: dernier?.hash_courant ?? GENESE_JOURNAL,
  };
  return {
    ...base,
    hash_courant: empreinteEntree(base),
    sequence: (dernier?.sequence ?? -1) + 1,
  };
}

// Appends issued concurrently inside one caller's transaction still run one after the other;
// across transactions the store itself serialises them.
const filesParPortee = new WeakMap<Portee, Promise<unknown>>();

/**
 * Appends one chained entry. Given a caller's transaction scope (which must include the journal
 * table), the entry is kept or lost with the caller's writes; given the store, it runs in its
 * own transaction.
 */
export function journaliser(ou: Magasin | Portee, demande: DemandeJournal): Promise<EntreeJournal> {
  if (estMagasin(ou)) return ou.transaction([TABLE_JOURNAL], (p) => ajouterEntree(p, demande));
  const precedent = filesParPortee.get(ou) ?? Promise.resolve();
  const suivant = precedent.then(
    () => ajouterEntree(ou, demande),
    () => ajouterEntree(ou, demande),
  );
  filesParPortee.set(ou, suivant);
  return suivant;
}

/** Appends several chained entries inside a caller's transaction (bulk creation). */
export function journaliserLot(p: Portee, demandes: readonly DemandeJournal[]): Promise<EntreeJournal[]> {
  const precedent = filesParPortee.get(p) ?? Promise.resolve();
  const suivant = precedent.then(
    () => ajouterEntrees(p, demandes),
    () => ajouterEntrees(p, demandes),
  );
  filesParPortee.set(p, suivant);
  return suivant;
}

export async function verifierJournal(m: Magasin): Promise<ResultatVerification> {
  // Read everything, not through the ordering index: an entry slipped in without a sequence
  // would be missing from that index and escape the check.
  const entrees = (await m.lireTout<EntreeJournal>(TABLE_JOURNAL)).sort(comparerEntrees);
  let attendu = GENESE_JOURNAL;
  for (const [i, e] of entrees.entries()) {
    if (e.hash_precedent !== attendu || empreinteEntree(e) !== e.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

/** The most recent entries, newest first. */
export function lireJournalRecent(m: Magasin, limite: number): Promise<EntreeJournal[]> {
  return m.lireSelonIndex<EntreeJournal>(TABLE_JOURNAL, INDEX_ORDRE_JOURNAL, { sens: 'desc', limite });
}

/** Texts of the journal screen's verification box. */
export function messageVerification(r: ResultatVerification): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex}.`;
}

// What the owner accepts from the server's pull, checked again here: the server's copy is fed by
// devices, so a change that slipped past it (another server version, a damaged state file) must
// not reach the store. A bad change is refused on its own; the rest of the batch goes on.

import type { Compte } from '../../access/comptes';
import { type Invitation, estInvitation } from '../../access/equipe/invitations';
import type { ChangementDistant, VersementDistant } from '../../core';
import {
  BORNES_ENREGISTREMENT,
  TABLE_VERSEMENTS_WIFI,
  TABLES_MODULES_WIFI,
  UTILISATEUR_MAX,
} from '../../platform/apiWifi';

// The server's own tables and bounds, generated from the description its build reads too.
export const TABLES_MODULES: ReadonlySet<string> = new Set(TABLES_MODULES_WIFI);

const {
  identifiantMax: IDENTIFIANT_MAX, // op_uuid and record id, in bytes
  nomChampMax: NOM_CHAMP_MAX,
  texteChampMax: TEXTE_CHAMP_MAX,
  champsMax: CHAMPS_MAX,
  octetsMax: ENREGISTREMENT_MAX,
} = BORNES_ENREGISTREMENT;
/** A due date is JJ/MM/AAAA: room for spaces around it, no more. */
const ECHEANCE_MAX = 32;
/** Written in the journal when a change names nobody. */
export const UTILISATEUR_PAR_DEFAUT = 'collab_wifi';

const octets = (t: string) => new TextEncoder().encode(t).length;

function texteBorne(v: unknown, max: number): v is string {
  return typeof v === 'string' && v !== '' && octets(v) <= max;
}

function estObjetSimple(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** Null when the record is a flat object of scalar values of bounded size, else the reason. */
function refusEnregistrement(record: Record<string, unknown>): string | null {
  const cles = Object.keys(record);
  if (cles.length > CHAMPS_MAX) return `plus de ${CHAMPS_MAX} champs`;
  for (const cle of cles) {
    if (octets(cle) > NOM_CHAMP_MAX) return `nom de champ trop long (${NOM_CHAMP_MAX} octets au plus)`;
    const v = record[cle];
    if (v !== null && typeof v === 'object') return `le champ « ${cle.slice(0, 40)} » n'est pas une valeur simple`;
    if (typeof v === 'string' && octets(v) > TEXTE_CHAMP_MAX) return `le champ « ${cle.slice(0, 40)} » est trop long`;
    if (typeof v === 'number' && !Number.isFinite(v))
      return `le champ « ${cle.slice(0, 40)} » n'est pas un nombre fini`;
  }
  if (octets(JSON.stringify(record)) > ENREGISTREMENT_MAX) return `plus de ${ENREGISTREMENT_MAX} octets`;
  return null;
}

export type ControleChangement =
  | { ok: true; changement: ChangementDistant }
  /** `op_uuid` is empty when the change has none that can be confirmed. */
  | { ok: false; op_uuid: string; utilisateur: string; cible: string; raison: string };

export function controlerChangement(brut: unknown): ControleChangement {
  const c = estObjetSimple(brut) ? brut : {};
  const op = texteBorne(c.op_uuid, IDENTIFIANT_MAX) ? c.op_uuid : '';
  const utilisateur = texteBorne(c.utilisateur, UTILISATEUR_MAX) ? c.utilisateur : UTILISATEUR_PAR_DEFAUT;
  const table = typeof c.table === 'string' ? c.table : '';
  const idCible = estObjetSimple(c.record) ? c.record.id : c.id;
  const refus = (raison: string, id = typeof idCible === 'string' ? idCible : ''): ControleChangement => ({
    ok: false,
    op_uuid: op,
    utilisateur,
    cible: `${table.slice(0, 64)}${id ? `:${id.slice(0, IDENTIFIANT_MAX)}` : ''}`,
    raison: `Modification Wi-Fi refusée : ${raison}.`,
  });
  if (!op) return refus("identifiant d'opération absent ou trop long");
  if (!TABLES_MODULES.has(table)) return refus(`table « ${table.slice(0, 40)} » hors des cinq modules`);
  if (c.type === 'delete') {
    if (!texteBorne(c.id, IDENTIFIANT_MAX)) return refus('identifiant à supprimer absent ou trop long');
    return { ok: true, changement: { type: 'delete', table, op_uuid: op, utilisateur, id: c.id } };
  }
  if (c.type !== 'upsert') return refus('type inconnu');
  if (!estObjetSimple(c.record)) return refus('enregistrement absent');
  const id = c.record.id;
  if (!texteBorne(id, IDENTIFIANT_MAX)) return refus("identifiant d'enregistrement absent ou trop long");
  const raison = refusEnregistrement(c.record);
  if (raison) return refus(raison);
  // Examples are made on this device only: a device's record is never one, or it would leave the
  // figures and "Effacer les exemples" would delete it for a role that may not delete. Training
  // records never leave a device, so nothing received is one either.
  const record = { ...c.record, id, est_exemple: false, est_formation: false };
  return { ok: true, changement: { type: 'upsert', table, op_uuid: op, utilisateur, record } };
}

type Refus = Extract<ControleChangement, { ok: false }>;

export type ControleVersement = { ok: true; versement: VersementDistant } | Refus;

/** True for a pulled change adding a payment (checked by `controlerVersement`, applied apart). */
export function estVersementTire(brut: unknown): boolean {
  return estObjetSimple(brut) && brut.table === TABLE_VERSEMENTS_WIFI;
}

/**
 * A payment a device added: a flat record of bounded size naming the record and the payment.
 * Its amount, date and channel are checked when it is applied, with the owner's own rules.
 */
export function controlerVersement(brut: unknown): ControleVersement {
  const c = estObjetSimple(brut) ? brut : {};
  const op = texteBorne(c.op_uuid, IDENTIFIANT_MAX) ? c.op_uuid : '';
  const utilisateur = texteBorne(c.utilisateur, UTILISATEUR_MAX) ? c.utilisateur : UTILISATEUR_PAR_DEFAUT;
  const record = estObjetSimple(c.record) ? c.record : null;
  const id = record && texteBorne(record.id, IDENTIFIANT_MAX) ? record.id : '';
  const refus = (raison: string): Refus => ({
    ok: false,
    op_uuid: op,
    utilisateur,
    cible: `${TABLE_VERSEMENTS_WIFI}${id ? `:${id}` : ''}`,
    raison: `Versement Wi-Fi refusé : ${raison}.`,
  });
  if (!op) return refus("identifiant d'opération absent ou trop long");
  if (c.type !== 'upsert') return refus('un versement ne se modifie ni ne se supprime');
  if (!record) return refus('enregistrement absent');
  if (!id) return refus('identifiant de versement absent ou trop long');
  const raison = refusEnregistrement(record);
  if (raison) return refus(raison);
  const { table, fiche_id: ficheId, date, canal } = record;
  if (typeof table !== 'string' || !TABLES_MODULES.has(table)) return refus('table de la fiche inconnue');
  if (!texteBorne(ficheId, IDENTIFIANT_MAX)) return refus('fiche absente');
  if (typeof date !== 'string' || typeof canal !== 'string') return refus('date ou canal absent');
  const { echeance } = record;
  if (echeance !== undefined && !texteBorne(echeance, ECHEANCE_MAX)) return refus('échéance illisible');
  return {
    ok: true,
    versement: {
      op_uuid: op,
      utilisateur,
      demande: {
        id,
        op_uuid: op,
        table,
        fiche_id: ficheId,
        montant: record.montant,
        date,
        canal,
        inscrireBudget: record.inscrire_budget === true,
        ...(echeance !== undefined ? { echeance } : {}),
      },
    },
  };
}

/** Fields of an account that a device changes (its first access); everything else stays the owner's. */
const CHAMPS_PREMIER_ACCES = ['sel_hex', 'pin_hash_hex', 'mot_de_passe_hash_hex', 'premier_acces'] as const;

/**
 * The accounts to store after a pull: for each received account that the owner holds, its secrets
 * and first-access flag; role, state and name stay as the owner has them (the owner may have
 * deactivated the account since). Accounts the owner does not hold are ignored: devices never
 * create one. Only accounts that change are returned.
 */
export function fusionnerComptes(stockes: readonly Compte[], recus: unknown): Compte[] {
  if (!Array.isArray(recus)) return [];
  const parId = new Map(stockes.map((c) => [c.id, c]));
  const changes: Compte[] = [];
  for (const r of recus) {
    if (!estObjetSimple(r) || typeof r.id !== 'string') continue;
    const stocke = parId.get(r.id);
    if (!stocke) continue;
    const suivant: Compte = { ...stocke };
    let change = false;
    for (const cle of CHAMPS_PREMIER_ACCES) {
      const v = r[cle];
      const valide = cle === 'premier_acces' ? typeof v === 'boolean' : typeof v === 'string' && v.length <= 256;
      if (valide && v !== stocke[cle]) {
        (suivant as unknown as Record<string, unknown>)[cle] = v;
        change = true;
      }
    }
    if (change) changes.push(suivant);
  }
  return changes;
}

/** States an invitation does not leave. */
const STATUTS_FINAUX = new Set(['consommee', 'annulee']);
const STATUTS_CONNUS = new Set(['active', 'reservee', 'consommee', 'expiree', 'annulee']);

/**
 * The invitation list after a pull: the owner's list, with the status the server reports for the
 * same code (a device joined or logged in with it). Invitations issued since the server's copy
 * was made stay; a cancelled or used one stays so.
 */
export function fusionnerInvitations(stockees: readonly Invitation[], recues: unknown): Invitation[] | null {
  if (!Array.isArray(recues)) return null;
  const statuts = new Map<string, string>();
  for (const r of recues) if (estInvitation(r) && STATUTS_CONNUS.has(r.statut)) statuts.set(r.code, r.statut);
  let change = false;
  const suivantes = stockees.map((i) => {
    const statut = statuts.get(i.code);
    if (!statut || statut === i.statut || STATUTS_FINAUX.has(i.statut)) return i;
    change = true;
    return { ...i, statut };
  });
  return change ? suivantes : null;
}

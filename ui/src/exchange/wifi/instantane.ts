// The copy of the owner's data handed to the local-network server: accounts, invitations, the
// organisation settings, every module table without training records, tombstones.

import type { Compte } from '../../access/comptes';
import { CLE_STRUCTURE } from '../../access/proprietaire';
import { type Structure, fusionnerStructure } from '../../access/structure';
import { invitationsChargees } from '../../access/equipe/depotInvitations';
import { CLE_INVITATIONS, type Invitation, lireInvitations } from '../../access/equipe/invitations';
import {
  type Fiche,
  type Magasin,
  TABLE_COMPTES,
  TABLE_META,
  TABLE_PARAMETRES,
  catalogueModules,
  lireTombstones,
} from '../../core';
import { PRODUIT } from '../../platform/produit';

export interface Instantane {
  app_nom: string;
  app_version: string;
  identifiant_paquet: string;
  structure: Structure;
  comptes: Compte[];
  invitations: (Invitation & { expire_le_ms: number })[];
  tables: Record<string, Fiche[]>;
  tombstones: unknown[];
}

/** The invitation's own `expire_le_ms`, else the instant of its `expire_le`. */
function avecExpirationMs(i: Invitation): Invitation & { expire_le_ms: number } {
  if (typeof i.expire_le_ms === 'number' && Number.isFinite(i.expire_le_ms)) return i;
  const ms = Date.parse(i.expire_le);
  return { ...i, expire_le_ms: Number.isFinite(ms) ? ms : 0 };
}

/**
 * `structureEnMemoire`: what the screens hold, used when no row is stored yet. The invitation
 * list is the stored one, or the one in memory when the meta row is absent.
 */
export async function construireInstantane(m: Magasin, structureEnMemoire?: Structure): Promise<string> {
  const ligneStructure = await m.lire<{ valeur: unknown }>(TABLE_PARAMETRES, CLE_STRUCTURE);
  const comptes = await m.lireTout<Compte>(TABLE_COMPTES);
  const ligneInvitations = await m.lire<{ valeur: unknown }>(TABLE_META, CLE_INVITATIONS);
  const invitations = Array.isArray(ligneInvitations?.valeur) ? await lireInvitations(m) : invitationsChargees();
  const tables: Record<string, Fiche[]> = {};
  for (const module of catalogueModules) {
    tables[module.table] = (await m.lireTout<Fiche>(module.table)).filter((f) => f.est_formation !== true);
  }
  const instantane: Instantane = {
    app_nom: PRODUIT.nom,
    app_version: PRODUIT.version,
    identifiant_paquet: PRODUIT.identifiant,
    structure: ligneStructure
      ? fusionnerStructure(ligneStructure.valeur)
      : (structureEnMemoire ?? fusionnerStructure(null)),
    comptes,
    invitations: invitations.map(avecExpirationMs),
    tables,
    tombstones: await lireTombstones(m),
  };
  return JSON.stringify(instantane);
}

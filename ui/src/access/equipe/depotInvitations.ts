// The invitation list held in memory for the rest of the interface (the local-network snapshot
// carries it): loaded at start-up, read again after each change made on the team screen, and
// replaced whole by the host integration when the server reports a new list.

import { type Magasin, TABLE_META } from '../../core';
import { type Invitation, LIMITE_INVITATIONS, ecrireInvitations, estInvitation, lireInvitations } from './invitations';

let chargees: readonly Invitation[] = [];

export async function chargerInvitations(m: Magasin): Promise<readonly Invitation[]> {
  chargees = await lireInvitations(m);
  return chargees;
}

export function invitationsChargees(): readonly Invitation[] {
  return chargees;
}

/** Stores a list received from outside; entries of another shape are dropped, the rest kept in order. */
export async function remplacerInvitations(m: Magasin, recue: unknown): Promise<readonly Invitation[]> {
  const liste = Array.isArray(recue) ? recue.filter(estInvitation).slice(0, LIMITE_INVITATIONS) : [];
  await m.transaction([TABLE_META], (p) => ecrireInvitations(p, liste));
  chargees = liste;
  return chargees;
}

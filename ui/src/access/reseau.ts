// Seam for the Wi-Fi device client. When the interface is served to a phone by the owner's
// desktop, that client recognises it at start-up and supplies the join screen, the account and
// the settings received from the host. Until it is plugged in, every window is a main device.

import type { ComponentType } from 'preact';
import type { Compte } from './comptes';
import type { Structure } from './structure';

export interface SessionAppareilRejoint {
  /** The logged-in collaborator, or null while the join and login screen must show. */
  compte: Compte | null;
  structure?: Structure;
  /** Link to the host, for the home card "Mode collaborateur". */
  enLigne: boolean;
}

export interface ClientAppareilRejoint {
  /** Start-up step: a session when this window is a device joined to another one, else null. */
  detecter(): Promise<SessionAppareilRejoint | null>;
  EcranRejoindre: ComponentType<{ surConnexion(session: SessionAppareilRejoint): void }>;
  /** The banner shown above the header while joined. */
  Banniere: ComponentType;
  /** Per module id, the non-training records of the host's snapshot. */
  compterFiches(): Record<string, number>;
  deconnecter(message: string): Promise<void>;
}

let client: ClientAppareilRejoint | null = null;

export function brancherClientReseau(c: ClientAppareilRejoint): void {
  client = c;
}

export function clientReseau(): ClientAppareilRejoint | null {
  return client;
}

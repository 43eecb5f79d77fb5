// Places on the team screen that other work fills in: the local-network sharing card (server
// badge, start/stop, connected devices) and the synchronisation package buttons. Until they are
// plugged in, the screen shows the card's heading and its message line only.

import type { ComponentType } from 'preact';

export interface PropsEmplacement {
  /** Shows a text in the screen's message line. */
  signaler(message: string): void;
}

export interface PartageWifiEquipe {
  /** Badge and start/stop button, in the card's heading row. */
  Commandes: ComponentType<PropsEmplacement>;
  /** Connected devices, under the message line (shown only while the server runs). */
  Appareils: ComponentType<PropsEmplacement>;
  /** The server's base address while it runs, else null (links then use the page's origin). */
  adresseServeur(): string | null;
  /**
   * Called after accounts or invitations changed: while the server runs, send it a fresh
   * snapshot, and with `collecter` also collect the devices' pending changes at once.
   */
  apresChangementEquipe(options: { collecter: boolean }): Promise<void>;
  /** Calls `f` whenever a device changed accounts in the store (a first access); answers the unsubscribe. */
  suivreComptes?(f: () => void): () => void;
}

export interface EmplacementsEquipe {
  wifi?: PartageWifiEquipe;
  Paquets?: ComponentType<PropsEmplacement>;
}

let emplacements: EmplacementsEquipe = {};

export function brancherEmplacementsEquipe(e: EmplacementsEquipe): void {
  emplacements = { ...emplacements, ...e };
}

export function emplacementsEquipe(): EmplacementsEquipe {
  return emplacements;
}

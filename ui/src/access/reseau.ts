// Seam for the Wi-Fi device client. When the interface is served to a phone by the owner's
// desktop, that client recognises it at start-up and supplies the join screen, the account and
// the settings received from the host. Until it is plugged in, every window is a main device.

import type { ComponentType } from 'preact';
import type { Fiche } from '../core';
import type { Compte } from './comptes';
import type { Structure } from './structure';

export interface SessionAppareilRejoint {
  /** The logged-in collaborator, or null while the join and login screen must show. */
  compte: Compte | null;
  structure?: Structure;
  /** Link to the host, for the home card "Mode collaborateur". */
  enLigne: boolean;
}

/** A save or a deletion sent to the host instead of the local store. */
export type ChangementHote =
  | { type: 'upsert'; table: string; record: Fiche; base_version?: number }
  | { type: 'delete'; table: string; id: string };

export interface ResultatMutation {
  ok: boolean;
  /** The host could not be reached: the change waits in the device's queue. */
  horsLigne?: boolean;
  /** Version conflict: the conflict dialog now holds the item. */
  conflit?: boolean;
  /**
   * With a conflict: ends when the user has answered the dialog. `regle` is false when the
   * choice was put off; this device's version then stays kept until it is settled.
   */
  reglement?: Promise<{ regle: boolean; message: string }>;
  record?: Fiche;
  /** French text to show, when there is one. */
  message?: string;
}

/** What the module screens of a joined device read and write in place of the local store. */
export interface SourceHote {
  /** The host's records of a table, the waiting changes laid over them. */
  fiches(table: string): readonly Fiche[];
  envoyerMutation(changement: ChangementHote): Promise<ResultatMutation>;
  /**
   * Called whenever the records or the link change (refresh, queue, conflict settled); `tables`
   * names the only tables that changed, when that is known.
   */
  abonnerDonnees(ecouteur: (tables?: ReadonlySet<string>) => void): () => void;
  /**
   * Resolves once `fiches(table)` holds the host's table, read on its own when the whole snapshot
   * has not come yet; `premieres` gets its newest records meanwhile, to be drawn first.
   */
  lireTable?(table: string, premieres?: (fiches: readonly Fiche[]) => void): Promise<void>;
}

export interface ClientAppareilRejoint extends SourceHote {
  /** Start-up step: a session when this window is a device joined to another one, else null. */
  detecter(): Promise<SessionAppareilRejoint | null>;
  EcranRejoindre: ComponentType<{ surConnexion(session: SessionAppareilRejoint): void }>;
  /** The banner shown above the header while joined. */
  Banniere: ComponentType;
  /** Per module id, the non-training records of the host's snapshot. */
  compterFiches(): Record<string, number>;
  deconnecter(message: string): Promise<void>;
  /** Session changes decided by the client itself: link up or down, session ended by the host. */
  abonnerSession(ecouteur: (session: SessionAppareilRejoint) => void): () => void;
}

let client: ClientAppareilRejoint | null = null;

export function brancherClientReseau(c: ClientAppareilRejoint): void {
  client = c;
}

export function clientReseau(): ClientAppareilRejoint | null {
  return client;
}

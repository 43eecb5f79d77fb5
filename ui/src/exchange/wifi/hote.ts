// The owner's side of the local-network mode: the server's status as last received, the toggle,
// the revocation of a device, the snapshot pushes and the two-second pull cycle. One instance per
// window (`hoteWifi`); start-up hands it the store and asks the server's status, so a reloaded
// window finds a running server and resumes the cycle.
//
// A snapshot is pushed only when the server's copy may differ from the store: something it
// carries changed (the store's announcements say so), the pull brought devices' changes, or this
// window has not pushed yet (a reloaded window does not know what the server holds). A cycle
// with nothing to do sends nothing across the bridge but its pull.

import type { Structure } from '../../access/structure';
import { ACTIONS_JOURNAL, type Magasin, UTILISATEUR_SANS_SESSION, journaliser } from '../../core';
import { invoke, pontDisponible } from '../../platform/pont';
import { fileConflits } from '../conflits';
import { type BilanCycle, CycleWifi, type PontTirage } from './cycle';
import { InstantaneSuivi } from './instantane';
import { type SessionWifi, type StatutWifi, libelleAppareil, lireStatut, statutParDefaut } from './statut';

export const PERIODE_CYCLE_MS = 2000;
export const PORT_WIFI = 47820;

export const MESSAGES_WIFI = {
  sansPont:
    "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.",
  arrete: 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.',
  actif: (url: string) =>
    `Partage Wi-Fi local actif sur ${url}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
  echec: (raison: string) => `Impossible de basculer le serveur Wi-Fi local : ${raison}`,
  revoque: (libelle: string) => `Appareil « ${libelle} » déconnecté et révoqué immédiatement.`,
  echecRevocation: (raison: string) => `Révocation impossible : ${raison}`,
} as const;

/** The native commands of the local-network mode. */
export interface PontHote extends PontTirage {
  disponible(): boolean;
  majSnapshot(snapshotJson: string): Promise<string>;
  demarrer(port: number, snapshotJson: string): Promise<string>;
  arreter(): Promise<void>;
  etat(): Promise<string>;
  revoquer(token: string): Promise<void>;
}

export const pontNatif: PontHote = {
  disponible: pontDisponible,
  demarrer: (port, snapshotJson) => invoke('demarrer_serveur_wifi', { port, snapshotJson }),
  arreter: () => invoke('arreter_serveur_wifi'),
  etat: () => invoke('etat_serveur_wifi'),
  tirer: () => invoke('tirer_mutations_wifi'),
  confirmer: (accuseJson) => invoke('confirmer_mutations_wifi', { accuseJson }),
  majSnapshot: (snapshotJson) => invoke('maj_snapshot_wifi', { snapshotJson }),
  revoquer: (token) => invoke('revoquer_session_wifi', { token }),
};

export interface BranchementHote {
  magasin: Magasin;
  /** Records changed by the devices: counts and lists read again. */
  apresFiches?(): void | Promise<void>;
  /** Accounts changed by the devices (first access). */
  apresComptes?(): void | Promise<void>;
}

const raison = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class HoteWifi {
  private statutCourant: StatutWifi = statutParDefaut();
  private readonly abonnes = new Set<(s: StatutWifi) => void>();
  private branchement: BranchementHote | null = null;
  private cycleCourant: CycleWifi | null = null;
  private minuterie: ReturnType<typeof setInterval> | null = null;
  private structureEnMemoire: Structure | undefined;
  private readonly suiveursComptes = new Set<() => void>();
  /** The snapshot kept between pushes: from the first push until sharing is switched off. */
  private suivi: InstantaneSuivi | null = null;
  /** The version of `suivi` the server holds; null when not known (nothing pushed yet). */
  private versionPoussee: number | null = null;
  /** Pushes one after the other, so the server is left with the last one built. */
  private fileEnvoi: Promise<unknown> = Promise.resolve();
  private cyclesFinis = 0;
  /** The last cycle's failure, kept for the tests and for a person looking at the window. */
  derniereErreur: unknown = null;

  constructor(
    private readonly pont: PontHote = pontNatif,
    private readonly periodeMs = PERIODE_CYCLE_MS,
  ) {}

  statut(): StatutWifi {
    return this.statutCourant;
  }

  abonner(f: (s: StatutWifi) => void): () => void {
    this.abonnes.add(f);
    return () => void this.abonnes.delete(f);
  }

  suivreComptes(f: () => void): () => void {
    this.suiveursComptes.add(f);
    return () => void this.suiveursComptes.delete(f);
  }

  adresseServeur(): string | null {
    return this.statutCourant.actif && this.statutCourant.url_base ? this.statutCourant.url_base : null;
  }

  /** Start-up: the store to work on, then the server's status (a running one resumes its cycle). */
  async reprendre(b: BranchementHote): Promise<void> {
    this.branchement = b;
    this.oublierInstantane();
    this.cycleCourant = new CycleWifi(b.magasin, this.pont, {
      pousser: (serveurModifie) => this.envoyer(serveurModifie),
      apresFiches: b.apresFiches,
      apresComptes: async () => {
        await b.apresComptes?.();
        for (const f of this.suiveursComptes) f();
      },
      surStatut: (sessions, revision) => {
        const avant = this.statutCourant;
        if (!avant.actif) return;
        const suivant = {
          ...avant,
          ...(sessions ? { sessions } : {}),
          ...(revision !== undefined ? { revision } : {}),
        };
        // An idle cycle leaves the card as it is.
        if (suivant.revision === avant.revision && JSON.stringify(suivant.sessions) === JSON.stringify(avant.sessions))
          return;
        this.changerStatut(suivant);
      },
      surRefus: (r) => console.warn(r),
      // Settled by the dialog's own road on this store (no network resolver on the owner's window).
      // One item per record: a record changed again shows as it now stands.
      surConflit: (item) => fileConflits.garder([item]),
    });
    if (!this.pont.disponible()) return;
    let statut = statutParDefaut();
    try {
      statut = lireStatut(await this.pont.etat());
    } catch {
      // The default status is shown.
    }
    this.changerStatut(statut);
  }

  /** The settings as the screens hold them: the snapshot's fallback while none is stored. */
  adopterStructure(s: Structure): Promise<void> {
    this.structureEnMemoire = s;
    return this.pousser();
  }

  /** Pull cycles ended in this window, failed ones included (the card shows it to the test suites). */
  cyclesTermines(): number {
    return this.cyclesFinis;
  }

  /** One pull cycle now; null when one is already running. */
  async tirerEtAppliquer(): Promise<BilanCycle | null> {
    if (!this.cycleCourant) return null;
    let bilan: BilanCycle | null;
    try {
      bilan = await this.cycleCourant.tirerEtAppliquer();
    } catch (e) {
      this.derniereErreur = e;
      this.cycleTermine();
      throw e;
    }
    if (bilan) {
      this.derniereErreur = null;
      this.cycleTermine();
    }
    return bilan;
  }

  private cycleTermine(): void {
    this.cyclesFinis++;
    for (const f of this.abonnes) f(this.statutCourant);
  }

  /** While the server runs: the snapshot if it changed. Failures wait for the next cycle's push. */
  async pousser(): Promise<void> {
    if (!this.statutCourant.actif || !this.pont.disponible()) return;
    // Accounts, invitations or settings may have changed in memory alone.
    this.suivi?.relireParties();
    try {
      await this.envoyer(false);
    } catch {
      // The cycle pushes again within two seconds.
    }
  }

  private suiviInstantane(): InstantaneSuivi {
    const m = this.branchement?.magasin;
    if (!m) throw new Error('Magasin local non ouvert.');
    this.suivi ??= new InstantaneSuivi(m, () => this.structureEnMemoire);
    return this.suivi;
  }

  /** Runs `travail` after the pushes already asked for. */
  private enFile<R>(travail: () => Promise<R>): Promise<R> {
    const suite = this.fileEnvoi.then(travail);
    this.fileEnvoi = suite.catch(() => undefined);
    return suite;
  }

  /** Pushes the snapshot unless the server holds it already; `force` pushes it all the same. */
  private envoyer(force: boolean): Promise<void> {
    return this.enFile(async () => {
      // Asked before the stop: a stopped server is fed again by the next start.
      if (!this.statutCourant.actif) return;
      const suivi = this.suiviInstantane();
      const version = await suivi.actualiser();
      if (!force && version === this.versionPoussee) return;
      await this.pont.majSnapshot(suivi.texte());
      if (this.suivi === suivi) this.versionPoussee = version;
    });
  }

  /** Sharing off: the copy goes (its memory with it); the next start reads the store again. */
  private oublierInstantane(): void {
    this.suivi?.fermer();
    this.suivi = null;
    this.versionPoussee = null;
  }

  /** After accounts or invitations changed on the team screen. */
  async apresChangementEquipe({ collecter }: { collecter: boolean }): Promise<void> {
    if (!this.statutCourant.actif) return;
    await this.pousser();
    if (collecter) await this.tirerEtAppliquer().catch(() => undefined);
  }

  /** The owner's own records changed: the devices get them at once rather than within two seconds. */
  signalerChangementLocal(): void {
    if (this.statutCourant.actif) void this.tirerEtAppliquer().catch(() => undefined);
  }

  /** The toggle; answers the message to show. */
  async basculer(utilisateur: string | null): Promise<string> {
    if (!this.pont.disponible()) return MESSAGES_WIFI.sansPont;
    const m = this.branchement?.magasin;
    if (!m) return MESSAGES_WIFI.echec('magasin local non ouvert.');
    const qui = utilisateur || UTILISATEUR_SANS_SESSION;
    try {
      if (this.statutCourant.actif) {
        await this.pont.arreter();
        this.changerStatut(statutParDefaut());
        this.oublierInstantane();
        await journaliser(m, {
          utilisateur: qui,
          action: ACTIONS_JOURNAL.arretWifiLocal,
          cible: 'serveur_lan',
          details: 'arrete',
        });
        return MESSAGES_WIFI.arrete;
      }
      const statut = await this.enFile(async () => {
        const suivi = this.suiviInstantane();
        const version = await suivi.actualiser();
        const lu = lireStatut(await this.pont.demarrer(PORT_WIFI, suivi.texte()));
        this.versionPoussee = version;
        return lu;
      });
      this.changerStatut(statut);
      await journaliser(m, {
        utilisateur: qui,
        action: ACTIONS_JOURNAL.demarrageWifiLocal,
        cible: statut.url_base,
        details: 'actif',
      });
      return MESSAGES_WIFI.actif(statut.url_base);
    } catch (e) {
      return MESSAGES_WIFI.echec(raison(e));
    }
  }

  /**
   * Revokes one device. The journal names it by account, device and login time: a session reloaded
   * by the server shows a digest where the token was, and no token material belongs in the journal.
   */
  async revoquer(session: SessionWifi, utilisateur: string | null): Promise<string> {
    const m = this.branchement?.magasin;
    if (!m || !this.pont.disponible()) return MESSAGES_WIFI.echecRevocation('serveur Wi-Fi indisponible.');
    const libelle = libelleAppareil(session);
    try {
      await this.pont.revoquer(session.token);
    } catch (e) {
      return MESSAGES_WIFI.echecRevocation(raison(e));
    }
    this.changerStatut({
      ...this.statutCourant,
      sessions: this.statutCourant.sessions.filter((s) => s.token !== session.token),
    });
    const ouverte = Number.isFinite(session.cree_le_ms) ? new Date(session.cree_le_ms).toISOString() : 'inconnue';
    await journaliser(m, {
      utilisateur: utilisateur || UTILISATEUR_SANS_SESSION,
      action: ACTIONS_JOURNAL.revocationAppareilWifi,
      cible: libelle,
      details: `session ouverte le ${ouverte}`,
    });
    return MESSAGES_WIFI.revoque(libelle);
  }

  private changerStatut(s: StatutWifi): void {
    this.statutCourant = s;
    const doitTourner = s.actif && this.pont.disponible() && this.cycleCourant !== null;
    if (doitTourner && this.minuterie === null) {
      this.minuterie = setInterval(() => void this.tirerEtAppliquer().catch(() => undefined), this.periodeMs);
    } else if (!doitTourner && this.minuterie !== null) {
      clearInterval(this.minuterie);
      this.minuterie = null;
    }
    for (const f of this.abonnes) f(s);
  }

  /** Stops the cycle (tests, or a window that goes away). */
  arreterCycle(): void {
    if (this.minuterie !== null) clearInterval(this.minuterie);
    this.minuterie = null;
  }
}

export const hoteWifi = new HoteWifi();

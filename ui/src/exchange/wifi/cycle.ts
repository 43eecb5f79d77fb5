// The owner's pull cycle: take the changes the server accepted from devices, apply them to the
// store, tell the server which ones are stored, push a fresh snapshot when the server's copy may
// differ from the store.
//
// Nothing a device was told "ok" about is lost and nothing is applied twice: the server keeps each
// change until it is confirmed, and each change is applied with a mark under its op_uuid in the
// same transaction. A cycle cut anywhere (window closed, store error) pulls the same changes
// again next time; the marked ones are recognised and only confirmed. A change is confirmed only
// once the store reported the commit of what applied it, and the store's writes commit strictly
// (on disk), so a power cut after the confirmation loses nothing the device was told "ok" about.

import type { Compte } from '../../access/comptes';
import { chargerInvitations } from '../../access/equipe/depotInvitations';
import { ecrireInvitations, lireInvitations } from '../../access/equipe/invitations';
import {
  type Magasin,
  TABLE_COMPTES,
  TABLE_META,
  type IssueChangement,
  appliquerChangementDistant,
  appliquerChangementsDistants,
  appliquerVersementDistant,
  marquesDistantes,
  oublierMarquesDistantes,
  refuserChangementDistant,
} from '../../core';
import {
  type ControleChangement,
  controlerChangement,
  controlerVersement,
  estVersementTire,
  fusionnerComptes,
  fusionnerInvitations,
} from './controle';
import type { ConflitSync } from '../paquet';
import type { AccuseTirage, Brut, CorpsConfirmation, ReponseTirage } from '../../platform/apiWifi';
import type { SessionWifi } from './statut';

/** The two native commands the cycle uses. */
export interface PontTirage {
  tirer(): Promise<string>;
  confirmer(accuseJson: string): Promise<string>;
}

export interface SuiteCycle {
  /**
   * At the end of the cycle: the snapshot for the server, unless it already holds the store as
   * it stands. `serveurModifie`: the pull brought something, so the server's copy holds what the
   * devices sent, which the store may have taken otherwise or refused.
   */
  pousser(serveurModifie: boolean): Promise<void>;
  /** Records changed: the home counts and open lists read again. */
  apresFiches?(): void | Promise<void>;
  /** Accounts changed in the store. */
  apresComptes?(): void | Promise<void>;
  /** Sessions and revision from the pull. */
  surStatut?(sessions: SessionWifi[] | undefined, revision: number | undefined): void;
  /** A change refused by the owner's checks (its journal entry is written). */
  surRefus?(raison: string): void;
  /** A change applied to a record holding the owner's unseen replaced version: both, for the owner to settle. */
  surConflit?(item: ConflitSync): void;
}

export interface BilanCycle {
  appliquees: number;
  /** Received again and recognised by their mark. */
  deja: number;
  refusees: number;
  confirmees: number;
  /**
   * Applied to a record holding a version of the owner's that a device replaced unseen (offered in
   * the conflict dialog, and kept in the store until settled).
   */
  conflits: number;
}

/** After this many cycles failing on the same change, it is refused so the rest can go on. */
const ECHECS_AVANT_REFUS = 3;
/** Changes to one table applied in one transaction. */
const LOT_MAX = 200;

interface Tirage {
  mutations: unknown[];
  comptes_maj: unknown;
  invitations_maj: unknown;
  sessions?: SessionWifi[];
  revision?: number;
  accuse: { comptes: string | null; invitations: string | null };
}

function lireTirage(texte: string): Tirage {
  const brut: unknown = JSON.parse(texte);
  if (typeof brut !== 'object' || brut === null) throw new Error('Réponse de tirage illisible.');
  // Keys as the server's pull writes them (generated from its description); values checked here.
  const t = brut as Brut<ReponseTirage>;
  const accuse = (typeof t.accuse === 'object' && t.accuse !== null ? t.accuse : {}) as Brut<AccuseTirage>;
  return {
    mutations: Array.isArray(t.mutations) ? t.mutations : [],
    comptes_maj: t.comptes_maj,
    invitations_maj: t.invitations_maj,
    sessions: Array.isArray(t.sessions) ? (t.sessions as SessionWifi[]) : undefined,
    revision: typeof t.revision === 'number' ? t.revision : undefined,
    accuse: {
      comptes: typeof accuse.comptes === 'string' ? accuse.comptes : null,
      invitations: typeof accuse.invitations === 'string' ? accuse.invitations : null,
    },
  };
}

function opUuid(brut: unknown): string {
  const op = (brut as { op_uuid?: unknown } | null)?.op_uuid;
  return typeof op === 'string' ? op : '';
}

export class CycleWifi {
  private enCours = false;
  private marquesNettoyees = false;
  private readonly echecs = new Map<string, number>();
  private readonly signales = new Set<string>();

  constructor(
    private readonly magasin: Magasin,
    private readonly pont: PontTirage,
    private readonly suite: SuiteCycle,
  ) {}

  /** Null when the previous cycle is still running (nothing done). Rejects when the cycle stopped early. */
  async tirerEtAppliquer(): Promise<BilanCycle | null> {
    if (this.enCours) return null;
    this.enCours = true;
    try {
      return await this.cycle();
    } finally {
      this.enCours = false;
    }
  }

  private async cycle(): Promise<BilanCycle> {
    const m = this.magasin;
    const tirage = lireTirage(await this.pont.tirer());
    if (!this.marquesNettoyees) await this.oublierMarquesConfirmees(tirage.mutations);

    const bilan: BilanCycle = { appliquees: 0, deja: 0, refusees: 0, confirmees: 0, conflits: 0 };
    const confirmees: string[] = [];
    // Runs of accepted changes to one table, each applied in one transaction; a run that fails
    // is tried one change at a time to find the one that fails. A refused change is a run alone.
    const runs: { brut: unknown; controle: ControleChangement }[][] = [];
    for (const brut of tirage.mutations) {
      const controle = controlerChangement(brut);
      const dernier = runs.at(-1);
      const tete = dernier?.[0]?.controle;
      if (
        dernier &&
        tete?.ok &&
        controle.ok &&
        tete.changement.table === controle.changement.table &&
        dernier.length < LOT_MAX
      )
        dernier.push({ brut, controle });
      else runs.push([{ brut, controle }]);
    }
    let erreur: unknown = null;
    for (const run of runs) {
      if (erreur !== null) break;
      const lot = run.flatMap((e) => (e.controle.ok ? [e.controle.changement] : []));
      const table = lot[0]?.table;
      if (table && lot.length > 1) {
        try {
          const issues = await appliquerChangementsDistants(this.magasin, table, lot);
          for (const [k, c] of lot.entries()) {
            this.compter(bilan, c.table, issues[k]);
            this.echecs.delete(c.op_uuid);
            confirmees.push(c.op_uuid);
          }
          continue;
        } catch {
          // One by one below.
        }
      }
      for (const e of run) {
        erreur = await this.unParUn(e.brut, bilan, confirmees);
        if (erreur !== null) break;
      }
    }

    const accuse: CorpsConfirmation = { op_uuids: confirmees };
    if (erreur === null) {
      try {
        if (tirage.accuse.comptes && (await this.stockerComptes(tirage.comptes_maj)))
          accuse.comptes = tirage.accuse.comptes;
        if (tirage.accuse.invitations && (await this.stockerInvitations(tirage.invitations_maj)))
          accuse.invitations = tirage.accuse.invitations;
      } catch (e) {
        erreur = e;
      }
    }
    if (confirmees.length > 0 || accuse.comptes || accuse.invitations) {
      await this.pont.confirmer(JSON.stringify(accuse));
      bilan.confirmees = confirmees.length;
      // Confirmed: they never come back, their marks can go. Left behind by a crash, the next
      // window's first cycle removes them.
      await oublierMarquesDistantes(m, confirmees);
    }
    if (bilan.appliquees > 0) await this.suite.apresFiches?.();
    this.suite.surStatut?.(tirage.sessions, tirage.revision);
    await this.suite.pousser(
      tirage.mutations.length > 0 || tirage.accuse.comptes !== null || tirage.accuse.invitations !== null,
    );
    if (erreur !== null) throw erreur;
    return bilan;
  }

  private compter(bilan: BilanCycle, table: string, issue: IssueChangement | undefined): void {
    if (issue?.etat !== 'applique') {
      bilan.deja++;
      return;
    }
    bilan.appliquees++;
    // The owner's kept version against the record as it now stands: a new conflict, or one
    // already offered whose other side changed again.
    if (issue.conflit) {
      bilan.conflits++;
      this.suite.surConflit?.({ ...issue.conflit, table, source: 'wifi' });
    }
  }

  /** One change on its own; answers the error that stops the cycle, or null. */
  private async unParUn(brut: unknown, bilan: BilanCycle, confirmees: string[]): Promise<unknown> {
    // A payment is checked and applied apart: its effects are computed here, not sent.
    const controle = estVersementTire(brut) ? controlerVersement(brut) : controlerChangement(brut);
    const op = !controle.ok
      ? controle.op_uuid
      : 'versement' in controle
        ? controle.versement.op_uuid
        : controle.changement.op_uuid;
    try {
      if (controle.ok && 'versement' in controle) {
        const issue = await appliquerVersementDistant(this.magasin, controle.versement);
        if (issue.etat === 'applique') bilan.appliquees++;
        else if (issue.etat === 'deja') bilan.deja++;
        else {
          bilan.refusees++;
          this.suite.surRefus?.(issue.message);
        }
      } else if (controle.ok) {
        this.compter(
          bilan,
          controle.changement.table,
          await appliquerChangementDistant(this.magasin, controle.changement),
        );
      } else if (op) {
        if ((await refuserChangementDistant(this.magasin, controle)) === 'applique')
          this.suite.surRefus?.(controle.raison);
        bilan.refusees++;
      } else {
        // Cannot be confirmed without its op_uuid (the server never sends one so): told once.
        const cle = JSON.stringify(brut).slice(0, 200);
        if (!this.signales.has(cle)) this.suite.surRefus?.(controle.raison);
        this.signales.add(cle);
        return null;
      }
      this.echecs.delete(op);
      confirmees.push(op);
      return null;
    } catch (e) {
      const n = (this.echecs.get(op) ?? 0) + 1;
      this.echecs.set(op, n);
      if (n >= ECHECS_AVANT_REFUS && op && (await this.refuserApresEchecs(brut, op, e))) {
        bilan.refusees++;
        confirmees.push(op);
        return null;
      }
      // The rest waits for the next cycle, in order: a later change may depend on this one.
      return e;
    }
  }

  /** Marks of changes no longer pending were confirmed (the server only drops confirmed ones). */
  private async oublierMarquesConfirmees(pendantes: readonly unknown[]): Promise<void> {
    const enAttente = new Set(pendantes.map(opUuid));
    const marques = await marquesDistantes(this.magasin);
    await oublierMarquesDistantes(
      this.magasin,
      marques.filter((op) => !enAttente.has(op)),
    );
    this.marquesNettoyees = true;
  }

  private async refuserApresEchecs(brut: unknown, op: string, e: unknown): Promise<boolean> {
    const controle = controlerChangement(brut);
    const raison = `Modification Wi-Fi non appliquée après ${ECHECS_AVANT_REFUS} essais : ${e instanceof Error ? e.message : String(e)}`;
    try {
      await refuserChangementDistant(this.magasin, {
        op_uuid: op,
        utilisateur: controle.ok ? controle.changement.utilisateur : controle.utilisateur,
        cible: controle.ok ? `${controle.changement.table}` : controle.cible,
        raison: raison.slice(0, 500),
      });
    } catch {
      return false;
    }
    this.echecs.delete(op);
    this.suite.surRefus?.(raison);
    return true;
  }

  /** True once the received accounts are in the store (or nothing of them needed storing). */
  private async stockerComptes(recus: unknown): Promise<boolean> {
    if (!Array.isArray(recus)) return false;
    const m = this.magasin;
    const stockes = await m.lireTout<Compte>(TABLE_COMPTES);
    const changes = fusionnerComptes(stockes, recus);
    if (changes.length > 0) {
      await m.transaction([TABLE_COMPTES], (p) => p.mettreLot(TABLE_COMPTES, changes));
      await this.suite.apresComptes?.();
    }
    return true;
  }

  private async stockerInvitations(recues: unknown): Promise<boolean> {
    if (!Array.isArray(recues)) return false;
    const m = this.magasin;
    await m.transaction([TABLE_META], async (p) => {
      const suivantes = fusionnerInvitations(await lireInvitations(p), recues);
      if (suivantes) await ecrireInvitations(p, suivantes);
    });
    await chargerInvitations(m);
    return true;
  }
}

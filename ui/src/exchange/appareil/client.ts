// The device client: the session with the host, the host's tables kept in memory, every save and
// deletion sent to the host, the offline queue replayed in order when the host answers again,
// version conflicts handed to the conflict dialog, and the end of the session.
import type { Compte } from '../../access/comptes';
import type { ChangementHote, ResultatMutation, SessionAppareilRejoint } from '../../access/reseau';
import { type Structure, fusionnerStructure } from '../../access/structure';
import { type Fiche, catalogueModules, maintenantIso, nouvelUuid } from '../../core';
import type { ChoixConflit, FileConflits } from '../conflits';
import { messageResolution } from '../conflits';
import type { ConflitSync } from '../paquet';
import { versionDe } from '../paquet';
import * as api from './api';
import {
  type ConflitGarde,
  type MutationWifi,
  ajouterALaFile,
  appliquerMutation,
  ecrireConflitsGardes,
  ecrireFile,
  garderConflits,
  lireConflitsGardes,
  lireFile,
  superposerFile,
} from './file';

export const CLE_JETON = 'korvel-wifi-secondary-token';
export const PERIODE_SYNCHRO_MS = 4000;

export const MESSAGES = {
  sessionInactive: 'Session Wi-Fi non active.',
  revoqueEnvoi: 'Session révoquée ou expirée par le Propriétaire.',
  revoqueRejeu: 'Session révoquée ou expirée.',
  revoqueInstantane: 'Votre session a été révoquée ou a expiré.',
  horsLigne: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  conflit: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
  refus: "Action refusée par l'appareil maître.",
  deconnexion: "Vous avez été déconnecté de l'équipe.",
  conflitReporte:
    "Conflit reporté : votre version reste gardée sur cet appareil et vous sera proposée à nouveau à la prochaine ouverture de l'application.",
} as const;

export type IssueConflit = { regle: boolean; message: string };

type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface DependancesClient {
  api: Pick<typeof api, 'lireInstantane' | 'envoyer' | 'deconnecterHote'>;
  local: Stockage;
  session: Stockage;
  conflits: Pick<FileConflits, 'ajouter' | 'lire' | 'abonner'>;
  /** Tables of the host the device shows. */
  tables?: readonly string[];
}

const TABLES_MODULES = catalogueModules.map((m) => m.table);

function compteDepuis(j: Record<string, unknown>): Compte {
  const t = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    id: t(j.id),
    identifiant: t(j.identifiant),
    nom_affiche: t(j.nom_affiche) || t(j.nom_complet) || t(j.identifiant),
    nom_complet: t(j.nom_complet) || t(j.identifiant),
    role: t(j.role) || 'operateur',
    sel_hex: '',
    pin_hash_hex: '',
    actif: j.actif !== false,
    premier_acces: j.premier_acces === true,
    cree_le: t(j.cree_le),
  };
}

export class ClientAppareil {
  jeton: string | null = null;
  compte: Compte | null = null;
  structure: Structure | undefined;
  enLigne = true;
  /** For the join screen: why the last session ended. */
  message = '';
  /** Changes the host refused during a replay: they left the queue, the user must know. */
  alerte = '';
  private tablesHote: Record<string, unknown> = {};
  private tables: Record<string, Fiche[]> = {};
  private fileAttente: MutationWifi[];
  private readonly nomsTables: readonly string[];
  private readonly abonnesSession = new Set<(s: SessionAppareilRejoint) => void>();
  private readonly abonnesDonnees = new Set<() => void>();
  private minuterie: ReturnType<typeof setInterval> | null = null;
  private rejeuEnCours: Promise<void> | null = null;
  /** This device's versions that met a conflict and are not settled yet. */
  private conflitsGardes: ConflitGarde[];
  /** Saves waiting on the dialog's answer for their item. */
  private readonly attentes = new Map<ConflitSync, (issue: IssueConflit) => void>();

  constructor(private readonly dep: DependancesClient) {
    this.nomsTables = dep.tables ?? TABLES_MODULES;
    this.fileAttente = lireFile(dep.local);
    this.conflitsGardes = lireConflitsGardes(dep.local);
    // An item gone from the dialog without a settlement was put off.
    dep.conflits.abonner(() => {
      const presents = new Set(dep.conflits.lire());
      for (const [item, fin] of this.attentes)
        if (!presents.has(item)) {
          this.attentes.delete(item);
          fin({ regle: false, message: MESSAGES.conflitReporte });
        }
    });
  }

  /** The signed-in account's: a version kept for someone else is not offered to another. */
  get conflitsEnAttente(): readonly ConflitGarde[] {
    const qui = this.compte?.identifiant;
    return this.conflitsGardes.filter((g) => g.identifiant === undefined || g.identifiant === qui);
  }

  /** Kept until settled (a reload or a closed browser loses none), and shown in the dialog. */
  private garderConflits(items: readonly ConflitGarde[]): void {
    if (items.length === 0) return;
    this.conflitsGardes = garderConflits(this.conflitsGardes, items);
    ecrireConflitsGardes(this.dep.local, this.conflitsGardes);
    this.dep.conflits.ajouter(items);
    this.annoncerSession();
  }

  /** The kept version of this item's record, unless a later save of it met a conflict since. */
  private oublierConflit(item: ConflitSync): void {
    const local = JSON.stringify(item.local);
    const meme = (g: ConflitGarde) => g.table === item.table && g.id === item.id && JSON.stringify(g.local) === local;
    const suite = this.conflitsGardes.filter((g) => !meme(g));
    if (suite.length === this.conflitsGardes.length) return;
    this.conflitsGardes = suite;
    ecrireConflitsGardes(this.dep.local, suite);
    this.annoncerSession();
  }

  /**
   * The kept conflicts offered again (at the start of a session, or from the banner), each against
   * the host's copy of now when the snapshot has one. Those already in the dialog are not added twice.
   */
  proposerConflitsGardes(): void {
    const affiches = new Set(this.dep.conflits.lire().map((c) => `${c.table}\u0000${c.id}`));
    const items = this.conflitsEnAttente
      .filter((g) => !affiches.has(`${g.table}\u0000${g.id}`))
      .map((g) => {
        // The last snapshot may be older than the copy the conflict came with.
        const actuelle = this.hote(g.table).find((f) => f.id === g.id);
        return actuelle && versionDe(actuelle) > versionDe(g.distant) ? { ...g, distant: actuelle } : g;
      });
    this.dep.conflits.ajouter(items);
  }

  /** The host's rows of a table as last received, without the queue. */
  private hote(table: string): Fiche[] {
    const t = this.tablesHote[table];
    return Array.isArray(t)
      ? t.filter((f): f is Fiche => !!f && typeof f === 'object' && typeof f.id === 'string')
      : [];
  }

  get file(): readonly MutationWifi[] {
    return this.fileAttente;
  }

  sessionCourante(): SessionAppareilRejoint {
    return { compte: this.compte, structure: this.structure, enLigne: this.enLigne };
  }

  abonnerSession(e: (s: SessionAppareilRejoint) => void): () => void {
    this.abonnesSession.add(e);
    return () => void this.abonnesSession.delete(e);
  }

  abonnerDonnees(e: () => void): () => void {
    this.abonnesDonnees.add(e);
    return () => void this.abonnesDonnees.delete(e);
  }

  private annoncerSession(): void {
    const s = this.sessionCourante();
    for (const e of this.abonnesSession) e(s);
  }

  private annoncerDonnees(): void {
    for (const e of this.abonnesDonnees) e();
  }

  private changerEnLigne(enLigne: boolean): void {
    if (this.enLigne === enLigne) return;
    this.enLigne = enLigne;
    this.annoncerSession();
  }

  fiches(table: string): readonly Fiche[] {
    return this.tables[table] ?? [];
  }

  compterFiches(): Record<string, number> {
    const comptes: Record<string, number> = {};
    for (const m of catalogueModules)
      comptes[m.id] = this.fiches(m.table).filter((f) => f.est_formation !== true).length;
    return comptes;
  }

  jetonStocke(): string | null {
    try {
      return this.dep.session.getItem(CLE_JETON);
    } catch {
      return null;
    }
  }

  private garderJeton(jeton: string | null): void {
    try {
      if (jeton) this.dep.session.setItem(CLE_JETON, jeton);
      else this.dep.session.removeItem(CLE_JETON);
    } catch {
      // Without session storage the token lives in memory for this page only.
    }
  }

  private ecrireFile(file: MutationWifi[]): void {
    this.fileAttente = file;
    ecrireFile(this.dep.local, file);
  }

  /** The host's tables with the queue over them, and the screens told. */
  private recomposer(): void {
    this.tables = superposerFile(this.tablesHote, this.nomsTables, this.fileAttente);
    this.annoncerDonnees();
  }

  /** Start-up: a stored token reopens its session when the host still knows it. */
  async reprendre(): Promise<void> {
    const jeton = this.jetonStocke();
    if (!jeton) return;
    const r = await this.dep.api.lireInstantane(jeton);
    if (r.ok) {
      this.jeton = jeton;
      this.compte = compteDepuis(r.compte);
      this.structure = fusionnerStructure(r.structure);
      if (r.tables && typeof r.tables === 'object') this.tablesHote = r.tables as Record<string, unknown>;
      // The queue is laid over at the next refresh, as a fresh snapshot comes with it.
      this.tables = superposerFile(this.tablesHote, this.nomsTables, []);
      this.demarrerMinuterie();
      this.proposerConflitsGardes();
      return;
    }
    this.garderJeton(null);
    this.message = r.erreur;
  }

  /** After a login the host accepted. */
  ouvrir(jeton: string, compte: Record<string, unknown>, structure: unknown): SessionAppareilRejoint {
    this.garderJeton(jeton);
    this.jeton = jeton;
    this.compte = compteDepuis(compte);
    this.structure = fusionnerStructure(structure);
    this.message = '';
    this.alerte = '';
    this.enLigne = true;
    this.demarrerMinuterie();
    void this.rafraichirDepuisMaitre().then(() => this.proposerConflitsGardes());
    return this.sessionCourante();
  }

  private fermer(message: string): void {
    this.garderJeton(null);
    this.jeton = null;
    this.compte = null;
    this.tablesHote = {};
    this.tables = {};
    this.message = message;
    this.arreterMinuterie();
    this.annoncerSession();
    this.annoncerDonnees();
  }

  async rafraichirDepuisMaitre(): Promise<void> {
    const jeton = this.jeton;
    if (!jeton) return;
    const r = await this.dep.api.lireInstantane(jeton);
    if (this.jeton !== jeton) return;
    if (!r.ok) {
      if (r.revoque) this.fermer(r.erreur || MESSAGES.revoqueInstantane);
      else this.changerEnLigne(false);
      return;
    }
    this.structure = fusionnerStructure(r.structure);
    this.compte = compteDepuis(r.compte);
    this.tablesHote = r.tables && typeof r.tables === 'object' ? (r.tables as Record<string, unknown>) : {};
    this.enLigne = true;
    this.recomposer();
    this.annoncerSession();
  }

  private mutation(c: ChangementHote): MutationWifi {
    const base = { op_uuid: nouvelUuid(), table: c.table, cree_le: maintenantIso() };
    if (c.type === 'delete') return { ...base, type: 'delete', id: c.id };
    // A fresh operation id for every change: reusing the stored one would be taken as a repeat.
    const m: MutationWifi = { ...base, type: 'upsert', record: { ...c.record, op_uuid: base.op_uuid } };
    if (c.base_version !== undefined) m.base_version = c.base_version;
    return m;
  }

  async envoyerMutation(c: ChangementHote): Promise<ResultatMutation> {
    const jeton = this.jeton;
    if (!jeton) return { ok: false, message: MESSAGES.sessionInactive };
    const m = this.mutation(c);
    const r = await this.dep.api.envoyer(jeton, m, false);
    if ('revoque' in r) {
      this.fermer(r.erreur || MESSAGES.revoqueEnvoi);
      return { ok: false, message: r.erreur };
    }
    if ('horsLigne' in r) {
      this.ecrireFile(ajouterALaFile(this.fileAttente, m));
      this.tables = { ...this.tables, [m.table]: appliquerMutation(this.fiches(m.table), m) };
      this.changerEnLigne(false);
      this.annoncerDonnees();
      return { ok: true, horsLigne: true, record: m.record, message: MESSAGES.horsLigne };
    }
    if ('conflit' in r) {
      if (!m.record || !r.current) return { ok: false, conflit: true, message: MESSAGES.conflit };
      const item = this.itemConflit(m, r.current);
      const reglement = new Promise<IssueConflit>((fin) => this.attentes.set(item, fin));
      this.garderConflits([item]);
      return { ok: false, conflit: true, message: MESSAGES.conflit, reglement };
    }
    if (r.ok) {
      this.changerEnLigne(true);
      await this.rafraichirDepuisMaitre();
      return { ok: true, record: r.record ?? m.record };
    }
    return { ok: false, message: r.erreur || MESSAGES.refus };
  }

  private itemConflit(m: MutationWifi, current: Fiche): ConflitGarde {
    const local = m.record as Fiche;
    const item: ConflitGarde = { id: local.id, table: m.table, local, distant: current, source: 'wifi' };
    if (this.compte) item.identifiant = this.compte.identifiant;
    return item;
  }

  /** Sends the queue in order; stops at the first change the host cannot take yet. */
  rejouerBrouillons(): Promise<void> {
    // One replay at a time: a second one would only send the same changes again.
    this.rejeuEnCours ??= this.rejouer().finally(() => {
      this.rejeuEnCours = null;
    });
    return this.rejeuEnCours;
  }

  private async rejouer(): Promise<void> {
    const jeton = this.jeton;
    const lot = [...this.fileAttente];
    if (!jeton || lot.length === 0) return;
    const traites = new Set<string>();
    const conflits: ConflitGarde[] = [];
    const refus: string[] = [];
    let arret = false;
    for (const m of lot) {
      const r = await this.dep.api.envoyer(jeton, m, false);
      if ('revoque' in r) {
        this.fermer(r.erreur || MESSAGES.revoqueRejeu);
        return;
      }
      if ('horsLigne' in r) {
        this.changerEnLigne(false);
        arret = true;
        break;
      }
      if ('conflit' in r) {
        if (m.record && r.current) conflits.push(this.itemConflit(m, r.current));
      } else if (!r.ok) refus.push(r.erreur);
      traites.add(m.op_uuid);
    }
    // Changes queued while the replay ran stay, after the ones it could not send.
    this.ecrireFile(this.fileAttente.filter((m) => !traites.has(m.op_uuid)));
    this.garderConflits(conflits);
    if (refus.length > 0) this.alerte = `Modification refusée par l'appareil maître : ${refus.join(' ')}`;
    if (arret) this.recomposer();
    else await this.rafraichirDepuisMaitre();
    if (refus.length > 0) this.annoncerSession();
  }

  /** The timer's and the banner button's choice. */
  synchroniser(): Promise<void> {
    return this.fileAttente.length > 0 ? this.rejouerBrouillons() : this.rafraichirDepuisMaitre();
  }

  /** A "wifi" item of the conflict dialog: keep this device's version (forced) or take the host's. */
  async resoudreConflit(item: ConflitSync, choix: ChoixConflit): Promise<string> {
    const jeton = this.jeton;
    if (!jeton) throw new Error(MESSAGES.sessionInactive);
    // Either way the record's waiting saves are settled by this choice.
    this.ecrireFile(
      this.fileAttente.filter((m) => !(m.table === item.table && m.type === 'upsert' && m.record?.id === item.id)),
    );
    if (choix === 'local') {
      const op = nouvelUuid();
      const m: MutationWifi = {
        op_uuid: op,
        type: 'upsert',
        table: item.table,
        record: { ...item.local, op_uuid: op },
        base_version: versionDe(item.distant),
        cree_le: maintenantIso(),
      };
      const r = await this.dep.api.envoyer(jeton, m, true);
      // Out of reach: the chosen version waits in the queue, without a base so it is not refused again.
      if ('horsLigne' in r) {
        delete m.base_version;
        this.ecrireFile(ajouterALaFile(this.fileAttente, m));
      } else if ('revoque' in r) {
        this.fermer(r.erreur || MESSAGES.revoqueEnvoi);
        throw new Error(r.erreur || MESSAGES.revoqueEnvoi);
      } else if (!r.ok) {
        // Refused (role, content): the version was not stored, so it stays kept and the dialog says why.
        throw new Error(r.erreur || MESSAGES.refus);
      }
    }
    this.oublierConflit(item);
    await this.rafraichirDepuisMaitre();
    if (!this.enLigne) this.recomposer();
    const message = messageResolution(item.id, choix);
    const fin = this.attentes.get(item);
    this.attentes.delete(item);
    fin?.({ regle: true, message });
    return message;
  }

  fermerAlerte(): void {
    this.alerte = '';
    this.annoncerSession();
  }

  async deconnecterWifi(message: string): Promise<void> {
    const jeton = this.jeton ?? this.jetonStocke();
    this.fermer(message);
    if (jeton) await this.dep.api.deconnecterHote(jeton).catch(() => undefined);
  }

  demarrerMinuterie(): void {
    if (this.minuterie !== null) return;
    this.minuterie = setInterval(() => {
      if (this.jeton && this.compte) void this.synchroniser();
    }, PERIODE_SYNCHRO_MS);
  }

  arreterMinuterie(): void {
    if (this.minuterie !== null) clearInterval(this.minuterie);
    this.minuterie = null;
  }
}

// The device client: the session with the host, the host's tables kept in memory, every save and
// deletion sent to the host, the offline queue replayed in order when the host answers again,
// version conflicts handed to the conflict dialog, and the end of the session.
import type { Compte } from '../../access/comptes';
import type { ChangementHote, ResultatMutation, SessionAppareilRejoint } from '../../access/reseau';
import { type Structure, fusionnerStructure } from '../../access/structure';
import { type Fiche, catalogueModules, maintenantIso, nouvelUuid } from '../../core';
import { PAGE_TABLE_MAX } from '../../platform/apiWifi';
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
/** The first page of a table read: a screenful, drawn while the rest comes. */
export const PREMIERE_PAGE_HOTE = 60;
/** The pages after it: small enough that parsing one holds a phone's page only briefly. */
export const PAGE_SUITE_HOTE = Math.min(1000, PAGE_TABLE_MAX);
/** Reads begun again after the host's data changed under them, before the whole snapshot is asked. */
export const REPRISES_TABLE_MAX = 3;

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
  api: Pick<typeof api, 'lireInstantane' | 'envoyer' | 'deconnecterHote'> & Partial<Pick<typeof api, 'lireTable'>>;
  local: Stockage;
  session: Stockage;
  conflits: Pick<FileConflits, 'ajouter' | 'lire' | 'abonner'>;
  /** Tables of the host the device shows. */
  tables?: readonly string[];
}

const TABLES_MODULES = catalogueModules.map((m) => m.table);

const cleConflit = (c: { table: string; id: string }) => `${c.table}\u0000${c.id}`;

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

/** A table read in pages: its records at one revision, or why not. */
type TableLue =
  | { ok: true; fiches: Fiche[]; revision: number }
  /** The host's data changed since the revision asked: read again from the first page. */
  | { ok: false; change: true }
  /** Refused or not adding up: the whole snapshot brings the table instead. */
  | { ok: false; change?: undefined; illisible: true }
  /** Session ended or host out of reach: already dealt with. */
  | { ok: false; change?: undefined; illisible?: undefined };

const ILLISIBLE = { ok: false, illisible: true } as const;

/** A table being read: whoever opens its module meanwhile draws its first page too. */
interface LectureTable {
  fin: Promise<TableLue>;
  /** The first page, once in (without the queue). */
  premiere: readonly Fiche[] | null;
  abonnes: ((fiches: readonly Fiche[]) => void)[];
  /** A module screen waits on it: that screen reads the table itself when it is in. */
  demandee: boolean;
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
  /** A whole snapshot was taken since the session opened, and its revision if it said one. */
  private instantaneRecu = false;
  private revisionHote: number | null = null;
  /** The revision each held table was read at (a snapshot's, or its own read's). */
  private readonly revisionsTables = new Map<string, number>();
  /** Tables being read in pages. */
  private readonly lectures = new Map<string, LectureTable>();
  private rafraichissement: Promise<void> | null = null;
  private rafraichissementSuivant: Promise<void> | null = null;
  /** The queue each held table was last laid over with. */
  private readonly filesComposees = new Map<string, readonly MutationWifi[]>();
  private fileAttente: MutationWifi[];
  private readonly nomsTables: readonly string[];
  private readonly abonnesSession = new Set<(s: SessionAppareilRejoint) => void>();
  private readonly abonnesDonnees = new Set<(tables?: ReadonlySet<string>) => void>();
  private minuterie: ReturnType<typeof setInterval> | null = null;
  private rejeuEnCours: Promise<void> | null = null;
  /** This device's versions that met a conflict and are not settled yet. */
  private conflitsGardes: ConflitGarde[];
  /** Kept conflicts put off in this session: the banner offers them again, a refresh does not. */
  private readonly reportes = new Set<string>();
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
          this.reportes.add(cleConflit(item));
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
   * the host's copy of now when the snapshot has one. Those already in the dialog are not added twice;
   * `horsReportes`: nor those put off since the page opened (the session's first refresh).
   */
  proposerConflitsGardes(horsReportes = false): void {
    const affiches = new Set(this.dep.conflits.lire().map(cleConflit));
    if (!horsReportes) this.reportes.clear();
    const items = this.conflitsEnAttente
      .filter((g) => !affiches.has(cleConflit(g)) && !this.reportes.has(cleConflit(g)))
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

  /** `tables`: the only tables that changed, when the client knows (else any may have). */
  abonnerDonnees(e: (tables?: ReadonlySet<string>) => void): () => void {
    this.abonnesDonnees.add(e);
    return () => void this.abonnesDonnees.delete(e);
  }

  private annoncerSession(): void {
    const s = this.sessionCourante();
    for (const e of this.abonnesSession) e(s);
  }

  private annoncerDonnees(tables?: ReadonlySet<string>): void {
    for (const e of this.abonnesDonnees) e(tables);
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

  /** The host's tables with the queue over them, and the screens told (of `tables` and those the queue moved on). */
  private recomposer(tables?: ReadonlySet<string>): void {
    this.tables = superposerFile(this.tablesHote, this.nomsTables, this.fileAttente);
    let changees: Set<string> | undefined;
    if (tables) {
      changees = new Set(tables);
      for (const t of this.nomsTables) if (this.filesComposees.get(t) !== this.fileAttente) changees.add(t);
      if (changees.size === this.nomsTables.length) changees = undefined;
    }
    for (const t of this.nomsTables) this.filesComposees.set(t, this.fileAttente);
    this.annoncerDonnees(changees);
  }

  private fileBougee(): boolean {
    return this.nomsTables.some((t) => this.filesComposees.get(t) !== this.fileAttente);
  }

  /**
   * Start-up: a stored token reopens its session when the host still knows it. Only the account
   * and settings are awaited; the tables follow in the background, or on their own for a module.
   */
  async reprendre(): Promise<void> {
    const jeton = this.jetonStocke();
    if (!jeton) return;
    const r = await this.dep.api.lireInstantane(jeton, { sansTables: true });
    if (r.ok) {
      this.jeton = jeton;
      this.compte = compteDepuis(r.compte);
      this.structure = fusionnerStructure(r.structure);
      if (r.tables && typeof r.tables === 'object') {
        this.prendreTables(r.tables as Record<string, unknown>, r.revision);
        // The queue is laid over at the next refresh, as a fresh snapshot comes with it.
        this.tables = superposerFile(this.tablesHote, this.nomsTables, []);
        this.proposerConflitsGardes();
      }
      this.demarrerMinuterie();
      // Kept conflicts are offered against the host's copies of now, once they are in.
      void this.rafraichirDepuisMaitre().then(() => this.proposerConflitsGardes(true));
      return;
    }
    this.garderJeton(null);
    this.message = r.erreur;
  }

  /** A whole snapshot's tables, and the ones it changed against those held (all when unknown). */
  private prendreTables(tables: Record<string, unknown>, revision: unknown): ReadonlySet<string> | undefined {
    const r = typeof revision === 'number' && Number.isSafeInteger(revision) ? revision : null;
    // A table read on its own at this very revision holds the same records.
    const changees = r === null ? undefined : new Set(this.nomsTables.filter((t) => this.revisionsTables.get(t) !== r));
    this.tablesHote = tables;
    this.instantaneRecu = true;
    this.revisionHote = r;
    this.revisionsTables.clear();
    if (r !== null) for (const t of this.nomsTables) this.revisionsTables.set(t, r);
    return changees;
  }

  /**
   * Makes `fiches(table)` hold the host's table: at once when it is held, else read in pages at one
   * revision (a large store's whole snapshot is long to come and to parse), the first page handed
   * to `premieres` to be drawn while the rest comes.
   */
  async lireTable(table: string, premieres?: (fiches: readonly Fiche[]) => void): Promise<void> {
    const jeton = this.jeton;
    if (!jeton || !this.dep.api.lireTable || this.instantaneRecu || this.revisionsTables.has(table)) return;
    let attente = premieres;
    const dessiner = (f: readonly Fiche[]) => {
      attente = undefined;
      premieres?.(f);
    };
    // Changed under the read: begun again (the first page drawn from whichever read brings one
    // first), a few times, then left to the refresh.
    for (let essai = 0; essai < REPRISES_TABLE_MAX; essai++) {
      const lecture = this.lectures.get(table) ?? this.commencerLecture(jeton, table, undefined);
      lecture.demandee = true;
      if (attente) {
        if (lecture.premiere) dessiner(this.superposer(table, lecture.premiere));
        else lecture.abonnes.push(dessiner);
      }
      const lue = await lecture.fin;
      if (lue.ok || !lue.change || this.jeton !== jeton) return;
    }
    await this.rafraichirDepuisMaitre();
  }

  /** One read of a table in pages, at `revision` when given (else the first page's), kept when whole. */
  private commencerLecture(jeton: string, table: string, revision: number | undefined): LectureTable {
    const lecture: LectureTable = { fin: Promise.resolve({ ok: false }), premiere: null, abonnes: [], demandee: false };
    lecture.fin = this.lirePages(jeton, table, revision, lecture)
      .then((lue) => {
        if (lue.ok && this.jeton === jeton) this.garderTable(table, lue.fiches, lue.revision);
        return lue;
      })
      .finally(() => {
        if (this.lectures.get(table) === lecture) this.lectures.delete(table);
      });
    this.lectures.set(table, lecture);
    return lecture;
  }

  private async lirePages(
    jeton: string,
    table: string,
    revisionDemandee: number | undefined,
    lecture: LectureTable,
  ): Promise<TableLue> {
    const lireTable = this.dep.api.lireTable;
    if (!lireTable) return { ok: false };
    const lues: Fiche[] = [];
    const ids = new Set<string>();
    let revision = revisionDemandee;
    let total = -1;
    let nombre = PREMIERE_PAGE_HOTE;
    for (;;) {
      const r = await lireTable(jeton, { table, debut: lues.length, nombre, revision });
      if (this.jeton !== jeton) return { ok: false };
      if (!r.ok) {
        if ('revoque' in r) this.fermer(r.erreur || MESSAGES.revoqueInstantane);
        else if ('change' in r) return { ok: false, change: true };
        else if ('horsLigne' in r) this.changerEnLigne(false);
        else return ILLISIBLE;
        return { ok: false };
      }
      // One revision has one total, every page full but the last, and no record twice: a host
      // answering otherwise is not read on.
      if ((total >= 0 && r.total !== total) || (revision !== undefined && r.revision !== revision)) return ILLISIBLE;
      if (r.fiches.length < nombre && lues.length + r.fiches.length < r.total) return ILLISIBLE;
      for (const f of r.fiches) {
        if (ids.has(f.id)) return ILLISIBLE;
        ids.add(f.id);
      }
      if (total < 0) {
        revision = r.revision;
        total = r.total;
        lecture.premiere = r.fiches;
        if (r.fiches.length < total)
          for (const abonne of lecture.abonnes.splice(0)) abonne(this.superposer(table, r.fiches));
      }
      lues.push(...r.fiches);
      nombre = PAGE_SUITE_HOTE;
      if (lues.length >= total) return { ok: true, fiches: lues, revision: revision ?? r.revision };
    }
  }

  private superposer(table: string, fiches: readonly Fiche[]): Fiche[] {
    return superposerFile({ [table]: fiches }, [table], this.fileAttente)[table] ?? [];
  }

  /** A table read in pages, unless a snapshot as recent came meanwhile. */
  private garderTable(table: string, fiches: Fiche[], revision: number): void {
    if (this.instantaneRecu && (this.revisionHote === null || this.revisionHote > revision)) return;
    this.tablesHote = { ...this.tablesHote, [table]: fiches };
    this.revisionsTables.set(table, revision);
    // Not announced here: the screen that asked reads it next, and the refresh tells the others.
    this.tables = { ...this.tables, [table]: this.superposer(table, fiches) };
    this.filesComposees.set(table, this.fileAttente);
  }

  /** Resolves once no table is being read in pages (a large snapshot is parsed after them). */
  private async lecturesFinies(): Promise<void> {
    while (this.lectures.size > 0) await Promise.allSettled([...this.lectures.values()].map((l) => l.fin));
  }

  /**
   * Every table at `revision`, in pages: those held at it already are kept, a read of one in
   * progress is joined. Answers the tables this read brought itself (the others' screens were told
   * by their own read), or why it stopped.
   */
  private async lireToutesTables(
    jeton: string,
    revision: number,
  ): Promise<{ ok: true; changees: Set<string> } | { ok: false; change?: true; illisible?: true }> {
    const changees = new Set<string>();
    for (const table of this.nomsTables) {
      if (this.revisionsTables.get(table) === revision) continue;
      const enCours = this.lectures.get(table);
      if (enCours) {
        const lue = await enCours.fin;
        if (this.jeton !== jeton) return { ok: false };
        if (this.revisionsTables.get(table) === revision) {
          if (!enCours.demandee) changees.add(table);
          continue;
        }
        if (!lue.ok) return lue;
        return { ok: false, change: true };
      }
      const lecture = this.commencerLecture(jeton, table, revision);
      const lue = await lecture.fin;
      if (this.jeton !== jeton) return { ok: false };
      if (!lue.ok) return lue;
      if (!lecture.demandee) changees.add(table);
    }
    return { ok: true, changees };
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
    void this.rafraichirDepuisMaitre().then(() => this.proposerConflitsGardes(true));
    return this.sessionCourante();
  }

  private fermer(message: string): void {
    this.garderJeton(null);
    this.jeton = null;
    this.compte = null;
    this.tablesHote = {};
    this.tables = {};
    this.instantaneRecu = false;
    this.revisionHote = null;
    this.revisionsTables.clear();
    this.filesComposees.clear();
    // Reads still running for this session keep nothing (their token is no longer the client's).
    this.lectures.clear();
    this.message = message;
    this.arreterMinuterie();
    this.annoncerSession();
    this.annoncerDonnees();
  }

  /**
   * The host's data again. One refresh at a time: asked while one runs, a single next one follows
   * it (it starts after, so it sees whatever was sent meanwhile).
   */
  rafraichirDepuisMaitre(): Promise<void> {
    if (!this.rafraichissement) {
      const enCours = this.rafraichir().finally(() => {
        this.rafraichissement = null;
      });
      this.rafraichissement = enCours;
      return enCours;
    }
    const suivre = () => {
      this.rafraichissementSuivant = null;
      return this.rafraichirDepuisMaitre();
    };
    this.rafraichissementSuivant ??= this.rafraichissement.then(suivre, suivre);
    return this.rafraichissementSuivant;
  }

  /**
   * The account and settings, then, when the host's revision is not the one held, its tables in
   * pages at that revision; when they keep changing under the reads, the whole snapshot.
   */
  private async rafraichir(): Promise<void> {
    const jeton = this.jeton;
    if (!jeton) return;
    const parPages = this.dep.api.lireTable !== undefined;
    for (let essai = 0; ; essai++) {
      const entier = !parPages || essai >= REPRISES_TABLE_MAX;
      const r = await this.dep.api.lireInstantane(jeton, {
        revision: this.revisionHote ?? undefined,
        ...(entier ? { avantLecture: () => this.lecturesFinies() } : { sansTables: true }),
      });
      if (this.jeton !== jeton) return;
      if (!r.ok) {
        if (r.revoque) this.fermer(r.erreur || MESSAGES.revoqueInstantane);
        else this.changerEnLigne(false);
        return;
      }
      this.compte = compteDepuis(r.compte);
      this.enLigne = true;
      if (r.inchange) {
        // Nothing new on the host: the lists are drawn again only if the queue moved.
        if (this.fileBougee()) this.recomposer(new Set());
        this.annoncerSession();
        return;
      }
      this.structure = fusionnerStructure(r.structure);
      if (entier) {
        const changees = this.prendreTables(
          r.tables && typeof r.tables === 'object' ? (r.tables as Record<string, unknown>) : {},
          r.revision,
        );
        this.recomposer(changees);
        this.annoncerSession();
        return;
      }
      // Without a revision the tables cannot be read at one: the whole snapshot instead.
      if (typeof r.revision !== 'number' || !Number.isSafeInteger(r.revision)) {
        essai = REPRISES_TABLE_MAX - 1;
        continue;
      }
      const lues = await this.lireToutesTables(jeton, r.revision);
      if (this.jeton !== jeton) return;
      if (lues.ok) {
        this.instantaneRecu = true;
        this.revisionHote = r.revision;
        this.recomposer(lues.changees);
        this.annoncerSession();
        return;
      }
      // A table the host does not give in pages: the whole snapshot brings them all.
      if (lues.illisible) {
        essai = REPRISES_TABLE_MAX - 1;
        continue;
      }
      // Out of reach: the next refresh tries again.
      if (!lues.change) {
        this.annoncerSession();
        return;
      }
    }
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
      const record = r.record ?? m.record;
      // The host holds it now: in the copy at once. The refresh that brings the rest of the host's news
      // (every table of a large store) runs behind, so a save or an import line does not wait for it.
      this.prendreAcceptee(record ? { ...m, record } : m);
      void this.rafraichirDepuisMaitre();
      return { ok: true, record };
    }
    return { ok: false, message: r.erreur || MESSAGES.refus };
  }

  /** A change the host took, laid on its copy of the table (the next refresh announces it with the rest). */
  private prendreAcceptee(m: MutationWifi): void {
    const copie = appliquerMutation(this.hote(m.table), m);
    this.tablesHote = { ...this.tablesHote, [m.table]: copie };
    this.tables = { ...this.tables, [m.table]: this.superposer(m.table, copie) };
    this.filesComposees.set(m.table, this.fileAttente);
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

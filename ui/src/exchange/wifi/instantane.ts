// The copy of the owner's data handed to the local-network server: accounts, invitations, the
// organisation settings, every module table and the payments without training records, tombstones.
//
// `construireInstantane` reads it all; `InstantaneSuivi` keeps it between pushes, each record
// serialised once and replaced from the store's change announcements, so that a push after one
// change re-reads nothing and re-serialises only that record, and a cycle with nothing changed
// learns it without reading the store.

import type { Compte } from '../../access/comptes';
import { CLE_STRUCTURE } from '../../access/proprietaire';
import { type Structure, fusionnerStructure } from '../../access/structure';
import { invitationsChargees } from '../../access/equipe/depotInvitations';
import { CLE_INVITATIONS, type Invitation, lireInvitations } from '../../access/equipe/invitations';
import {
  type Changement,
  type ChangementTable,
  type Fiche,
  type Magasin,
  TABLE_COMPTES,
  TABLE_META,
  TABLE_PARAMETRES,
  TABLE_VERSEMENTS,
  type Versement,
  catalogueModules,
  ecouterChangements,
  ecouterEcritures,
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

/** The stored settings laid over the defaults, else those in memory. */
async function lireStructure(m: Magasin, structureEnMemoire: Structure | undefined): Promise<Structure> {
  const ligne = await m.lire<{ valeur: unknown }>(TABLE_PARAMETRES, CLE_STRUCTURE);
  return ligne ? fusionnerStructure(ligne.valeur) : (structureEnMemoire ?? fusionnerStructure(null));
}

/** The stored invitation list, or the one in memory when the meta row is absent. */
async function lireInvitationsPartagees(m: Magasin): Promise<(Invitation & { expire_le_ms: number })[]> {
  const ligne = await m.lire<{ valeur: unknown }>(TABLE_META, CLE_INVITATIONS);
  const invitations = Array.isArray(ligne?.valeur) ? await lireInvitations(m) : invitationsChargees();
  return invitations.map(avecExpirationMs);
}

const estReelle = (f: Fiche | null | undefined): f is Fiche => !!f && f.est_formation !== true;

/**
 * `structureEnMemoire`: what the screens hold, used when no row is stored yet. The invitation
 * list is the stored one, or the one in memory when the meta row is absent.
 */
export async function construireInstantane(m: Magasin, structureEnMemoire?: Structure): Promise<string> {
  const structure = await lireStructure(m, structureEnMemoire);
  const comptes = await m.lireTout<Compte>(TABLE_COMPTES);
  const invitations = await lireInvitationsPartagees(m);
  const tables: Record<string, Fiche[]> = {};
  for (const module of catalogueModules) {
    tables[module.table] = (await m.lireTout<Fiche>(module.table)).filter(estReelle);
  }
  // So that a joined device's sheet lists the record's payments.
  tables[TABLE_VERSEMENTS] = (await m.lireTout<Fiche>(TABLE_VERSEMENTS)).filter(estReelle);
  const instantane: Instantane = {
    app_nom: PRODUIT.nom,
    app_version: PRODUIT.version,
    identifiant_paquet: PRODUIT.identifiant,
    structure,
    comptes,
    invitations,
    tables,
    tombstones: await lireTombstones(m),
  };
  return JSON.stringify(instantane);
}

/** The store's order of record keys: numbers before texts, texts by UTF-16 code unit. */
function comparerCles(a: unknown, b: unknown): number {
  const na = typeof a === 'number';
  if (na !== (typeof b === 'number')) return na ? -1 : 1;
  if (na) return (a as number) - (b as number);
  const [sa, sb] = [String(a), String(b)];
  return sa < sb ? -1 : sa > sb ? 1 : 0;
}

/** One module table's real records, each serialised once, in the store's key order. */
class TableSerialisee {
  /** By the key as text, as the change announcements name records. */
  private readonly fiches = new Map<string, { cle: unknown; json: string }>();
  /** Keys as text in key order; may still hold removed keys and lack `nouvelles`. */
  private ordre: string[] = [];
  /** Keys added since `ordre` was last put in order. */
  private readonly nouvelles = new Set<string>();
  private retraits = false;

  constructor(lues: readonly Fiche[]) {
    // As the store hands them: already in key order.
    for (const f of lues) {
      if (!estReelle(f)) continue;
      const id = String(f.id);
      this.fiches.set(id, { cle: f.id, json: JSON.stringify(f) });
      this.ordre.push(id);
    }
  }

  /** True when the table's content changed. */
  appliquer(t: ChangementTable): boolean {
    let change = false;
    if (t.videe && this.fiches.size > 0) {
      this.fiches.clear();
      this.ordre = [];
      this.nouvelles.clear();
      change = true;
    }
    for (const [id, f] of t.fiches) {
      const avant = this.fiches.get(id);
      if (!estReelle(f)) {
        if (avant) this.fiches.delete(id);
        this.retraits ||= !!avant;
        change ||= !!avant;
        continue;
      }
      const json = JSON.stringify(f);
      if (avant?.json === json) continue;
      if (!avant) this.nouvelles.add(id);
      this.fiches.set(id, { cle: f.id, json });
      change = true;
    }
    return change;
  }

  json(): string {
    if (this.retraits || this.nouvelles.size > 0) {
      const restants = this.ordre.filter((id) => this.fiches.has(id) && !this.nouvelles.has(id));
      const cle = (id: string) => this.fiches.get(id)?.cle;
      const ajoutees = [...this.nouvelles].filter((id) => this.fiches.has(id));
      ajoutees.sort((a, b) => comparerCles(cle(a), cle(b)));
      // Two lists in key order merged into one.
      const ordre: string[] = [];
      let i = 0;
      for (const id of ajoutees) {
        while (i < restants.length && comparerCles(cle(restants[i] as string), cle(id)) < 0)
          ordre.push(restants[i++] as string);
        ordre.push(id);
      }
      while (i < restants.length) ordre.push(restants[i++] as string);
      this.ordre = ordre;
      this.nouvelles.clear();
      this.retraits = false;
    }
    return `[${this.ordre.map((id) => this.fiches.get(id)?.json).join(',')}]`;
  }
}

type Partie = 'structure' | 'comptes' | 'invitations' | 'tombstones' | 'versements';
const PARTIES: readonly Partie[] = ['structure', 'comptes', 'invitations', 'tombstones', 'versements'];
/** The parts read again after a write to each table. */
const PARTIES_DE_TABLE: Readonly<Record<string, readonly Partie[]>> = {
  [TABLE_PARAMETRES]: ['structure'],
  [TABLE_COMPTES]: ['comptes'],
  [TABLE_META]: ['invitations', 'tombstones'],
  [TABLE_VERSEMENTS]: ['versements'],
};

/**
 * The snapshot kept up to date between pushes. Module records come from the change announcements
 * (each names a record's final state, so a change announced during the first read may be
 * applied again after it); the accounts, invitations, settings, tombstones and payments, small, are read
 * again after a write to their table, or when `relireParties` says the memory-held ones moved.
 * `version` grows with each change of content, so a caller tells an unchanged snapshot without
 * comparing texts.
 */
export class InstantaneSuivi {
  private tables: Map<string, TableSerialisee> | null = null;
  private chargement: Promise<void> | null = null;
  /** Announced while the tables are read: applied after. */
  private enAttente: Changement[] = [];
  private readonly parties = new Map<Partie, string>();
  private readonly partiesARelire = new Set<Partie>(PARTIES);
  private versionCourante = 0;
  private readonly desabonner: (() => void)[];

  constructor(
    private readonly m: Magasin,
    private readonly structureEnMemoire: () => Structure | undefined = () => undefined,
  ) {
    this.desabonner = [
      ecouterChangements(m, (c) => this.recevoir(c)),
      ecouterEcritures(m, (tables) => {
        for (const t of tables) for (const p of PARTIES_DE_TABLE[t] ?? []) this.partiesARelire.add(p);
      }),
    ];
  }

  get version(): number {
    return this.versionCourante;
  }

  /** The parts held in memory too (settings, invitations) may have changed: read them at the next update. */
  relireParties(): void {
    for (const p of PARTIES) this.partiesARelire.add(p);
  }

  /** Brings the copy up to the store; answers the version. */
  async actualiser(): Promise<number> {
    this.chargement ??= this.charger().catch((e: unknown) => {
      this.chargement = null;
      throw e;
    });
    await this.chargement;
    for (const partie of PARTIES) {
      if (!this.partiesARelire.delete(partie)) continue;
      let json: string;
      try {
        json = await this.lirePartie(partie);
      } catch (e) {
        this.partiesARelire.add(partie);
        throw e;
      }
      if (this.parties.get(partie) === json) continue;
      this.parties.set(partie, json);
      this.versionCourante++;
    }
    return this.versionCourante;
  }

  /** The snapshot text as of the last `actualiser` (and the records announced since). */
  texte(): string {
    const tables = this.tables;
    if (!tables || PARTIES.some((p) => !this.parties.has(p))) throw new Error('Instantané non chargé.');
    const partie = (p: Partie) => this.parties.get(p) as string;
    const corps = catalogueModules
      .map((module) => `${JSON.stringify(module.table)}:${tables.get(module.table)?.json() ?? '[]'}`)
      .join(',');
    const versements = `${JSON.stringify(TABLE_VERSEMENTS)}:${partie('versements')}`;
    // The keys in the order `construireInstantane` writes them.
    return (
      `{"app_nom":${JSON.stringify(PRODUIT.nom)},"app_version":${JSON.stringify(PRODUIT.version)},` +
      `"identifiant_paquet":${JSON.stringify(PRODUIT.identifiant)},"structure":${partie('structure')},` +
      `"comptes":${partie('comptes')},"invitations":${partie('invitations')},"tables":{${corps},${versements}},` +
      `"tombstones":${partie('tombstones')}}`
    );
  }

  fermer(): void {
    for (const f of this.desabonner) f();
    this.tables = null;
    this.parties.clear();
  }

  private async charger(): Promise<void> {
    this.enAttente = [];
    const tables = new Map<string, TableSerialisee>();
    for (const module of catalogueModules)
      tables.set(module.table, new TableSerialisee(await this.m.lireTout<Fiche>(module.table)));
    this.tables = tables;
    const enAttente = this.enAttente;
    this.enAttente = [];
    for (const c of enAttente) this.recevoir(c);
    this.versionCourante++;
  }

  private recevoir(c: Changement): void {
    if (!this.tables) {
      if (this.chargement) this.enAttente.push(c);
      return;
    }
    for (const [table, t] of c) if (this.tables.get(table)?.appliquer(t)) this.versionCourante++;
  }

  private async lirePartie(partie: Partie): Promise<string> {
    switch (partie) {
      case 'structure':
        return JSON.stringify(await lireStructure(this.m, this.structureEnMemoire()));
      case 'comptes':
        return JSON.stringify(await this.m.lireTout<Compte>(TABLE_COMPTES));
      case 'invitations':
        return JSON.stringify(await lireInvitationsPartagees(this.m));
      case 'tombstones':
        return JSON.stringify(await lireTombstones(this.m));
      case 'versements':
        return JSON.stringify((await this.m.lireTout<Versement>(TABLE_VERSEMENTS)).filter((v) => !v.est_formation));
    }
  }
}

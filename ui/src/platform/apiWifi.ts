// Generated from commun/description/api_wifi.json by `npm run generer`: edit the description, not this file.
import type { Fiche } from '../core';

/** The only tables a device may change. */
export const TABLES_MODULES_WIFI = [
  'budget_depenses_perso',
  'epargne_reserves_perso',
  'biens_objectifs_perso',
  'credits_remboursements_perso',
  'dettes_creances_perso',
] as const;

/** Payments against a module record: a device adds them, the owner computes what they change. */
export const TABLE_VERSEMENTS_WIFI = 'versements';

/** JSON nested deeper than this counts as not JSON on the server. */
export const PROFONDEUR_JSON_MAX = 256;

/** A record a device sends: bytes of an id, a field name, one text and the whole; number of fields. */
export const BORNES_ENREGISTREMENT = {
  identifiantMax: 128,
  nomChampMax: 64,
  texteChampMax: 32768,
  champsMax: 200,
  octetsMax: 65536,
} as const;

/** Bytes of the author named in a pulled change. */
export const UTILISATEUR_MAX = 64;

/** Records a page of the table route holds at most. */
export const PAGE_TABLE_MAX = 5000;

/** Each route: its method, its path, the body bytes the server reads at most, its token checked on the header. */
export const ROUTES_WIFI = {
  info: { methode: 'GET', chemin: '/api/wifi/info', corpsMax: 16384, session: false },
  salt: { methode: 'GET', chemin: '/api/wifi/salt', corpsMax: 16384, session: false },
  rejoindre: { methode: 'POST', chemin: '/api/wifi/rejoindre', corpsMax: 16384, session: false },
  login: { methode: 'POST', chemin: '/api/wifi/login', corpsMax: 16384, session: false },
  logout: { methode: 'POST', chemin: '/api/wifi/logout', corpsMax: 16384, session: false },
  snapshot: { methode: 'GET', chemin: '/api/wifi/snapshot', corpsMax: 16384, session: true },
  table: { methode: 'GET', chemin: '/api/wifi/table', corpsMax: 16384, session: true },
  mutate: { methode: 'POST', chemin: '/api/wifi/mutate', corpsMax: 524288, session: true },
} as const;

export interface ReponseSimple {
  ok: boolean;
  erreur?: string;
}

export interface ReponseInfo {
  app_nom: string;
  app_version: string;
  mode_principal: boolean;
  revision: number;
  structure_nom: string;
}

export interface ReponseSel {
  ok: boolean;
  erreur?: string;
  a_mot_de_passe?: boolean;
  premier_acces?: boolean;
  sel_hex?: string;
}

export interface CorpsRejoindre {
  code: string;
  device_label: string;
}

export interface ReponseRejoindre {
  ok: boolean;
  erreur?: string;
  identifiant?: string;
  nom_complet?: string;
  role?: string;
  a_mot_de_passe?: boolean;
  premier_acces?: boolean;
  sel_hex?: string;
}

export interface CorpsConnexion {
  identifiant: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex: string;
  code_invite: string;
  nouveau_sel_hex: string;
  nouveau_pin_hash_hex: string;
  nouveau_mdp_hash_hex: string;
  device_label: string;
}

export interface ReponseConnexion {
  ok: boolean;
  erreur?: string;
  token?: string;
  compte?: Record<string, unknown>;
  structure?: Record<string, unknown>;
  revision?: number;
}

export interface ReponseInstantane {
  ok: boolean;
  erreur?: string;
  compte?: Record<string, unknown>;
  revision?: number;
  structure?: Record<string, unknown>;
  tables?: Record<string, unknown>;
  tombstones?: Record<string, unknown>[];
  inchange?: boolean;
}

export interface ReponseTable {
  ok: boolean;
  erreur?: string;
  revision?: number;
  table?: string;
  total?: number;
  debut?: number;
  fiches?: Fiche[];
}

export interface MutationWifi {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: Fiche;
  id?: string;
  base_version?: number;
  cree_le: string;
}

export interface CorpsMutation extends MutationWifi {
  force: boolean;
}

export interface ReponseMutation {
  ok: boolean;
  erreur?: string;
  record?: Fiche;
  idempotent?: boolean;
  conflit?: boolean;
  current?: Fiche;
  revision?: number;
}

export interface ChangementTire {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: Fiche;
  id?: string;
  utilisateur: string;
}

export interface ReponseTirage {
  accuse: AccuseTirage;
  mutations: ChangementTire[];
  comptes_maj: Record<string, unknown>[] | null;
  invitations_maj: Record<string, unknown>[] | null;
  sessions: Record<string, unknown>[];
  revision: number;
}

export interface AccuseTirage {
  comptes: string | null;
  invitations: string | null;
}

export interface CorpsConfirmation {
  op_uuids: string[];
  comptes?: string;
  invitations?: string;
}

/** What each route takes as body and answers. */
export interface RoutesWifi {
  info: { corps: undefined; reponse: ReponseInfo };
  salt: { corps: undefined; reponse: ReponseSel };
  rejoindre: { corps: CorpsRejoindre; reponse: ReponseRejoindre };
  login: { corps: CorpsConnexion; reponse: ReponseConnexion };
  logout: { corps: undefined; reponse: ReponseSimple };
  snapshot: { corps: undefined; reponse: ReponseInstantane };
  table: { corps: undefined; reponse: ReponseTable };
  mutate: { corps: CorpsMutation; reponse: ReponseMutation };
}

/** An answer as received: every described key may hold anything until checked. */
export type Brut<T> = { [K in keyof T]?: unknown };

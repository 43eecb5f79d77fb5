// Calls from a device to the host's JSON API, on the page's own origin. Each answer is reduced to
// what the client decides on: a refused session, a conflict, the host out of reach (no answer or
// an answer that is not JSON, such as the host's plain-text 503 for a change it could not keep),
// or the host's own JSON. Paths, bodies and answer keys come from the description the server is
// built from (platform/apiWifi.ts, generated).
import type { Fiche } from '../../core';
import { type Brut, type CorpsConnexion, ROUTES_WIFI, type RoutesWifi } from '../../platform/apiWifi';
import type { MutationWifi } from './file';

export type { CorpsConnexion };

type Json = Record<string, unknown>;
type Route = keyof RoutesWifi;
type Reponse<R extends Route> = Brut<RoutesWifi[R]['reponse']>;

/** Bounds a request, so that a phone that left the Wi-Fi falls back on its queue. */
export const DELAI_REQUETE_MS = 10_000;

export interface ReponseBrute<J = Json> {
  statut: number;
  typeContenu: string;
  /** The parsed object, or null when the body is not a JSON object. */
  json: J | null;
}

const JSON_TYPE = { 'Content-Type': 'application/json' };
const bearer = (jeton: string) => ({ Authorization: `Bearer ${jeton}` });

interface Appel<R extends Route> {
  entetes?: Record<string, string>;
  /** Sent as JSON, with its content type. */
  corps?: RoutesWifi[R]['corps'];
  /** The query string, "?" included. */
  requete?: string;
}

/** Null when the host did not answer at all. */
async function appeler<R extends Route>(route: R, appel: Appel<R> = {}): Promise<ReponseBrute<Reponse<R>> | null> {
  const { methode, chemin } = ROUTES_WIFI[route];
  const arret = new AbortController();
  const minuterie = setTimeout(() => arret.abort(), DELAI_REQUETE_MS);
  const init: RequestInit = { method: methode, headers: appel.entetes };
  if (appel.corps !== undefined) {
    init.headers = { ...appel.entetes, ...JSON_TYPE };
    init.body = JSON.stringify(appel.corps);
  }
  try {
    const r = await fetch(chemin + (appel.requete ?? ''), {
      cache: 'no-store',
      credentials: 'omit',
      ...init,
      signal: arret.signal,
    });
    const typeContenu = r.headers.get('content-type') ?? '';
    let json: Reponse<R> | null = null;
    try {
      const v: unknown = JSON.parse(await r.text());
      if (v && typeof v === 'object' && !Array.isArray(v)) json = v as Reponse<R>;
    } catch {
      json = null;
    }
    return { statut: r.status, typeContenu, json };
  } catch {
    return null;
  } finally {
    clearTimeout(minuterie);
  }
}

function texte(v: unknown): string | undefined {
  return typeof v === 'string' && v !== '' ? v : undefined;
}

const ACCEPTE_JSON = { Accept: 'application/json' };

export function lireInformation(): Promise<ReponseBrute<Reponse<'info'>> | null> {
  return appeler('info', { entetes: ACCEPTE_JSON });
}

/** The host's JSON as it is, or null without a JSON answer. */
export async function rejoindre(code: string, libelle: string): Promise<Reponse<'rejoindre'> | null> {
  const r = await appeler('rejoindre', { corps: { code: code.trim(), device_label: libelle } });
  return r?.json ?? null;
}

export async function lireSel(identifiant: string): Promise<Reponse<'salt'> | null> {
  const q = encodeURIComponent(identifiant.trim().toLowerCase());
  const r = await appeler('salt', { entetes: ACCEPTE_JSON, requete: `?identifiant=${q}` });
  return r?.json ?? null;
}

export async function connecter(corps: CorpsConnexion): Promise<Reponse<'login'> | null> {
  const r = await appeler('login', { corps });
  return r?.json ?? null;
}

export type ReponseInstantane =
  | { ok: true; compte: Json; structure: unknown; tables: unknown; revision: unknown }
  | { ok: false; revoque?: true; erreur: string };

export async function lireInstantane(jeton: string): Promise<ReponseInstantane> {
  const r = await appeler('snapshot', { entetes: { ...bearer(jeton), ...ACCEPTE_JSON } });
  if (r && (r.statut === 401 || r.statut === 403))
    return {
      ok: false,
      revoque: true,
      erreur: texte(r.json?.erreur) ?? 'Session expirée ou révoquée par le Propriétaire.',
    };
  if (!r?.json) return { ok: false, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  const j = r.json;
  if (j.ok !== true || !j.compte || typeof j.compte !== 'object')
    return { ok: false, erreur: texte(j.erreur) ?? 'Réseau Wi-Fi temporairement inaccessible.' };
  return { ok: true, compte: j.compte as Json, structure: j.structure, tables: j.tables, revision: j.revision };
}

export type ReponseMutation =
  | { ok: true; record?: Fiche; idempotent?: boolean }
  | { ok: false; revoque: true; erreur: string }
  | { ok: false; conflit: true; current: Fiche | null; erreur: string }
  | { ok: false; horsLigne: true; erreur: string }
  | { ok: false; erreur: string };

export async function envoyer(jeton: string, m: MutationWifi, force: boolean): Promise<ReponseMutation> {
  const r = await appeler('mutate', { entetes: bearer(jeton), corps: { ...m, force } });
  if (!r?.json)
    return { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' };
  const j = r.json;
  if (r.statut === 401) return { ok: false, revoque: true, erreur: texte(j.erreur) ?? 'Session révoquée ou expirée.' };
  if (r.statut === 409) {
    const current = j.current && typeof j.current === 'object' ? (j.current as Fiche) : null;
    return { ok: false, conflit: true, current, erreur: texte(j.erreur) ?? 'Conflit de version.' };
  }
  if (r.statut === 403) return { ok: false, erreur: texte(j.erreur) ?? 'Action refusée pour votre rôle.' };
  if (r.statut >= 200 && r.statut < 300 && j.ok === true) {
    const record = j.record && typeof j.record === 'object' ? (j.record as Fiche) : undefined;
    return { ok: true, record, idempotent: j.idempotent === true };
  }
  return { ok: false, erreur: texte(j.erreur) ?? "Action refusée par l'appareil maître." };
}

/** The session ends on the host; any failure is ignored (the token is already forgotten here). */
export async function deconnecterHote(jeton: string): Promise<void> {
  await appeler('logout', { entetes: bearer(jeton) });
}

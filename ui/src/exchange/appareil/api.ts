// Calls from a device to the host's JSON API, on the page's own origin. Each answer is reduced to
// what the client decides on: a refused session, a conflict, the host out of reach (no answer or
// an answer that is not JSON, such as the host's plain-text 503 for a change it could not keep),
// or the host's own JSON. Paths, bodies and answer keys come from the description the server is
// built from (platform/apiWifi.ts, generated).
import type { Fiche } from '../../core';
import {
  BORNES_ENREGISTREMENT,
  type Brut,
  type CorpsConnexion,
  PAGE_TABLE_MAX,
  ROUTES_WIFI,
  type RoutesWifi,
} from '../../platform/apiWifi';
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
  /** The body went beyond the bytes the call takes: not read. */
  tropGrand?: true;
}

const JSON_TYPE = { 'Content-Type': 'application/json' };
const bearer = (jeton: string) => ({ Authorization: `Bearer ${jeton}` });

interface Appel<R extends Route> {
  entetes?: Record<string, string>;
  /** Sent as JSON, with its content type. */
  corps?: RoutesWifi[R]['corps'];
  /** The query string, "?" included. */
  requete?: string;
  /** Awaited once the body is in and before it is parsed (a large one blocks the page while parsed). */
  avantLecture?: () => Promise<unknown>;
  /** Body bytes taken at most (decoded); beyond, the download is stopped. */
  octetsMax?: number;
}

/** The body as text, or null past `max` bytes. */
async function lireCorps(r: Response, max: number | undefined): Promise<string | null> {
  if (max === undefined || !r.body) return r.text();
  if (Number(r.headers.get('content-length')) > max) {
    await r.body.cancel().catch(() => undefined);
    return null;
  }
  const lecteur = r.body.getReader();
  const morceaux: Uint8Array[] = [];
  let n = 0;
  for (;;) {
    const { done, value } = await lecteur.read();
    if (done) break;
    n += value.byteLength;
    if (n > max) {
      await lecteur.cancel().catch(() => undefined);
      return null;
    }
    morceaux.push(value);
  }
  const tout = new Uint8Array(n);
  let i = 0;
  for (const m of morceaux) {
    tout.set(m, i);
    i += m.byteLength;
  }
  return new TextDecoder().decode(tout);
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
    const corps = await lireCorps(r, appel.octetsMax);
    clearTimeout(minuterie);
    if (corps === null) return { statut: r.status, typeContenu, json: null, tropGrand: true };
    await appel.avantLecture?.();
    try {
      const v: unknown = JSON.parse(corps);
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
  | {
      ok: true;
      compte: Json;
      structure: unknown;
      tables: unknown;
      revision: unknown;
      /** The host holds the revision asked: nothing but the account came. */
      inchange?: true;
    }
  | { ok: false; revoque?: true; erreur: string };

export interface OptionsInstantane {
  /** The revision the device holds: the host then answers `inchange` without its tables when it has no other. */
  revision?: number;
  /** The account and settings alone (the tables are read on their own). */
  sansTables?: boolean;
  avantLecture?: () => Promise<unknown>;
}

export async function lireInstantane(jeton: string, o: OptionsInstantane = {}): Promise<ReponseInstantane> {
  const parametres = [o.sansTables ? 'tables=0' : '', o.revision !== undefined ? `revision=${o.revision}` : '']
    .filter((p) => p !== '')
    .join('&');
  const r = await appeler('snapshot', {
    entetes: { ...bearer(jeton), ...ACCEPTE_JSON },
    requete: parametres ? `?${parametres}` : '',
    avantLecture: o.avantLecture,
  });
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
  const lu = {
    ok: true,
    compte: j.compte as Json,
    structure: j.structure,
    tables: j.tables,
    revision: j.revision,
  } as const;
  return j.inchange === true && o.revision !== undefined && j.revision === o.revision ? { ...lu, inchange: true } : lu;
}

/**
 * Bytes a record of a page may take: the host keeps records within the device bound, and its JSON
 * may escape each byte of a text at most six times over a plain one (kept well short of that).
 */
const OCTETS_FICHE_PAGE = 2 * BORNES_ENREGISTREMENT.octetsMax;

/** A table holds no more records than this on a host (a claimed total beyond is not read). */
export const TOTAL_TABLE_MAX = 2_000_000;

export type ReponseTable =
  | { ok: true; revision: number; total: number; debut: number; fiches: Fiche[] }
  | { ok: false; revoque: true; erreur: string }
  /** The host's data changed since the revision asked: read again from the first page. */
  | { ok: false; change: true; erreur: string }
  | { ok: false; horsLigne: true; erreur: string }
  | { ok: false; erreur: string };

const entierPositif = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;

/** One page of a module table, most recently modified first; `revision`: the one the earlier pages came at. */
export async function lireTable(
  jeton: string,
  p: { table: string; debut: number; nombre: number; revision?: number },
): Promise<ReponseTable> {
  const nombre = Math.min(Math.max(1, Math.floor(p.nombre)), PAGE_TABLE_MAX);
  const q = new URLSearchParams({ table: p.table, debut: String(p.debut), nombre: String(nombre) });
  if (p.revision !== undefined) q.set('revision', String(p.revision));
  const r = await appeler('table', {
    entetes: { ...bearer(jeton), ...ACCEPTE_JSON },
    requete: `?${q.toString()}`,
    octetsMax: nombre * OCTETS_FICHE_PAGE + 65_536,
  });
  if (r?.tropGrand) return { ok: false, erreur: "Réponse de l'appareil maître trop volumineuse." };
  if (!r?.json) return { ok: false, horsLigne: true, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  const j = r.json;
  if (r.statut === 401 || r.statut === 403)
    return { ok: false, revoque: true, erreur: texte(j.erreur) ?? 'Session expirée ou révoquée par le Propriétaire.' };
  if (r.statut === 409) return { ok: false, change: true, erreur: texte(j.erreur) ?? 'Données modifiées.' };
  const fiches = j.fiches;
  // A page that does not answer what was asked is not taken: larger, of another table or position.
  if (
    j.ok !== true ||
    j.table !== p.table ||
    !entierPositif(j.revision) ||
    !entierPositif(j.total) ||
    j.total > TOTAL_TABLE_MAX ||
    j.debut !== Math.min(p.debut, j.total) ||
    !Array.isArray(fiches) ||
    fiches.length > nombre
  )
    return { ok: false, erreur: texte(j.erreur) ?? "Réponse de l'appareil maître illisible." };
  const valides = fiches.filter(
    (f): f is Fiche => !!f && typeof f === 'object' && !Array.isArray(f) && typeof (f as Fiche).id === 'string',
  );
  return { ok: true, revision: j.revision, total: j.total, debut: j.debut, fiches: valides };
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

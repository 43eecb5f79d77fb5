// Calls from a device to the host's JSON API, on the page's own origin. Each answer is reduced to
// what the client decides on: a refused session, a conflict, the host out of reach (no answer or
// an answer that is not JSON, such as the host's plain-text 503 for a change it could not keep),
// or the host's own JSON.
import type { Fiche } from '../../core';
import type { MutationWifi } from './file';

type Json = Record<string, unknown>;

/** Bounds a request, so that a phone that left the Wi-Fi falls back on its queue. */
export const DELAI_REQUETE_MS = 10_000;

export interface ReponseBrute {
  statut: number;
  typeContenu: string;
  /** The parsed object, or null when the body is not a JSON object. */
  json: Json | null;
}

/** Null when the host did not answer at all. */
async function appeler(chemin: string, init: RequestInit): Promise<ReponseBrute | null> {
  const arret = new AbortController();
  const minuterie = setTimeout(() => arret.abort(), DELAI_REQUETE_MS);
  try {
    const r = await fetch(chemin, { cache: 'no-store', credentials: 'omit', ...init, signal: arret.signal });
    const typeContenu = r.headers.get('content-type') ?? '';
    let json: Json | null = null;
    try {
      const v: unknown = JSON.parse(await r.text());
      if (v && typeof v === 'object' && !Array.isArray(v)) json = v as Json;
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

const JSON_TYPE = { 'Content-Type': 'application/json' };
const bearer = (jeton: string) => ({ Authorization: `Bearer ${jeton}` });

export function lireInformation(): Promise<ReponseBrute | null> {
  return appeler('/api/wifi/info', { headers: { Accept: 'application/json' } });
}

/** The host's JSON as it is, or null without a JSON answer. */
export async function rejoindre(code: string, libelle: string): Promise<Json | null> {
  const r = await appeler('/api/wifi/rejoindre', {
    method: 'POST',
    headers: JSON_TYPE,
    body: JSON.stringify({ code: code.trim(), device_label: libelle }),
  });
  return r?.json ?? null;
}

export async function lireSel(identifiant: string): Promise<Json | null> {
  const q = encodeURIComponent(identifiant.trim().toLowerCase());
  const r = await appeler(`/api/wifi/salt?identifiant=${q}`, { headers: { Accept: 'application/json' } });
  return r?.json ?? null;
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

export async function connecter(corps: CorpsConnexion): Promise<Json | null> {
  const r = await appeler('/api/wifi/login', { method: 'POST', headers: JSON_TYPE, body: JSON.stringify(corps) });
  return r?.json ?? null;
}

export type ReponseInstantane =
  | { ok: true; compte: Json; structure: unknown; tables: unknown; revision: unknown }
  | { ok: false; revoque?: true; erreur: string };

export async function lireInstantane(jeton: string): Promise<ReponseInstantane> {
  const r = await appeler('/api/wifi/snapshot', { headers: { ...bearer(jeton), Accept: 'application/json' } });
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
  const r = await appeler('/api/wifi/mutate', {
    method: 'POST',
    headers: { ...JSON_TYPE, ...bearer(jeton) },
    body: JSON.stringify({ ...m, force }),
  });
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
  await appeler('/api/wifi/logout', { method: 'POST', headers: bearer(jeton) });
}

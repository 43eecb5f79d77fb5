// The server's status as the owner's interface last received it, with its readers.

export interface SessionWifi {
  /** The token, or its SHA-256 digest for a session the server reloaded from its state file. */
  token: string;
  compte_id: string;
  identifiant: string;
  nom_complet: string;
  role: string;
  device_label: string;
  cree_le_ms: number;
  derniere_activite_ms: number;
  expire_le_ms: number;
  revoquee: boolean;
}

export interface StatutWifi {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: SessionWifi[];
  revision: number;
  /** What the server could not read (state file, snapshot), when anything. */
  alertes?: string[];
}

export function statutParDefaut(): StatutWifi {
  return { actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 0 };
}

function estSession(x: unknown): x is SessionWifi {
  const s = x as Partial<SessionWifi> | null;
  return typeof s === 'object' && s !== null && typeof s.token === 'string' && s.token !== '';
}

/** A status text from the server; fields of another type keep their default. */
export function lireStatut(texte: string): StatutWifi {
  const brut: unknown = JSON.parse(texte);
  const d = statutParDefaut();
  if (typeof brut !== 'object' || brut === null) return d;
  const s = brut as Record<string, unknown>;
  return {
    actif: s.actif === true,
    ip: typeof s.ip === 'string' ? s.ip : d.ip,
    port: typeof s.port === 'number' ? s.port : d.port,
    url_base: typeof s.url_base === 'string' ? s.url_base : '',
    sessions: Array.isArray(s.sessions) ? s.sessions.filter(estSession) : [],
    revision: typeof s.revision === 'number' ? s.revision : 0,
    ...(Array.isArray(s.alertes) ? { alertes: s.alertes.filter((a): a is string => typeof a === 'string') } : {}),
  };
}

/** "identifiant (appareil)", as the journal and the messages name a device. */
export function libelleAppareil(s: Pick<SessionWifi, 'identifiant' | 'device_label'>): string {
  return `${s.identifiant} (${s.device_label})`;
}

/** HH:MM:SS in local time. */
export function heureLocale(ms: number): string {
  return new Date(ms).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

// The window's side of apercu.worker.ts: one worker at a time, one answer per request. Where
// workers are missing or fail, callers compute in the window instead.
import type { Apercu } from './calculApercu';
import type { AbandonApercu, DemandeApercu } from './apercu.worker';

type Reponse = { numero: number } & ({ ok: true; apercu: Apercu } | { ok: false; message: string });

let travailleur: Worker | null = null;
let hors = false;
let suivant = 0;
const attentes = new Map<number, { ok(a: Apercu): void; ko(e: Error): void }>();

// An idle worker keeps in its heap the tables it last read until its engine collects them (some
// 90 MB of the window's web process at 50 000 records): it is ended once nothing has been asked of
// it for a moment, and started again by the next request.
const INACTIVITE_MS = 1000;
let arret: ReturnType<typeof setTimeout> | undefined;

function arreterSiInactif(): void {
  clearTimeout(arret);
  if (attentes.size > 0 || !travailleur) return;
  arret = setTimeout(() => {
    if (attentes.size > 0) return;
    travailleur?.terminate();
    travailleur = null;
  }, INACTIVITE_MS);
}

function echouer(message: string): void {
  hors = true;
  travailleur?.terminate();
  travailleur = null;
  for (const a of attentes.values()) a.ko(new Error(message));
  attentes.clear();
}

function demarrer(): Worker {
  const w = new Worker(new URL('./apercu.worker.ts', import.meta.url), { type: 'module' });
  w.onmessage = (e: MessageEvent<Reponse>) => {
    const r = e.data;
    const attente = attentes.get(r.numero);
    attentes.delete(r.numero);
    if (r.ok) attente?.ok(r.apercu);
    else attente?.ko(new Error(r.message));
    arreterSiInactif();
  };
  w.onerror = (e) => {
    e.preventDefault();
    echouer(e.message || 'Calcul hors fil indisponible.');
  };
  return w;
}

/** Whether a worker can still be tried in this window. */
export function travailleurPossible(): boolean {
  return !hors && typeof Worker === 'function';
}

/** The figures of database `nom`, computed by the worker; `signal` stops it early (the promise then rejects). */
export function calculerHorsFil(nom: string, maintenant: Date, signal?: AbortSignal): Promise<Apercu> {
  return new Promise((ok, ko) => {
    let w: Worker;
    try {
      w = travailleur ??= demarrer();
    } catch (e) {
      hors = true;
      ko(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    clearTimeout(arret);
    const numero = ++suivant;
    attentes.set(numero, { ok, ko });
    const demande: DemandeApercu = { numero, nom, maintenant: maintenant.getTime() };
    w.postMessage(demande);
    signal?.addEventListener(
      'abort',
      () => {
        if (!attentes.delete(numero)) return;
        const abandon: AbandonApercu = { abandon: numero };
        w.postMessage(abandon);
        ko(new Error('Calcul abandonné.'));
        arreterSiInactif();
      },
      { once: true },
    );
  });
}

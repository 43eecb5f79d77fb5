import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** A stand-in for the browser's worker: answers what it is asked when told to, and records its end. */
class FauxTravailleur {
  static crees: FauxTravailleur[] = [];
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  demandes: { numero: number }[] = [];
  termine = false;
  constructor() {
    FauxTravailleur.crees.push(this);
  }
  postMessage(m: { numero?: number }) {
    if (m.numero !== undefined) this.demandes.push({ numero: m.numero });
  }
  repondre() {
    for (const { numero } of this.demandes.splice(0))
      this.onmessage?.({ data: { numero, ok: true, apercu: { numero } } } as MessageEvent);
  }
  terminate() {
    this.termine = true;
  }
}

describe('the home figures worker', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.resetModules();
    FauxTravailleur.crees = [];
    vi.stubGlobal('Worker', FauxTravailleur);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('is ended once idle, kept while asked again soon, and started again by a later request', async () => {
    const { calculerHorsFil } = await import('./travailleur');
    const premiere = calculerHorsFil('base', new Date());
    const [w] = FauxTravailleur.crees as [FauxTravailleur];
    w.repondre();
    await premiere;
    vi.advanceTimersByTime(500);
    const seconde = calculerHorsFil('base', new Date());
    // A request pending holds the worker however long it takes.
    vi.advanceTimersByTime(5000);
    expect(w.termine).toBe(false);
    w.repondre();
    await seconde;
    expect(FauxTravailleur.crees).toHaveLength(1);
    vi.advanceTimersByTime(999);
    expect(w.termine).toBe(false);
    vi.advanceTimersByTime(1);
    expect(w.termine).toBe(true);

    const troisieme = calculerHorsFil('base', new Date());
    expect(FauxTravailleur.crees).toHaveLength(2);
    (FauxTravailleur.crees[1] as FauxTravailleur).repondre();
    await expect(troisieme).resolves.toEqual({ numero: 3 });
  });

  it('is ended after a request given up, the late answer changing nothing', async () => {
    const { calculerHorsFil } = await import('./travailleur');
    const fin = new AbortController();
    const demande = calculerHorsFil('base', new Date(), fin.signal);
    const [w] = FauxTravailleur.crees as [FauxTravailleur];
    fin.abort();
    await expect(demande).rejects.toThrow('Calcul abandonné.');
    vi.advanceTimersByTime(1000);
    expect(w.termine).toBe(true);
    w.repondre();
    const suivante = calculerHorsFil('base', new Date());
    expect(FauxTravailleur.crees).toHaveLength(2);
    (FauxTravailleur.crees[1] as FauxTravailleur).repondre();
    await expect(suivante).resolves.toEqual({ numero: 2 });
  });
});

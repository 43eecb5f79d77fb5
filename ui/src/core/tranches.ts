// Long work on a large table cut into slices, with a pause for input between two of them.

/** Lets the page handle input and paint; resolves when the work may go on. */
export type Ceder = () => Promise<void>;

// Timers set from a timer's own work are held back 4 ms once nested a few deep, which over a
// long load adds up to whole seconds of waiting: a message to oneself is not held back.
let canal: MessageChannel | null = null;
const enAttente: (() => void)[] = [];

interface Planificateur {
  postTask(travail: () => void, options: { priority: 'background' }): Promise<void>;
}

/**
 * A pause that lets the page handle input and paint before the work goes on. Where the engine
 * can rank tasks, the rest of the work comes after everything else waiting (input, timers).
 */
export function cederAuNavigateur(): Promise<void> {
  const planificateur = (globalThis as { scheduler?: Partial<Planificateur> }).scheduler;
  if (typeof planificateur?.postTask === 'function')
    return planificateur.postTask(() => undefined, { priority: 'background' });
  if (typeof MessageChannel !== 'function') return new Promise((ok) => setTimeout(ok, 0));
  if (!canal) {
    canal = new MessageChannel();
    canal.port1.onmessage = () => enAttente.shift()?.();
    // Under Node (the unit tests) an open port would keep the process alive.
    (canal.port1 as { unref?: () => void }).unref?.();
  }
  const port = canal.port2;
  return new Promise((ok) => {
    enAttente.push(ok);
    port.postMessage(null);
  });
}

/** How long one slice may run before the page gets a turn: well inside a frame. */
export const BUDGET_TRANCHE_MS = 8;

/**
 * The slices of one piece of work. Loops ask `epuisee()` every few hundred steps (it reads the
 * clock) and await `pause()` when it says so.
 */
export class Tranches {
  private fin: number;

  constructor(
    private readonly ceder: Ceder,
    private readonly budgetMs = BUDGET_TRANCHE_MS,
  ) {
    this.fin = performance.now() + budgetMs;
  }

  epuisee(): boolean {
    return performance.now() >= this.fin;
  }

  async pause(): Promise<void> {
    await this.ceder();
    this.fin = performance.now() + this.budgetMs;
  }

  /** A pause only when the slice is spent. */
  async peutEtre(): Promise<void> {
    if (this.epuisee()) await this.pause();
  }
}

/** Never pauses: the same work in one go. */
export const SANS_PAUSE = new Tranches(() => Promise.resolve(), Number.POSITIVE_INFINITY);

const LONGUEUR_SERIE = 512;
const PAS_CONTROLE = 1024;

/**
 * Positions 0…n-1 in the order of `comparer`, equal ones in their original order: a merge sort
 * from runs of a few hundred, pausing between slices, so that sorting a large list never holds
 * input long.
 */
export async function trierParTranches(
  n: number,
  comparer: (a: number, b: number) => number,
  tranches: Tranches,
): Promise<Int32Array> {
  const stable = (a: number, b: number) => comparer(a, b) || a - b;
  let source = new Int32Array(n);
  for (let i = 0; i < n; i++) source[i] = i;
  for (let debut = 0; debut < n; debut += LONGUEUR_SERIE) {
    source.subarray(debut, Math.min(n, debut + LONGUEUR_SERIE)).sort(stable);
    await tranches.peutEtre();
  }
  let cible = new Int32Array(n);
  let pas = 0;
  for (let largeur = LONGUEUR_SERIE; largeur < n; largeur *= 2) {
    for (let gauche = 0; gauche < n; gauche += 2 * largeur) {
      const milieu = Math.min(n, gauche + largeur);
      const fin = Math.min(n, gauche + 2 * largeur);
      let a = gauche;
      let b = milieu;
      let k = gauche;
      while (a < milieu && b < fin) {
        const x = source[a] as number;
        const y = source[b] as number;
        if (stable(y, x) < 0) {
          cible[k++] = y;
          b++;
        } else {
          cible[k++] = x;
          a++;
        }
        if (++pas % PAS_CONTROLE === 0 && tranches.epuisee()) await tranches.pause();
      }
      cible.set(source.subarray(a, milieu), k);
      cible.set(source.subarray(b, fin), k + (milieu - a));
    }
    [source, cible] = [cible, source];
  }
  return source;
}

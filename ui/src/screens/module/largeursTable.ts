// Column widths of the full table, measured on the texts it shows with the fonts it draws them in.
import { useMemo, useRef } from 'preact/hooks';
import { champParCle, type DefinitionModule, type Fiche } from '../../core';
import {
  type BesoinColonne,
  type RepartitionLargeurs,
  colonneSouple,
  enteteComplete,
  repartirLargeurs,
  texteCellule,
  textesLesPlusLongs,
} from '../../presentation';

// Padding and badges as module.css draws them.
const MARGE_CELLULE = 20;
const MARGE_ENTETE = 20;
const BADGE_EXEMPLE = 12 + 6;
const BADGE_STATUT = 16;
// Sub-pixel rounding between the canvas and the layout.
const JEU = 4;
// Only the longest texts by character count are measured: enough to find the widest.
const ECHANTILLON = 24;

type Mesure = (texte: string, police: string) => number;

function mesureCanevas(): Mesure {
  const ctx = document.createElement('canvas').getContext('2d');
  return (texte, police) => {
    if (!ctx) return texte.length * 8;
    ctx.font = police;
    return ctx.measureText(texte).width;
  };
}

// The table's text has the page's font family, set by the style sheet and read once from the
// page: the table's own style is not worked out until its first layout, and reading any style
// while a table is being drawn forces that work in the middle of the drawing.
let famillePage: string | undefined;

function polices() {
  const famille = (famillePage ??= getComputedStyle(document.body).fontFamily);
  return {
    cellule: `400 14px ${famille}`,
    entete: `700 13px ${famille}`,
    exemple: `700 11px ${famille}`,
    statut: `600 12.5px ${famille}`,
  };
}

type Polices = ReturnType<typeof polices>;

/** What measuring a record needs: kept from the last drawing so that records can be measured ahead. */
interface ContexteMesure {
  module: DefinitionModule;
  cles: readonly string[];
  devise: string;
  polices: Polices;
  mesure: Mesure;
}

/**
 * What each column needs, over every loaded record (not only the shown ones), so a search or a
 * filter never makes the columns jump and a keystroke costs nothing here. Widths only grow while
 * the same module stays open, and a record already measured is not measured again: after a save
 * only the written record is.
 */
export interface MemoireLargeurs {
  current: {
    cle: string;
    contenus: number[];
    mesurees: WeakSet<Fiche>;
    contexte?: ContexteMesure;
    /** A list whose every record is measured already (measured while it was read). */
    listeMesuree?: readonly Fiche[];
  };
}

/** Kept by the module screen for as long as the module stays open, across the form and the sheet. */
export function nouvelleMemoireLargeurs(): MemoireLargeurs {
  return { current: { cle: '', contenus: [], mesurees: new WeakSet() } };
}

function mesurerNeuves(etat: MemoireLargeurs['current'], c: ContexteMesure, fiches: readonly Fiche[]): void {
  if (etat.listeMesuree === fiches) return;
  const neuves = fiches.filter((f) => !etat.mesurees.has(f));
  if (neuves.length === 0) return;
  for (const f of neuves) etat.mesurees.add(f);
  const exemple = neuves.some((f) => f.est_exemple === true);
  const p = c.polices;
  c.cles.forEach((cle, i) => {
    const statut = champParCle(c.module, cle)?.type === 'statut';
    const badge = i === 0 && exemple ? c.mesure('EXEMPLE', p.exemple) + BADGE_EXEMPLE : 0;
    const textes = textesLesPlusLongs(
      neuves.map((f) => texteCellule(c.module, cle, f, c.devise)),
      ECHANTILLON,
    );
    const plusLarge = Math.max(
      0,
      ...textes.map((t) => (statut ? c.mesure(t, p.statut) + BADGE_STATUT : c.mesure(t, p.cellule))),
    );
    etat.contenus[i] = Math.max(etat.contenus[i] ?? 0, plusLarge + badge + MARGE_CELLULE + JEU);
  });
}

/**
 * Measures a list's records batch by batch while it is read, so that drawing the complete list
 * has nothing left to measure. Only once the table has been rendered (its fonts known), and only
 * if every batch went into the same measurements (fonts or columns unchanged meanwhile).
 */
export function mesureAuFil(memoire: MemoireLargeurs) {
  let etat: MemoireLargeurs['current'] | null = null;
  let complete = true;
  return {
    lot(fiches: readonly Fiche[]): void {
      const c = memoire.current.contexte;
      if (!c || (etat !== null && etat !== memoire.current)) {
        complete = false;
        return;
      }
      etat = memoire.current;
      mesurerNeuves(etat, c, fiches);
    },
    terminer(liste: readonly Fiche[]): void {
      if (complete && etat !== null && etat === memoire.current) etat.listeMesuree = liste;
    },
  };
}

export function useLargeursColonnes(
  module: DefinitionModule,
  cles: readonly string[],
  fiches: readonly Fiche[],
  devise: string,
  disponible: number,
  memoireEcran?: MemoireLargeurs,
): RepartitionLargeurs | null {
  const memoireLocale = useRef<MemoireLargeurs['current']>(nouvelleMemoireLargeurs().current);
  const memoire = memoireEcran ?? memoireLocale;
  const mesure = useMemo(mesureCanevas, []);

  const besoins = useMemo((): BesoinColonne[] | null => {
    const p = polices();
    // A change of fonts measures everything again.
    const cleMemoire = [module.id, devise, ...cles, p.cellule, p.statut, p.exemple].join('|');
    if (memoire.current.cle !== cleMemoire)
      memoire.current = { cle: cleMemoire, contenus: [], mesurees: new WeakSet() };
    const contexte = { module, cles: [...cles], devise, polices: p, mesure };
    memoire.current.contexte = contexte;
    mesurerNeuves(memoire.current, contexte, fiches);
    return cles.map((cle, i) => {
      const champ = champParCle(module, cle);
      const libelle = champ?.libelle ?? cle;
      // The sort mark counts as a word (never split) but may take a second line.
      const trie = enteteComplete(libelle, cle, { triColonne: cle, triSens: 'desc' });
      return {
        contenu: Math.max(memoire.current.contenus[i] ?? 0, MARGE_CELLULE + JEU),
        entete: mesure(libelle, p.entete) + MARGE_ENTETE + JEU,
        motEntete: Math.max(...trie.split(/\s+/).map((m) => mesure(m, p.entete))) + MARGE_ENTETE + JEU,
        souple: colonneSouple(module, cle, i === 0),
      };
    });
  }, [module, cles.join('|'), fiches, devise, mesure]);

  return useMemo(
    () => (besoins && disponible > 0 ? repartirLargeurs(besoins, disponible) : null),
    [besoins, disponible],
  );
}

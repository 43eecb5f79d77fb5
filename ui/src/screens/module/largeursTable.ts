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

function polices(table: HTMLElement | null) {
  const famille = table ? getComputedStyle(table).fontFamily : 'system-ui, sans-serif';
  return {
    cellule: `400 14px ${famille}`,
    entete: `700 13px ${famille}`,
    exemple: `700 11px ${famille}`,
    statut: `600 12.5px ${famille}`,
  };
}

/**
 * What each column needs, over every loaded record (not only the shown ones), so a search or a
 * filter never makes the columns jump and a keystroke costs nothing here. Widths only grow while
 * the same module stays open, and a record already measured is not measured again: after a save
 * only the written record is.
 */
export interface MemoireLargeurs {
  current: { cle: string; contenus: number[]; mesurees: WeakSet<Fiche> };
}

/** Kept by the module screen for as long as the module stays open, across the form and the sheet. */
export function nouvelleMemoireLargeurs(): MemoireLargeurs {
  return { current: { cle: '', contenus: [], mesurees: new WeakSet() } };
}

export function useLargeursColonnes(
  module: DefinitionModule,
  cles: readonly string[],
  fiches: readonly Fiche[],
  devise: string,
  disponible: number,
  table: HTMLElement | null,
  memoireEcran?: MemoireLargeurs,
): RepartitionLargeurs | null {
  const memoireLocale = useRef<MemoireLargeurs['current']>(nouvelleMemoireLargeurs().current);
  const memoire = memoireEcran ?? memoireLocale;
  const mesure = useMemo(mesureCanevas, []);

  const besoins = useMemo((): BesoinColonne[] | null => {
    if (!table) return null;
    const p = polices(table);
    // Fonts come from the table's style: a change of them measures everything again.
    const cleMemoire = [module.id, devise, ...cles, p.cellule, p.statut, p.exemple].join('|');
    if (memoire.current.cle !== cleMemoire)
      memoire.current = { cle: cleMemoire, contenus: [], mesurees: new WeakSet() };
    const { mesurees } = memoire.current;
    const neuves = fiches.filter((f) => !mesurees.has(f));
    for (const f of neuves) mesurees.add(f);
    return cles.map((cle, i) => {
      const champ = champParCle(module, cle);
      const statut = champ?.type === 'statut';
      const badge =
        i === 0 && neuves.some((f) => f.est_exemple === true) ? mesure('EXEMPLE', p.exemple) + BADGE_EXEMPLE : 0;
      const textes = textesLesPlusLongs(
        neuves.map((f) => texteCellule(module, cle, f, devise)),
        ECHANTILLON,
      );
      const plusLarge = Math.max(
        0,
        ...textes.map((t) => (statut ? mesure(t, p.statut) + BADGE_STATUT : mesure(t, p.cellule))),
      );
      const contenu = Math.max(memoire.current.contenus[i] ?? 0, plusLarge + badge + MARGE_CELLULE + JEU);
      memoire.current.contenus[i] = contenu;
      const libelle = champ?.libelle ?? cle;
      // The sort mark counts as a word (never split) but may take a second line.
      const trie = enteteComplete(libelle, cle, { triColonne: cle, triSens: 'desc' });
      return {
        contenu,
        entete: mesure(libelle, p.entete) + MARGE_ENTETE + JEU,
        motEntete: Math.max(...trie.split(/\s+/).map((m) => mesure(m, p.entete))) + MARGE_ENTETE + JEU,
        souple: colonneSouple(module, cle, i === 0),
      };
    });
  }, [module, cles.join('|'), fiches, devise, table, mesure]);

  return useMemo(
    () => (besoins && disponible > 0 ? repartirLargeurs(besoins, disponible) : null),
    [besoins, disponible],
  );
}

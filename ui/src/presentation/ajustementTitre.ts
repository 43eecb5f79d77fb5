// Shrinks a one-line title until it fits its box: first the font size, then the letter spacing,
// then (header only) the size again down to a last floor. Pure over a measuring callback so the
// order of the steps can be tested without layout.

export interface BornesTitre {
  depart: number;
  pas: number;
  min: number;
  espacementMin: number;
  /** A last size step once the spacing is exhausted; absent = never below `min`. */
  dernierPas?: number;
  dernierMin?: number;
}

export const BORNES_TITRE_ENTETE: BornesTitre = {
  depart: 16.5,
  pas: 0.4,
  min: 11.2,
  espacementMin: -0.04,
  dernierPas: 0.3,
  dernierMin: 10,
};

export const BORNES_TITRE_VERROUILLAGE: BornesTitre = { depart: 20, pas: 0.4, min: 14, espacementMin: -0.04 };

const PAS_ESPACEMENT = 0.005;
const ETAPES_MAX = 60;
const arrondi = (v: number) => Math.round(v * 1000) / 1000;

export interface TailleTitre {
  taillePx: number;
  espacementEm: number;
}

/** `deborde` answers whether the text is wider than its box by more than half a pixel at that setting. */
export function ajusterTitre(deborde: (t: TailleTitre) => boolean, b: BornesTitre): TailleTitre {
  let t: TailleTitre = { taillePx: b.depart, espacementEm: 0 };
  for (let etape = 0; etape < ETAPES_MAX && deborde(t); etape++) {
    if (t.taillePx > b.min) {
      t = { ...t, taillePx: arrondi(Math.max(b.min, t.taillePx - b.pas)) };
    } else if (t.espacementEm > b.espacementMin) {
      t = { ...t, espacementEm: arrondi(Math.max(b.espacementMin, t.espacementEm - PAS_ESPACEMENT)) };
    } else if (b.dernierPas && b.dernierMin !== undefined && t.taillePx > b.dernierMin) {
      t = { ...t, taillePx: arrondi(Math.max(b.dernierMin, t.taillePx - b.dernierPas)) };
    } else {
      break;
    }
  }
  return t;
}

/** Applies the fitting to a real element, measuring it at each step. */
export function ajusterElementTitre(el: HTMLElement, b: BornesTitre): void {
  ajusterTitre((t) => {
    el.style.fontSize = `${t.taillePx}px`;
    el.style.letterSpacing = `${t.espacementEm}em`;
    return el.scrollWidth - el.clientWidth > 0.5;
  }, b);
}

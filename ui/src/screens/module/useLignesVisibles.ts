// Keeps a table's drawn rows in step with the window's scroll position. Row height is measured
// from a drawn row, so the blank space standing for the other rows matches them exactly.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { lignesVisibles, vueDepuis, type Fenetrage } from './fenetrage';

/** Where a kind of table's body started in the page and how high its rows were, when last measured. */
interface PositionConnue {
  hautPage: number;
  ligne: number;
}

// A table drawn again (another opening, back from a record) starts from where the same kind of
// table stood last time: its first drawing then has the right rows without a layout forced in the
// middle of it, and the one layout its first frame needs confirms them.
const positionsConnues = new Map<string, PositionConnue>();

/**
 * `defilementPrevu` is the page's scroll offset the table is shown at (the list's remembered
 * position): reading the window's own in the middle of the drawing would force a layout of the
 * half-built page. The measure before the first frame corrects a wrong guess.
 */
export function useLignesVisibles(total: number, hauteurPrevue: number, genre: string, defilementPrevu: number) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const [connue] = useState(() => positionsConnues.get(genre));
  const [hauteur, setHauteur] = useState(connue?.ligne ?? hauteurPrevue);
  // How far the page is scrolled past the table's top, and how much of the window is left for rows
  // below it; the table's drawing depends only on the rows these give.
  const [vue, setVue] = useState(() =>
    typeof window === 'undefined'
      ? { passe: 0, hauteur: 800 }
      : connue
        ? vueDepuis(connue.hautPage - defilementPrevu, window.innerHeight)
        : { passe: 0, hauteur: window.innerHeight },
  );
  const dessin = useRef({ total, ligne: hauteur });
  dessin.current = { total, ligne: hauteur };
  const image = useRef(0);

  const mesurer = useCallback(() => {
    const el = corps.current;
    if (!el) return;
    const haut = el.getBoundingClientRect().top;
    const suivante = vueDepuis(haut, window.innerHeight);
    setVue((v) => {
      if (v.passe === suivante.passe && v.hauteur === suivante.hauteur) return v;
      // A scroll or a layout change above that keeps the same rows draws nothing again.
      const { total: n, ligne } = dessin.current;
      const avant = lignesVisibles(n, ligne, -v.passe, v.hauteur);
      const apres = lignesVisibles(n, ligne, -suivante.passe, suivante.hauteur);
      return avant.debut === apres.debut && avant.fin === apres.fin ? v : suivante;
    });
    // A record may take a second table row (the compact table's description line).
    const premiere = el.querySelector('tr[data-ligne]');
    const suite = premiere?.nextElementSibling?.hasAttribute('data-suite-ligne') ? premiere.nextElementSibling : null;
    const h = (premiere?.getBoundingClientRect().height ?? 0) + (suite?.getBoundingClientRect().height ?? 0);
    if (h > 0) setHauteur((avant) => (Math.abs(h - avant) > 0.01 ? h : avant));
    const avant = positionsConnues.get(genre);
    positionsConnues.set(genre, {
      hautPage: haut + window.scrollY,
      ligne: h > 0 ? h : (avant?.ligne ?? hauteurPrevue),
    });
  }, [genre, hauteurPrevue]);

  // Measured just before the next frame is drawn, with the layout the frame needs anyway.
  const planifier = useCallback(() => {
    if (image.current) return;
    image.current = window.requestAnimationFrame(() => {
      image.current = 0;
      mesurer();
    });
  }, [mesurer]);

  useEffect(() => {
    window.addEventListener('scroll', planifier, { passive: true });
    window.addEventListener('resize', planifier);
    // Content above the table may grow or shrink without any scroll (a message, a banner).
    const observateur = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(planifier);
    observateur?.observe(document.body);
    return () => {
      observateur?.disconnect();
      window.removeEventListener('scroll', planifier);
      window.removeEventListener('resize', planifier);
      window.cancelAnimationFrame(image.current);
      image.current = 0;
    };
  }, [planifier]);

  // The first drawing of a kind of table never measured yet is measured at once, so that its first
  // frame already shows the right rows, unless the page shows it from the top: its first rows are
  // then the ones in view, wherever it starts. Other drawings (a keystroke in the search box, a
  // table drawn again from the known position) do not force a layout in the middle of their
  // handling either: the rows follow before the next frame.
  const mesure = useRef(connue !== undefined || defilementPrevu === 0);
  useLayoutEffect(() => {
    if (mesure.current) {
      planifier();
      return;
    }
    mesure.current = true;
    mesurer();
  });

  const fenetrage: Fenetrage = lignesVisibles(total, hauteur, -vue.passe, vue.hauteur);
  return { corps, fenetrage };
}

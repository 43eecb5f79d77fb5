// Keeps a table's drawn rows in step with the window's scroll position. Row height is measured
// from a drawn row, so the blank space standing for the other rows matches them exactly.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { lignesVisibles, type Fenetrage } from './fenetrage';

export function useLignesVisibles(total: number, hauteurPrevue: number) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const [hauteur, setHauteur] = useState(hauteurPrevue);
  const [vue, setVue] = useState({ haut: 0, hauteur: typeof window === 'undefined' ? 800 : window.innerHeight });
  const image = useRef(0);

  const mesurer = useCallback(() => {
    const el = corps.current;
    if (!el) return;
    const haut = el.getBoundingClientRect().top;
    setVue((v) => (v.haut === haut && v.hauteur === window.innerHeight ? v : { haut, hauteur: window.innerHeight }));
    const h = el.querySelector('tr[data-ligne]')?.getBoundingClientRect().height ?? 0;
    if (h > 0) setHauteur((avant) => (Math.abs(h - avant) > 0.01 ? h : avant));
  }, []);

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

  // The first drawing is measured at once, so that its first frame already shows the right rows.
  // Later drawings (a keystroke in the search box) do not force a layout in the middle of the
  // input's handling: the rows follow before the next frame.
  const mesure = useRef(false);
  useLayoutEffect(() => {
    if (mesure.current) {
      planifier();
      return;
    }
    mesure.current = true;
    mesurer();
  });

  const fenetrage: Fenetrage = lignesVisibles(total, hauteur, vue.haut, vue.hauteur);
  return { corps, fenetrage };
}

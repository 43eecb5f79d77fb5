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
  }, []);

  useEffect(() => {
    const planifier = () => {
      if (image.current) return;
      image.current = window.requestAnimationFrame(() => {
        image.current = 0;
        mesurer();
      });
    };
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
  }, [mesurer]);

  useLayoutEffect(() => {
    mesurer();
    const ligne = corps.current?.querySelector('tr[data-ligne]');
    const h = ligne?.getBoundingClientRect().height ?? 0;
    if (h > 0 && Math.abs(h - hauteur) > 0.01) setHauteur(h);
  });

  const fenetrage: Fenetrage = lignesVisibles(total, hauteur, vue.haut, vue.hauteur);
  return { corps, fenetrage };
}

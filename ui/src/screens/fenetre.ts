import { useEffect, useState } from 'preact/hooks';

export interface Fenetre {
  largeur: number;
  hauteur: number;
  pointeurGrossier: boolean;
}

function mesurer(): Fenetre {
  return {
    largeur: window.innerWidth,
    hauteur: window.innerHeight,
    pointeurGrossier: window.matchMedia?.('(pointer: coarse)').matches ?? false,
  };
}

/** Window size and main pointer, followed through resizes and turns. */
export function useFenetre(): Fenetre {
  const [fenetre, setFenetre] = useState(mesurer);
  useEffect(() => {
    const suivre = () =>
      setFenetre((avant) => {
        const apres = mesurer();
        const inchange =
          avant.largeur === apres.largeur &&
          avant.hauteur === apres.hauteur &&
          avant.pointeurGrossier === apres.pointeurGrossier;
        return inchange ? avant : apres;
      });
    const pointeur = window.matchMedia?.('(pointer: coarse)');
    window.addEventListener('resize', suivre);
    window.addEventListener('orientationchange', suivre);
    pointeur?.addEventListener?.('change', suivre);
    return () => {
      window.removeEventListener('resize', suivre);
      window.removeEventListener('orientationchange', suivre);
      pointeur?.removeEventListener?.('change', suivre);
    };
  }, []);
  return fenetre;
}

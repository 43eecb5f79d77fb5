// On phones the bottom bar would sit on top of the on-screen keyboard; the frame hides it while
// the keyboard is likely open (viewport shrunk, or a text control focused).

const TYPES_SANS_CLAVIER = new Set([
  'checkbox',
  'radio',
  'range',
  'file',
  'button',
  'submit',
  'reset',
  'color',
  'image',
  'hidden',
]);

export function estChampSaisie(el: Element | null): boolean {
  if (!el) return false;
  const nom = el.tagName.toLowerCase();
  if (nom === 'textarea' || nom === 'select') return true;
  if (nom !== 'input') return false;
  return !TYPES_SANS_CLAVIER.has(((el as HTMLInputElement).type || 'text').toLowerCase());
}

export function clavierOuvert(
  largeur: number,
  hauteurFenetre: number,
  hauteurVisible: number,
  champActif: boolean,
): boolean {
  if (largeur >= 640) return false;
  return hauteurVisible < hauteurFenetre * 0.78 || champActif;
}

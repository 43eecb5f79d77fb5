// Marks when the first screen (lock, or first start) has been drawn: the end point of the
// cold-start benchmark, read from the page's performance timeline.
export const MARQUE_PREMIER_ECRAN = 'korvel-ecran-pret';

export function marquerPremierEcran(): void {
  if (typeof performance === 'undefined' || typeof requestAnimationFrame === 'undefined') return;
  if (performance.getEntriesByName(MARQUE_PREMIER_ECRAN).length > 0) return;
  // The second frame callback runs once the frame holding the screen has been painted.
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(MARQUE_PREMIER_ECRAN)));
}

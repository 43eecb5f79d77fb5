// Rows drawn by the list tables: only those near the visible part of the window, so a table of
// 50 000 records costs what its visible rows cost. Rows have a fixed height.

export interface Fenetrage {
  debut: number;
  fin: number;
  /** Height of the blank space standing for the rows above and below the drawn ones. */
  avant: number;
  apres: number;
}

/**
 * One viewport of rows (height `hauteurVue`) from the first row in view, given where the table
 * body starts relative to the top of the viewport (negative once scrolled past), plus `marge`
 * rows on each side. A table that starts lower down still gets its first rows, so a change of
 * the layout above it can never leave it blank until the next scroll.
 */
export function lignesVisibles(
  total: number,
  hauteurLigne: number,
  haut: number,
  hauteurVue: number,
  marge = 8,
): Fenetrage {
  if (total === 0) return { debut: 0, fin: 0, avant: 0, apres: 0 };
  const passe = Math.max(0, -haut);
  const premier = Math.floor(passe / hauteurLigne);
  const dernier = Math.ceil((passe + hauteurVue) / hauteurLigne);
  const debut = Math.min(total, Math.max(0, premier - marge));
  const fin = Math.max(debut, Math.min(total, dernier + marge));
  return { debut, fin, avant: debut * hauteurLigne, apres: (total - fin) * hauteurLigne };
}

/**
 * The rows' view in a window `hauteurFenetre` high, from where the table body starts in it (`haut`,
 * negative once scrolled past): how far the table is scrolled past its top, and the height left
 * for rows. The part of the window above a table that starts lower shows none of its rows, up to
 * half the window, so that the margin still covers the layout above it changing before the next
 * measure.
 */
export function vueDepuis(haut: number, hauteurFenetre: number): { passe: number; hauteur: number } {
  return { passe: Math.max(0, -haut), hauteur: hauteurFenetre - Math.min(Math.max(0, haut), hauteurFenetre / 2) };
}

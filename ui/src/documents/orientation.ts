// Per-device memory of the preferred page orientation of each kind of document. A missing,
// unreadable or throwing storage never stops a print: reads give the recommended orientations and
// failed writes are dropped.

import { stockageLocal } from '../platform/stockage';

export type Orientation = 'portrait' | 'landscape';
export type TypeDocument = 'fiche' | 'liste' | 'vierge';
export type MemoireOrientation = Record<TypeDocument, Orientation>;
export type StockageOrientation = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const CLE_ORIENTATION = 'korvel-doc-orientation-v1';
export const TYPES_DOCUMENT: readonly TypeDocument[] = ['fiche', 'liste', 'vierge'];

export function orientationRecommandee(type: string): Orientation {
  return type === 'liste' || type === 'vierge' ? 'landscape' : 'portrait';
}

export function orientationsParDefaut(): MemoireOrientation {
  return { fiche: 'portrait', liste: 'landscape', vierge: 'landscape' };
}

export function estOrientation(valeur: unknown): valeur is Orientation {
  return valeur === 'portrait' || valeur === 'landscape';
}

export function lireOrientations(st: StockageOrientation = stockageLocal()): MemoireOrientation {
  const memoire = orientationsParDefaut();
  let brut: unknown;
  try {
    const texte = st.getItem(CLE_ORIENTATION);
    if (texte === null) return memoire;
    brut = JSON.parse(texte);
  } catch {
    return memoire;
  }
  if (typeof brut !== 'object' || brut === null || Array.isArray(brut)) return memoire;
  const objet = brut as Record<string, unknown>;
  for (const type of TYPES_DOCUMENT) {
    const valeur = objet[type];
    if (estOrientation(valeur)) memoire[type] = valeur;
  }
  return memoire;
}

export function orientationDuType(type: TypeDocument, st: StockageOrientation = stockageLocal()): Orientation {
  return lireOrientations(st)[type];
}

export function memoriserOrientation(
  type: TypeDocument,
  orientation: Orientation,
  st: StockageOrientation = stockageLocal(),
): MemoireOrientation {
  const memoire = { ...lireOrientations(st), [type]: orientation };
  try {
    st.setItem(CLE_ORIENTATION, JSON.stringify(memoire));
  } catch {
    // A preference that cannot be kept is not worth an error.
  }
  return memoire;
}

export function reinitialiserOrientations(st: StockageOrientation = stockageLocal()): MemoireOrientation {
  try {
    st.removeItem(CLE_ORIENTATION);
  } catch {
    // Same as above: the defaults still apply for this session.
  }
  return orientationsParDefaut();
}

/** "Portrait" / "Paysage". */
export function motOrientation(o: Orientation): string {
  return o === 'landscape' ? 'Paysage' : 'Portrait';
}

/** "Portrait (A4 vertical)" / "Paysage (A4 horizontal)", used in messages. */
export function motOrientationLong(o: Orientation): string {
  return o === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

// Drafts of new records in local storage. Storage may be missing or full: an unreadable draft
// counts as none and a failed write is dropped, so the form always opens.
import type { Valeurs } from '../../core';

type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function lireBrouillon(st: Stockage, cle: string): Valeurs {
  try {
    const brut = st.getItem(cle);
    const v: unknown = brut === null ? null : JSON.parse(brut);
    return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Valeurs) : {};
  } catch {
    return {};
  }
}

export function ecrireBrouillon(st: Stockage, cle: string, valeurs: Valeurs): void {
  try {
    st.setItem(cle, JSON.stringify(valeurs));
  } catch {
    // A draft is a convenience; the form keeps its values either way.
  }
}

export function effacerBrouillon(st: Stockage, cle: string): void {
  try {
    st.removeItem(cle);
  } catch {
    // Same as above.
  }
}

/** Where a new record's draft is kept; training drafts never mix with real ones. */
export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `korvel-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

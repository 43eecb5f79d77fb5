// Building blocks the catalogue is written with. Each returns a plain function, so the
// catalogue stays data and the generic engine only ever calls `calcule`, `auto` or `formule`.
import { dateDuJour } from './dates';
import type { Formule, Generateur, Valeurs } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

// ---- computed fields ----

/** max(0, a × b) */
export function produitPositif(a: string, b: string): Formule {
  return (v) => Math.max(0, nombreOuZero(v[a]) * nombreOuZero(v[b]));
}

/** max(0, max(0, a × b) − verse) */
export function resteSurProduit(a: string, b: string, verse: string): Formule {
  const total = produitPositif(a, b);
  return (v) => Math.max(0, total(v) - nombreOuZero(v[verse]));
}

/** max(0, attendu − verse) */
export function resteSurMontant(attendu: string, verse: string): Formule {
  return (v) => Math.max(0, nombreOuZero(v[attendu]) - nombreOuZero(v[verse]));
}

// ---- default generators ----

/** "<prefix>-<year>-<last four digits of the millisecond clock>", e.g. CAI-2026-0457. */
export function reference(prefixe: string): Generateur {
  return (maintenant) =>
    `${prefixe}-${String(maintenant.getFullYear()).padStart(4, '0')}-${String(maintenant.getTime()).slice(-4).padStart(4, '0')}`;
}

export const aujourdhui: Generateur = (maintenant) => dateDuJour(maintenant);

// ---- indicators ----
// Every indicator is a sum of per-record shares: amounts of active records, ±1 counts.

type ParFiche = (fiche: Valeurs) => number;

const STATUT_ANNULE = 'Annulée';

/** Imported or received records may carry "Annulée"; amount indicators leave them out. */
export function estActive(fiche: Valeurs): boolean {
  return texteValeur(fiche.statut) !== STATUT_ANNULE;
}

export function estEntree(fiche: Valeurs): boolean {
  return texteValeur(fiche.type_mouvement).toLowerCase().includes('entr');
}

export function somme(parFiche: ParFiche): { formule: (fiches: readonly Valeurs[]) => number; parFiche: ParFiche } {
  return {
    parFiche,
    formule: (fiches) => {
      let total = 0;
      for (const f of fiches) total += parFiche(f);
      return total;
    },
  };
}

export function montantActif(cle: string, garder: (f: Valeurs) => boolean = () => true): ParFiche {
  return (f) => (estActive(f) && garder(f) ? nombreOuZero(f[cle]) : 0);
}

/** + value for entries, − value for the others, over active records. */
export function soldeActif(cle: string): ParFiche {
  return (f) => (estActive(f) ? (estEntree(f) ? 1 : -1) * nombreOuZero(f[cle]) : 0);
}

export function siStatut(statut: string): ParFiche {
  return (f) => (texteValeur(f.statut) === statut ? 1 : 0);
}

export const chaqueFiche: ParFiche = () => 1;

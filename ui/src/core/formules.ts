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

type FormuleIndicateur = (fiches: readonly Valeurs[]) => number;

const STATUT_ANNULE = 'Annulée';

/** Imported or received records may carry "Annulée"; amount indicators leave them out. */
export function estActive(fiche: Valeurs): boolean {
  return texteValeur(fiche.statut) !== STATUT_ANNULE;
}

export function estEntree(fiche: Valeurs): boolean {
  return texteValeur(fiche.type_mouvement).toLowerCase().includes('entr');
}

export function sommeActives(cle: string, garder: (f: Valeurs) => boolean = () => true): FormuleIndicateur {
  return (fiches) => {
    let somme = 0;
    for (const f of fiches) if (estActive(f) && garder(f)) somme += nombreOuZero(f[cle]);
    return somme;
  };
}

/** Over active records: + value for entries, − value for the others. */
export function soldeNet(cle: string): FormuleIndicateur {
  return (fiches) => {
    let solde = 0;
    for (const f of fiches) if (estActive(f)) solde += estEntree(f) ? nombreOuZero(f[cle]) : -nombreOuZero(f[cle]);
    return solde;
  };
}

export function compterStatut(statut: string): FormuleIndicateur {
  return (fiches) => fiches.filter((f) => texteValeur(f.statut) === statut).length;
}

export const compterTout: FormuleIndicateur = (fiches) => fiches.length;

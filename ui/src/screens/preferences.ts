// Per-device display preferences kept in local storage: the theme and the form display settings,
// each also remembered per account. Storage that throws (private mode, quota, disabled) must never
// stop the frame: reads fall back to defaults and failed writes are dropped.

export type Theme = 'clair' | 'sombre';
export type ProfilAffichage = 'large' | 'compact';
export type LargeurDisposition = 'telephone' | 'tablette' | 'bureau';

import type { Stockage } from '../platform/stockage';

function lire(st: Stockage, cle: string): string | null {
  try {
    return st.getItem(cle);
  } catch {
    return null;
  }
}

function ecrire(st: Stockage, cle: string, valeur: string): void {
  try {
    st.setItem(cle, valeur);
  } catch {
    // Dropped on purpose: a preference that cannot be kept is not worth an error.
  }
}

export const CLE_THEME = 'korvel-theme';

export function themeAppareil(st: Stockage): Theme {
  return lire(st, CLE_THEME) === 'sombre' ? 'sombre' : 'clair';
}

export function themeDuCompte(st: Stockage, compteId: string): Theme {
  const propre = lire(st, `${CLE_THEME}-${compteId}`);
  return propre === 'clair' || propre === 'sombre' ? propre : themeAppareil(st);
}

export function memoriserTheme(st: Stockage, theme: Theme, compteId?: string): void {
  ecrire(st, CLE_THEME, theme);
  if (compteId) ecrire(st, `${CLE_THEME}-${compteId}`, theme);
}

/** Compact below 640 px, or on a touch screen at most 920 × 500 (a phone held sideways). */
export function profilAffichage(largeur: number, hauteur: number, pointeurGrossier: boolean): ProfilAffichage {
  if (largeur <= 639) return 'compact';
  return pointeurGrossier && hauteur <= 500 && largeur <= 920 ? 'compact' : 'large';
}

export function largeurDisposition(largeur: number): LargeurDisposition {
  if (largeur < 640) return 'telephone';
  return largeur < 1024 ? 'tablette' : 'bureau';
}

export interface PreferencesFormulaire {
  hauteurChampPx: number;
  espacementLibellePx: number;
  personnaliseParUtilisateur: boolean;
  versionSchema: 2;
}

export const BORNES_HAUTEUR = { min: 40, max: 56 } as const;
export const BORNES_ECART = { min: 2, max: 16 } as const;

export function preferencesParDefaut(profil: ProfilAffichage): PreferencesFormulaire {
  return profil === 'compact'
    ? { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 }
    : { hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: false, versionSchema: 2 };
}

function borner(valeur: unknown, defaut: number, bornes: { min: number; max: number }): number {
  if (typeof valeur !== 'number' || !Number.isFinite(valeur) || valeur === 0) return defaut;
  return Math.min(bornes.max, Math.max(bornes.min, valeur));
}

function clesProfil(profil: ProfilAffichage, compteId?: string): { appareil: string; compte: string | null } {
  const appareil = profil === 'compact' ? 'korvel-form-affichage-android' : 'korvel-form-affichage';
  return { appareil, compte: compteId ? `${appareil}-${compteId}` : null };
}

function lireStocke(st: Stockage, profil: ProfilAffichage, compteId?: string): Record<string, unknown> | null {
  const cles = clesProfil(profil, compteId);
  const texte = (cles.compte && lire(st, cles.compte)) ?? lire(st, cles.appareil);
  if (texte === null || texte === '') return null;
  try {
    const valeur: unknown = JSON.parse(texte);
    return valeur && typeof valeur === 'object' && !Array.isArray(valeur) ? (valeur as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function ecrireProfil(st: Stockage, profil: ProfilAffichage, compteId: string | undefined, p: PreferencesFormulaire) {
  const cles = clesProfil(profil, compteId);
  const texte = JSON.stringify(p);
  ecrire(st, cles.appareil, texte);
  if (cles.compte) ecrire(st, cles.compte, texte);
}

export function lirePreferencesFormulaire(
  st: Stockage,
  profil: ProfilAffichage,
  compteId?: string,
): PreferencesFormulaire {
  const defaut = preferencesParDefaut(profil);
  const stocke = lireStocke(st, profil, compteId);
  if (!stocke) return defaut;
  const prefs: PreferencesFormulaire = {
    hauteurChampPx: borner(stocke.hauteurChampPx, defaut.hauteurChampPx, BORNES_HAUTEUR),
    espacementLibellePx: borner(stocke.espacementLibellePx, defaut.espacementLibellePx, BORNES_ECART),
    personnaliseParUtilisateur: stocke.personnaliseParUtilisateur === true,
    versionSchema: 2,
  };
  // Phones that inherited the wide defaults before the compact profile existed get the compact ones.
  if (
    profil === 'compact' &&
    !prefs.personnaliseParUtilisateur &&
    stocke.hauteurChampPx === 44 &&
    stocke.espacementLibellePx === 8
  ) {
    ecrireProfil(st, profil, compteId, defaut);
    return defaut;
  }
  return prefs;
}

/** Clamps, stores under the profile key and the account's key, and returns what to apply. */
export function memoriserPreferencesFormulaire(
  st: Stockage,
  profil: ProfilAffichage,
  compteId: string | undefined,
  hauteur: number,
  ecart: number,
): PreferencesFormulaire {
  const defaut = preferencesParDefaut(profil);
  const prefs: PreferencesFormulaire = {
    hauteurChampPx: borner(hauteur, defaut.hauteurChampPx, BORNES_HAUTEUR),
    espacementLibellePx: borner(ecart, defaut.espacementLibellePx, BORNES_ECART),
    personnaliseParUtilisateur: lireStocke(st, profil, compteId)?.personnaliseParUtilisateur === true,
    versionSchema: 2,
  };
  ecrireProfil(st, profil, compteId, prefs);
  return prefs;
}

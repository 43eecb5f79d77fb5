// The owner initialisation form as data: its defaults, the saved progress (never the PIN), its
// validation and the settings record it produces.

import type { Stockage } from '../platform/stockage';
import { mentionsDuPays, paysParCode, type Structure } from './structure';

export const CLE_BROUILLON = 'korvel-assistant-draft-v1';

export interface FormulaireInitialisation {
  etape: number;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export function formulaireParDefaut(): FormulaireInitialisation {
  return {
    etape: 1,
    identifiant: 'proprietaire',
    nomOrganisme: '',
    paysCode: 'CG',
    villeSignature: 'Brazzaville',
    signataireNom: '',
    signataireFonction: 'Le Directeur',
  };
}

/** Restores each field whose stored value has the right type; anything unreadable is ignored. */
export function lireBrouillon(st: Stockage): FormulaireInitialisation {
  const form = formulaireParDefaut();
  let stocke: unknown;
  try {
    const texte = st.getItem(CLE_BROUILLON);
    stocke = texte ? JSON.parse(texte) : null;
  } catch {
    return form;
  }
  if (!stocke || typeof stocke !== 'object') return form;
  const s = stocke as Record<string, unknown>;
  if (typeof s.etape === 'number' && (s.etape === 1 || s.etape === 2)) form.etape = s.etape;
  for (const cle of ['identifiant', 'nomOrganisme', 'villeSignature', 'signataireNom', 'signataireFonction'] as const) {
    const v = s[cle];
    if (typeof v === 'string') form[cle] = v;
  }
  // Only codes of the country table may reach the selector.
  if (typeof s.paysCode === 'string' && paysParCode(s.paysCode).code === s.paysCode) form.paysCode = s.paysCode;
  return form;
}

export function ecrireBrouillon(st: Stockage, form: FormulaireInitialisation): void {
  try {
    // Only the listed fields: whatever else the caller's object holds (a PIN) stays out.
    const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = form;
    const brouillon = { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction };
    st.setItem(CLE_BROUILLON, JSON.stringify(brouillon));
  } catch {
    // Saved progress is a comfort; losing it is silent.
  }
}

export function effacerBrouillon(st: Pick<Storage, 'removeItem'>): void {
  try {
    st.removeItem(CLE_BROUILLON);
  } catch {
    // Same as above.
  }
}

/** The first validation message that applies, or null. */
export function validerInitialisation(identifiant: string, pin: string): string | null {
  if (identifiant.trim() === '') return "L'identifiant Propriétaire est obligatoire.";
  if (!/^[0-9]{6}$/.test(pin)) return 'Le code PIN doit comporter exactement 6 chiffres.';
  return null;
}

export function construireStructure(form: FormulaireInitialisation): Structure {
  const pays = paysParCode(form.paysCode);
  return {
    nomOrganisme: form.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    paysCode: pays.code,
    devise: pays.deviseAffichee,
    mentionsDroite: mentionsDuPays(pays),
    villeSignature: form.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: form.signataireNom.trim(),
    signataireFonction: form.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

// Session rules of the main device: what the start-up decides, the unlock steps, and the
// inactivity and background watch. The frame owns the state; these functions only decide.

import { type Compte, trouverCompte } from './comptes';

export const CLE_SESSION = 'korvel-session-uid';
/** The `id` of the account last unlocked here, kept per device across restarts. */
export const CLE_DERNIER_COMPTE = 'korvel-dernier-compte';

export function dernierCompteDeverrouille(stockage: Pick<Storage, 'getItem'>): string | null {
  try {
    return stockage.getItem(CLE_DERNIER_COMPTE);
  } catch {
    return null;
  }
}

export const RAISONS = {
  demarrage: 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.',
  manuel: 'Session verrouillée manuellement.',
  inactivite: "Verrouillage automatique après 15 minutes d'inactivité.",
  arrierePlan: 'Verrouillage automatique après 15 minutes en arrière-plan.',
} as const;

export interface EtatSession {
  courant: Compte | null;
  verrouille: boolean;
  raison: string;
}

/** Accounts in primary-key order; a session key naming an active account reopens that session. */
export function sessionAuDemarrage(comptes: readonly Compte[], cleSession: string | null): EtatSession {
  const premier = comptes[0];
  if (!premier) return { courant: null, verrouille: false, raison: '' };
  const repris = comptes.find((c) => c.id === cleSession && c.actif === true);
  if (repris) return { courant: repris, verrouille: false, raison: '' };
  return { courant: premier, verrouille: true, raison: RAISONS.demarrage };
}

export function trierComptes(comptes: Compte[]): Compte[] {
  return [...comptes].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export type Preparation = { compte: Compte } | { erreur: string };

/** Unlock steps 1 to 4, which need no hashing. */
export function preparerDeverrouillage(comptes: readonly Compte[], identifiant: string, pin: string): Preparation {
  if (identifiant.trim() === '') return { erreur: 'Sélectionnez ou saisissez votre identifiant.' };
  if (!/^[0-9]{6}$/.test(pin)) return { erreur: 'Saisissez votre code PIN personnel à 6 chiffres.' };
  const compte = trouverCompte(comptes, identifiant);
  if (!compte) return { erreur: 'Identifiant introuvable sur cet appareil.' };
  if (compte.actif !== true) return { erreur: 'Ce compte a été révoqué par le Propriétaire.' };
  return { compte };
}

export const MESSAGE_PIN_INCORRECT = 'Code PIN incorrect. Veuillez réessayer.';

/** The status line under the PIN dots. */
export function etatSaisiePin(longueur: number, verification: boolean): string {
  if (verification) return 'Vérification sécurisée…';
  if (longueur === 0) return 'Saisissez vos 6 chiffres';
  if (longueur < 6) return `${longueur} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}

export const PERIODE_CONTROLE_MS = 15_000;

export interface ReglesVeille {
  limiteMs: number;
  messageInactivite: string;
  messageArrierePlan: string;
}

export const VEILLE_APPAREIL_MAITRE: ReglesVeille = {
  limiteMs: 900_000,
  messageInactivite: RAISONS.inactivite,
  messageArrierePlan: RAISONS.arrierePlan,
};

/** A device joined over the Wi-Fi logs out instead of locking, after 5 minutes. */
export const VEILLE_APPAREIL_RESEAU: ReglesVeille = {
  limiteMs: 300_000,
  messageInactivite: "Session Wi-Fi expirée après 5 minutes d'inactivité.",
  messageArrierePlan: "Session Wi-Fi fermée après 5 minutes d'inactivité.",
};

/**
 * Last activity and time hidden. Each check answers the message that ends the session, or null.
 * The periodic check and the return from the background both measure against the same limit.
 */
export class Veille {
  private derniereActivite: number;
  private masqueeDepuis: number | null = null;

  constructor(
    private readonly regles: ReglesVeille,
    maintenant: number,
  ) {
    this.derniereActivite = maintenant;
  }

  activite(maintenant: number): void {
    this.derniereActivite = maintenant;
  }

  controle(maintenant: number): string | null {
    return maintenant - this.derniereActivite >= this.regles.limiteMs ? this.regles.messageInactivite : null;
  }

  masquee(maintenant: number): void {
    this.masqueeDepuis = maintenant;
  }

  visible(maintenant: number): string | null {
    const depuis = this.masqueeDepuis;
    this.masqueeDepuis = null;
    return depuis !== null && maintenant - depuis >= this.regles.limiteMs ? this.regles.messageArrierePlan : null;
  }
}

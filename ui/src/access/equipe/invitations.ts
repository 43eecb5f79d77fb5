// Invitations: a 6-digit code valid 15 minutes and a link to the owner's local server. The list
// lives in one meta record, newest first, 30 at most; the host integration may replace it whole
// with what the server reports, so every reader checks each entry's shape.

import { type Portee, TABLE_META, octetsAleatoires } from '../../core';
import type { Compte } from '../comptes';

export const CLE_INVITATIONS = 'invitations_equipe';
export const LIMITE_INVITATIONS = 30;
export const DUREE_INVITATION_MS = 900_000;

export type StatutInvitation = 'active' | 'reservee' | 'consommee' | 'expiree' | 'annulee';

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: StatutInvitation | string;
}

/** Six decimal digits from one secure 32-bit draw (codes are not tested for uniqueness). */
export function codeInvitation(): string {
  const o = octetsAleatoires(4);
  const n = new DataView(o.buffer).getUint32(0);
  return String(n % 1_000_000).padStart(6, '0');
}

export function lienInvitation(adresseBase: string, code: string): string {
  return `${adresseBase.replace(/\/+$/, '')}/rejoindre-equipe?invite=${code}`;
}

export function nouvelleInvitation(compte: Compte, adresseBase: string, maintenantMs = Date.now()): Invitation {
  const code = codeInvitation();
  const expire = maintenantMs + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id: compte.id,
    identifiant: compte.identifiant,
    nom_complet: compte.nom_complet,
    telephone_whatsapp: compte.telephone_whatsapp ?? '',
    lien_local: lienInvitation(adresseBase, code),
    cree_le: new Date(maintenantMs).toISOString(),
    expire_le: new Date(expire).toISOString(),
    expire_le_ms: expire,
    statut: 'active',
  };
}

export type Validation = { valide: true } | { valide: false; raison: string };

export const RAISONS_REFUS = {
  annulee: 'Cette invitation a été annulée.',
  consommee: 'Cette invitation a déjà été utilisée.',
  expiree: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
  code: "Code d'invitation incorrect.",
} as const;

/** First failure wins; at the expiry instant itself the invitation is still valid. */
export function validerInvitation(invitation: Invitation, code: string, maintenantMs: number): Validation {
  if (invitation.statut === 'annulee') return { valide: false, raison: RAISONS_REFUS.annulee };
  if (invitation.statut === 'consommee') return { valide: false, raison: RAISONS_REFUS.consommee };
  if (!(maintenantMs <= expirationMs(invitation))) return { valide: false, raison: RAISONS_REFUS.expiree };
  if (invitation.code !== code.trim()) return { valide: false, raison: RAISONS_REFUS.code };
  return { valide: true };
}

/** The ISO text is the reference; a record whose text does not parse falls back on the number. */
function expirationMs(invitation: Invitation): number {
  const texte = Date.parse(invitation.expire_le);
  if (Number.isFinite(texte)) return texte;
  return typeof invitation.expire_le_ms === 'number' ? invitation.expire_le_ms : Number.NaN;
}

export function ajouterInvitation(liste: readonly Invitation[], invitation: Invitation): Invitation[] {
  return [invitation, ...liste].slice(0, LIMITE_INVITATIONS);
}

export function estInvitation(x: unknown): x is Invitation {
  if (!x || typeof x !== 'object') return false;
  const i = x as Record<string, unknown>;
  return (
    typeof i.code === 'string' &&
    typeof i.collaborateur_id === 'string' &&
    typeof i.identifiant === 'string' &&
    typeof i.nom_complet === 'string' &&
    typeof i.lien_local === 'string' &&
    typeof i.expire_le === 'string' &&
    typeof i.statut === 'string'
  );
}

/** The stored list; entries of another shape are left out rather than trusted. */
export async function lireInvitations(p: Portee): Promise<Invitation[]> {
  const ligne = await p.lire<{ valeur?: unknown }>(TABLE_META, CLE_INVITATIONS);
  const valeur = ligne?.valeur;
  return Array.isArray(valeur) ? valeur.filter(estInvitation).slice(0, LIMITE_INVITATIONS) : [];
}

export function ecrireInvitations(p: Portee, liste: readonly Invitation[]): Promise<void> {
  return p.mettre(TABLE_META, { cle: CLE_INVITATIONS, valeur: liste });
}

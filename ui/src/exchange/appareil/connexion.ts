// The collaborator's login on a device: the checks made before anything is sent, and the login
// body, whose PIN and password are hashed here (the host only compares hexadecimal texts).
import { empreinteSecret, nouveauSel } from '../../core';
import type { CorpsConnexion } from './api';

export interface SaisieConnexion {
  identifiant: string;
  pin: string;
  motDePasse: string;
  nouveauMdp: string;
  confirmationMdp: string;
  nouveauPin: string;
  confirmationPin: string;
}

export interface EtatCompteDistant {
  sel: string;
  /** A password is expected from this account. */
  aMotDePasse: boolean;
  premierAcces: boolean;
  /** The invitation code the host accepted, or empty. */
  codeAccepte: string;
}

const SIX_CHIFFRES = /^[0-9]{6}$/;

export const MESSAGE_PERSONNALISATION =
  'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.';

/** Rules 1 and 2, made before the salt is asked. */
export function erreurIdentite(s: SaisieConnexion): string | null {
  if (s.identifiant.trim().toLowerCase() === '') return 'Saisissez votre identifiant collaborateur.';
  if (!SIX_CHIFFRES.test(s.pin)) return 'Saisissez votre code PIN à 6 chiffres.';
  return null;
}

/** The rules once the salt is known, first failing one wins. */
export function erreurSecrets(s: SaisieConnexion, c: EtatCompteDistant): string | null {
  if (c.aMotDePasse && s.motDePasse === '') return 'Saisissez votre mot de passe.';
  if (!c.premierAcces) return null;
  if (s.nouveauMdp.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
  if (s.nouveauMdp !== s.confirmationMdp) return 'La confirmation du nouveau mot de passe ne correspond pas.';
  if (c.aMotDePasse && s.nouveauMdp === s.motDePasse)
    return 'Choisissez un mot de passe différent du mot de passe initial.';
  if (!SIX_CHIFFRES.test(s.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (s.nouveauPin !== s.confirmationPin) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (s.nouveauPin === s.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
  return null;
}

export async function corpsConnexion(
  s: SaisieConnexion,
  c: EtatCompteDistant,
  libelle: string,
): Promise<CorpsConnexion> {
  const corps: CorpsConnexion = {
    identifiant: s.identifiant.trim().toLowerCase(),
    pin_hash_hex: await empreinteSecret(s.pin, c.sel),
    mot_de_passe_hash_hex: c.aMotDePasse && s.motDePasse !== '' ? await empreinteSecret(s.motDePasse, c.sel) : '',
    code_invite: c.codeAccepte,
    nouveau_sel_hex: '',
    nouveau_pin_hash_hex: '',
    nouveau_mdp_hash_hex: '',
    device_label: libelle,
  };
  if (c.premierAcces && SIX_CHIFFRES.test(s.nouveauPin)) {
    corps.nouveau_sel_hex = nouveauSel();
    corps.nouveau_pin_hash_hex = await empreinteSecret(s.nouveauPin, corps.nouveau_sel_hex);
    if (s.nouveauMdp.length >= 6)
      corps.nouveau_mdp_hash_hex = await empreinteSecret(s.nouveauMdp, corps.nouveau_sel_hex);
  }
  return corps;
}

// The invitation as a WhatsApp message: 18 lines, asterisks being WhatsApp's bold marker.

import type { Invitation } from './invitations';

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

/** HH:MM of the expiry in the device's local time, 24-hour. */
export function heureExpiration(invitation: Invitation): string {
  const d = new Date(invitation.expire_le);
  return `${deuxChiffres(d.getHours())}:${deuxChiffres(d.getMinutes())}`;
}

export function messageInvitation(
  produit: string,
  invitation: Invitation,
  nomWifi: string,
  nomProprietaire: string,
): string {
  const reseau = nomWifi.trim() === '' ? "le réseau Wi-Fi de l'équipe" : nomWifi;
  return [
    "*KORVEL | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${invitation.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${produit}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${reseau}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    invitation.lien_local,
    `Code d'invitation : *${invitation.code}*`,
    `Valable jusqu'à *${heureExpiration(invitation)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${invitation.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${nomProprietaire}.`,
  ].join('\n');
}

import { invoke, pontDisponible } from '../../platform/pont';
import { BASE_CLIC_POUR_DISCUTER } from './editeur';
import { numeroWhatsApp } from './numeroWhatsApp';
import type { ResultatWhatsApp } from './resultat';

export const MESSAGE_WHATSAPP_OUVERT = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

/**
 * Without a recipient WhatsApp asks the user for the contact: a household's figures are never
 * addressed to anyone the user did not choose.
 */
export function lienWhatsApp(message: string, chiffres: string = ''): string {
  return `${BASE_CLIC_POUR_DISCUTER}${chiffres.replace(/\D/g, '')}?text=${encodeURIComponent(message)}`;
}

/** `destinataire` as typed; a number without country code takes the one of `paysCode`. */
export async function ouvrirWhatsApp(
  message: string,
  destinataire?: string,
  paysCode?: string,
): Promise<ResultatWhatsApp> {
  const url = lienWhatsApp(message, numeroWhatsApp(destinataire, paysCode));
  let ouvertParHote = false;
  if (pontDisponible()) {
    try {
      await invoke('ouvrir_url_externe', { url });
      ouvertParHote = true;
    } catch {
      // Refused or failed on the host: the web view's own window opening still reaches WhatsApp.
    }
  }
  if (!ouvertParHote) window.open(url, '_blank', 'noopener,noreferrer');
  return { ok: true, url, message: MESSAGE_WHATSAPP_OUVERT };
}

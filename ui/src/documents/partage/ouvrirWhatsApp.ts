import { invoke, pontDisponible } from '../../platform/pont';
import { BASE_CLIC_POUR_DISCUTER, NUMERO_WHATSAPP_EDITEUR } from './editeur';
import type { ResultatWhatsApp } from './resultat';

export const MESSAGE_WHATSAPP_OUVERT = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

export function lienWhatsApp(message: string, destinataire?: string): string {
  const chiffres = (destinataire ?? '').replace(/\D/g, '');
  const numero = chiffres === '' ? NUMERO_WHATSAPP_EDITEUR : chiffres;
  return `${BASE_CLIC_POUR_DISCUTER}${numero}?text=${encodeURIComponent(message)}`;
}

export async function ouvrirWhatsApp(message: string, destinataire?: string): Promise<ResultatWhatsApp> {
  const url = lienWhatsApp(message, destinataire);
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

// Publisher constants, from the product description the native host's link allow-list reads too.
import { PRODUIT } from '../../platform/produit';

export const NOM_PRODUIT = PRODUIT.nom;
export const BASE_CLIC_POUR_DISCUTER = PRODUIT.baseClicPourDiscuter;
export const ADRESSE_EDITEUR = PRODUIT.adresseEditeur;
export const NUMERO_WHATSAPP_EDITEUR = PRODUIT.numeroWhatsAppEditeur;

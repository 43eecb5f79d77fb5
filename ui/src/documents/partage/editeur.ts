// Publisher constants. The native host keeps the same two addresses in its built-in
// configuration for its link allow-list; they must stay equal.
export const NOM_PRODUIT = 'KORVEL Pécule Pro';
export const BASE_CLIC_POUR_DISCUTER = 'https://wa.me/';
export const ADRESSE_EDITEUR = 'https://www.korvel-pecule.app/';
export const NUMERO_WHATSAPP_EDITEUR = '2250700000000';

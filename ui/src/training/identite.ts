// Who publishes the program, as printed on titles and shown by the about screen. The WhatsApp
// number and the web address are the ones the native host's link allow-list knows.

import { ADRESSE_EDITEUR, NOM_PRODUIT, NUMERO_WHATSAPP_EDITEUR } from '../documents/partage/editeur';

export interface IdentiteEditeur {
  produit: string;
  version: string;
  marque: string;
  slogan: string;
  whatsapp: string;
  adresseWeb: string;
  manager: string;
  titreManager: string;
  villeSignature: string;
  objetProduit: string;
  /** Artwork served by the interface (SVG, usable both on screen and in PDFs); the icon is the program's own. */
  medias: { logo: string; icone: string; signature: string; cachet: string };
}

export const EDITEUR: IdentiteEditeur = Object.freeze({
  produit: NOM_PRODUIT,
  version: '1.0.1',
  marque: 'KORVEL',
  slogan: 'Des comptes clairs pour des foyers sereins',
  whatsapp: NUMERO_WHATSAPP_EDITEUR,
  adresseWeb: ADRESSE_EDITEUR,
  manager: 'Aurélien M. Ngoma',
  titreManager: 'Le Manager',
  villeSignature: 'Brazzaville',
  objetProduit:
    'Maîtrisez 100 % hors ligne vos finances personnelles et le budget du foyer urbain : dépenses quotidiennes, revenus irréguliers, épargne multi-canaux, achats durables, crédits, dettes, créances et objectifs 3 à 10 ans.',
  medias: Object.freeze({
    logo: '/medias/logo-editeur.svg',
    icone: '/favicon.svg',
    signature: '/medias/signature-manager.svg',
    cachet: '/medias/cachet-editeur.svg',
  }),
});

export const SEUIL_REUSSITE = 14;
export const POINTS_PAR_QUESTION = 4;
export const NOMBRE_QUESTIONS = 5;

// The certificate and the diploma as A4 PDF files. The page is described as data (pure, so its
// texts can be checked without drawing), then drawn by the shared PDF engine and saved.

import { chargerMoteurPdf } from '../documents/moteurPdf';
import type { ResultatEnregistrement } from '../documents/partage/resultat';
import { BLEU, OR, enregistrerPdf, grille } from '../documents/pdf';
import { EDITEUR, type IdentiteEditeur, SEUIL_REUSSITE } from './identite';

export interface TitreFormation {
  typeTitre: 'certificat' | 'diplome';
  apprenant: string;
  moduleNom?: string;
  note?: number;
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
}

/** The publisher's artwork as SVG text. */
export interface ImagesTitre {
  logo: string;
  signature: string;
  cachet: string;
}

const LARGEUR_UTILE = 523;

export function intituleTitre(t: TitreFormation): string {
  return t.typeTitre === 'diplome'
    ? 'DIPLÔME OFFICIEL KORVEL DE FIN DE FORMATION'
    : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';
}

export function phraseTitrePdf(t: TitreFormation, e: IdentiteEditeur = EDITEUR): string {
  return t.typeTitre === 'diplome'
    ? `${e.marque} certifie que ${t.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${e.produit} (v${e.version}).`
    : `${e.marque} certifie que ${t.apprenant} a réussi avec succès le module « ${t.moduleNom ?? ''} » de la formation officielle à l'utilisation de ${e.produit}, avec la note vérifiée de ${t.note ?? 0}/20 (seuil requis : ${SEUIL_REUSSITE}/20).`;
}

/** The shorter sentence of the on-screen preview. */
export function phraseTitreApercu(t: TitreFormation, e: IdentiteEditeur = EDITEUR): string {
  return t.typeTitre === 'diplome'
    ? `${e.marque} certifie que ${t.apprenant} a réussi l'intégralité des 5 modules de formation à l'utilisation de ${e.produit}.`
    : `${e.marque} certifie que ${t.apprenant} a réussi le module « ${t.moduleNom ?? ''} » de ${e.produit} avec la note vérifiée de ${t.note ?? 0}/20.`;
}

export function nomFichierTitre(t: TitreFormation): string {
  return `${t.typeTitre === 'diplome' ? 'Diplome' : 'Certificat'}-KORVEL-${t.reference}.pdf`;
}

function ligne(x1: number, x2: number, y: number, epaisseur: number, couleur: string) {
  return { type: 'line', x1, y1: y, x2, y2: y, lineWidth: epaisseur, lineColor: couleur };
}

export function definitionTitre(t: TitreFormation, images: ImagesTitre, e: IdentiteEditeur = EDITEUR): object {
  const celluleGauche = (text: string) => ({ text, bold: true, fillColor: '#F8FAFC' });
  const lignesTableau = [
    [celluleGauche('Application métier'), `${e.produit} (v${e.version})`],
    t.typeTitre === 'diplome'
      ? [celluleGauche('Parcours validé'), 'Intégralité des 5 modules métier']
      : [celluleGauche('Module validé'), `${t.moduleNom ?? ''} — Note ${t.note ?? 0}/20`],
    [celluleGauche('Date de réussite / Date de délivrance'), `${t.dateReussite} / ${t.dateDelivrance}`],
  ];
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [36, 32, 36, 40],
    info: { title: `${intituleTitre(t)} — ${t.apprenant}`, author: e.marque, subject: t.reference },
    defaultStyle: { font: 'Roboto', fontSize: 10, color: '#111318' },
    content: [
      {
        canvas: [
          { type: 'rect', x: 0, y: 0, w: 390, h: 8, color: BLEU },
          { type: 'rect', x: 390, y: 0, w: LARGEUR_UTILE - 390, h: 8, color: OR },
        ],
        margin: [0, 0, 0, 16],
      },
      {
        columns: [
          {
            width: '*',
            stack: [
              { text: e.marque, bold: true, fontSize: 16, color: BLEU },
              { text: e.slogan, italics: true, fontSize: 8.5, color: '#475569' },
              { text: `WhatsApp officiel : ${e.whatsapp}`, fontSize: 8.5, color: '#334155', margin: [0, 3, 0, 0] },
            ],
          },
          { width: 130, stack: [{ svg: images.logo, fit: [120, 60], alignment: 'center' }] },
          {
            width: '*',
            alignment: 'right',
            stack: [
              { text: `Réf. : ${t.reference}`, bold: true, fontSize: 9 },
              { text: `Réussite : ${t.dateReussite}`, fontSize: 8.5, color: '#334155' },
              { text: `Délivré le : ${t.dateDelivrance}`, fontSize: 8.5, color: '#334155' },
            ],
          },
        ],
        margin: [0, 0, 0, 14],
      },
      { canvas: [ligne(0, LARGEUR_UTILE, 0, 1.8, BLEU), ligne(0, LARGEUR_UTILE, 3, 0.9, OR)], margin: [0, 0, 0, 26] },
      { text: intituleTitre(t), alignment: 'center', bold: true, fontSize: 17, color: BLEU, margin: [0, 0, 0, 14] },
      { text: 'Décerné à', alignment: 'center', fontSize: 11, color: '#5A6070', margin: [0, 0, 0, 6] },
      { text: t.apprenant, alignment: 'center', bold: true, fontSize: 20, color: '#111318', margin: [0, 0, 0, 18] },
      { text: phraseTitrePdf(t, e), alignment: 'center', fontSize: 11.5, lineHeight: 1.5, margin: [24, 0, 24, 24] },
      {
        table: { widths: ['*', '*'], body: lignesTableau },
        layout: grille(0.75, 8, 6),
        margin: [24, 0, 24, 28],
      },
      {
        unbreakable: true,
        columns: [
          { width: '*', text: '' },
          {
            width: 270,
            alignment: 'center',
            stack: [
              {
                text: `Fait à ${e.villeSignature}, le ${t.dateDelivrance}`,
                fontSize: 9,
                color: '#475569',
                margin: [0, 0, 0, 4],
              },
              { text: `POUR ${e.marque}`, bold: true, fontSize: 8.5, color: BLEU },
              { text: e.titreManager, bold: true, fontSize: 12, color: '#111318', margin: [0, 2, 0, 8] },
              {
                columns: [
                  { width: '*', text: '' },
                  { width: 'auto', svg: images.signature, fit: [118, 76] },
                  { width: 'auto', svg: images.cachet, fit: [94, 94] },
                  { width: '*', text: '' },
                ],
                columnGap: 10,
                margin: [0, 0, 0, 8],
              },
              { canvas: [ligne(20, 250, 0, 1.2, OR)], margin: [0, 0, 0, 6] },
              { text: e.manager, bold: true, fontSize: 11.5, color: BLEU },
            ],
          },
        ],
      },
    ],
    footer: (page: number, pages: number) => ({
      columns: [
        { text: `${e.marque} — ${e.slogan} · ${e.whatsapp}`, fontSize: 7.5, color: '#5A6070' },
        {
          text: `Réf. ${t.reference} · Page ${page} / ${pages}`,
          alignment: 'right',
          fontSize: 7.5,
          color: '#5A6070',
        },
      ],
      margin: [36, 8, 36, 14],
    }),
  };
}

async function lireImages(e: IdentiteEditeur): Promise<ImagesTitre> {
  const lire = async (adresse: string) => {
    const reponse = await fetch(adresse);
    if (!reponse.ok) throw new Error(`image introuvable (${adresse})`);
    return reponse.text();
  };
  const [logo, signature, cachet] = await Promise.all([
    lire(e.medias.logo),
    lire(e.medias.signature),
    lire(e.medias.cachet),
  ]);
  return { logo, signature, cachet };
}

export async function produireTitrePdf(t: TitreFormation): Promise<Uint8Array> {
  const [moteur, images] = await Promise.all([chargerMoteurPdf(), lireImages(EDITEUR)]);
  return moteur.createPdf(definitionTitre(t, images)).getBuffer();
}

/** Draws and saves the title; the result carries the save message to show. */
export async function telechargerTitre(t: TitreFormation): Promise<ResultatEnregistrement> {
  try {
    const octets = await produireTitrePdf(t);
    return await enregistrerPdf(nomFichierTitre(t), octets);
  } catch (erreur) {
    return {
      ok: false,
      message: `Échec de génération du titre PDF : ${erreur instanceof Error ? erreur.message : String(erreur)}`,
    };
  }
}

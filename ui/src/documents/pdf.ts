// The PDF renderer: the document description laid out on A4 pages with the house style (band,
// three-column header, double rule, ruled table with repeated header row, signature block, page
// footer), then saved through the common file-save operation.

import type { Structure } from '../access/structure';
import { PADDING_PDF, type StyleEffectif } from './alignement';
import { geometriePage, type DescriptionDocument } from './description';
import { imageAffichable, imageIntegrable, imageSurdimensionnee } from './images';
import { messageExport } from './messages';
import { chargerMoteurPdf } from './moteurPdf';
import { enregistrerFichier } from './partage/enregistrerFichier';
import type { ResultatEnregistrement } from './partage/resultat';
import { COTE_MAX_IMAGE, redessinerDansCanevas, typeImage } from './reglages/imageImportee';

export const BLEU = '#1D3F91';
export const OR = '#E8A808';

export type Noeud = Record<string, unknown>;

export function tailleTexteTableau(nbEntetes: number, paysage: boolean): number {
  const n = Math.max(1, nbEntetes);
  if (paysage) return n >= 8 ? 8 : 8.5;
  return n >= 6 ? 8.2 : 9;
}

export function bande(largeur: number): Noeud {
  const bleu = Math.round(0.74 * largeur);
  return {
    canvas: [
      { type: 'rect', x: 0, y: 0, w: bleu, h: 5, color: BLEU },
      { type: 'rect', x: bleu, y: 0, w: largeur - bleu, h: 5, color: OR },
    ],
    margin: [0, 0, 0, 10],
  };
}

export function entete(d: Pick<DescriptionDocument, 'structure' | 'reference' | 'dateDocument'>): Noeud {
  const s = d.structure;
  const gauche = [s.nomOrganisme, ...s.niveaux].filter((t) => (t ?? '').trim() !== '');
  const droite = [
    s.mentionsDroite,
    d.reference ? `Réf. : ${d.reference}` : '',
    d.dateDocument ? `Date : ${d.dateDocument}` : '',
  ].filter((t) => t !== '');
  const logo: Noeud =
    s.afficherLogo && imageIntegrable(s.logoDataUrl)
      ? { width: 108, image: s.logoDataUrl, fit: [96, 54], alignment: 'center' }
      : { width: 108, text: '' };
  return {
    columns: [
      { width: '*', stack: gauche, alignment: 'left', fontSize: 9.5, bold: true, color: BLEU },
      logo,
      { width: '*', text: droite.join('\n'), alignment: 'right', fontSize: 8.5, color: '#334155' },
    ],
    columnGap: 10,
    margin: [0, 0, 0, 10],
  };
}

export function doubleFilet(largeur: number): Noeud {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0.75, x2: largeur, y2: 0.75, lineWidth: 1.5, lineColor: BLEU },
      { type: 'line', x1: 0, y1: 4.9, x2: largeur, y2: 4.9, lineWidth: 0.8, lineColor: OR },
    ],
    margin: [0, 0, 0, 14],
  };
}

/**
 * A one-column portrait A4 document of its own layout under the documents' header: the band, the
 * organisation with `reference` and `dateDocument`, the double rule, then `contenu`.
 */
export function pagePortrait(o: {
  titre: string;
  structure: Structure;
  reference?: string;
  dateDocument: string;
  taillePolice: number;
  margeBasPt: number;
  contenu: Noeud[];
  pied: (page: number, total: number) => Noeud;
}): Noeud {
  const g = geometriePage('portrait');
  const W = g.largeurUtilePt;
  return {
    info: { title: o.titre, creator: o.structure.nomOrganisme },
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [g.margePt, g.margePt, g.margePt, o.margeBasPt],
    defaultStyle: { font: 'Roboto', fontSize: o.taillePolice, color: '#111318' },
    content: [
      bande(W),
      entete({ structure: o.structure, reference: o.reference, dateDocument: o.dateDocument }),
      doubleFilet(W),
      ...o.contenu,
    ],
    footer: o.pied,
  };
}

/** A table's layout ruled all round in slate, every cell padded alike; `fond` colours rows by index. */
export function grille(trait: number, margeX: number, margeY: number, fond?: (ligne: number) => string | null): Noeud {
  return {
    ...(fond ? { fillColor: fond } : {}),
    hLineWidth: () => trait,
    vLineWidth: () => trait,
    hLineColor: () => '#94A3B8',
    vLineColor: () => '#94A3B8',
    paddingLeft: () => margeX,
    paddingRight: () => margeX,
    paddingTop: () => margeY,
    paddingBottom: () => margeY,
  };
}

function margeVerticale(style: StyleEffectif | undefined): number[] | undefined {
  if (!style) return undefined;
  const c = style.pad === 'confort' ? 4 : style.pad === 'compact' ? 1.5 : 2.5;
  if (style.v === 'top') return [0, 0, 0, 2 * c];
  if (style.v === 'bottom') return [0, 2 * c, 0, 0];
  return style.pad === 'confort' ? [0, c, 0, c] : undefined;
}

/** A plain string when the cell needs nothing but the table defaults: thousands of rows stay light. */
function cellule(texte: string, h: string, style: StyleEffectif | undefined, extra?: Noeud): Noeud | string {
  const marge = margeVerticale(style);
  if (h === 'left' && !marge && !extra) return texte;
  return { text: texte, ...(h !== 'left' ? { alignment: h } : {}), ...(marge ? { margin: marge } : {}), ...extra };
}

function tableau(d: DescriptionDocument): Noeud {
  const paysage = d.orientation === 'landscape';
  const n = d.entetes.length;
  const col = (i: number) => d.alignements?.[i] ?? 'left';
  const ligneEntete = d.entetes.map((texte, i) => {
    const style = d.alignementsEntetes?.[i];
    return cellule(texte, style?.h ?? col(i), style, { bold: true, color: '#FFFFFF' });
  });
  const corps = d.lignes.map((ligne, r) =>
    ligne.map((texte, i) => {
      const style = d.alignementsCellules?.[r]?.[i];
      return cellule(texte, style?.h ?? col(i), style);
    }),
  );
  const totaux = d.ligneTotaux
    ? [d.ligneTotaux.map((texte, i) => cellule(texte, col(i), undefined, { bold: true }))]
    : [];
  // One cell across the table, tinted as the totals under it.
  const resume = d.ligneResume
    ? [
        [
          { text: d.ligneResume, colSpan: n, alignment: 'right', bold: true },
          ...Array.from({ length: n - 1 }, () => ''),
        ],
      ]
    : [];
  const nbCorps = corps.length;
  const largeurs =
    d.largeursColonnes && d.largeursColonnes.length === n
      ? d.largeursColonnes
      : Array.from({ length: n }, () => `${100 / Math.max(1, n)}%`);
  const pad = PADDING_PDF[d.densiteTableau ?? 'normal'];
  const padH = paysage ? pad.h : Math.max(3.5, pad.h - 0.5);
  type NoeudTable = { table: { body: unknown[] } };
  const bordBas = (i: number, node: NoeudTable) => i === 0 || i === node.table.body.length;
  return {
    fontSize: tailleTexteTableau(n, paysage),
    table: {
      headerRows: 1,
      dontBreakRows: true,
      widths: largeurs,
      body: [ligneEntete, ...corps, ...resume, ...totaux],
    },
    layout: {
      // Row 0 is the header; body rows at odd positions (2nd, 4th, …) are tinted; then the totals.
      fillColor: (ligne: number) =>
        ligne === 0 ? BLEU : ligne > nbCorps ? '#E4E7EC' : (ligne - 1) % 2 === 1 ? '#F8FAFC' : null,
      hLineWidth: (i: number, node: NoeudTable) => (bordBas(i, node) || i === 1 ? 0.9 : 0.65),
      vLineWidth: (i: number) => (i === 0 || i === n ? 0.9 : 0.65),
      hLineColor: (i: number, node: NoeudTable) => (bordBas(i, node) ? '#64748B' : '#94A3B8'),
      vLineColor: (i: number) => (i === 0 || i === n ? '#64748B' : '#94A3B8'),
      paddingLeft: () => padH,
      paddingRight: () => padH,
      paddingTop: () => pad.v,
      paddingBottom: () => pad.v,
    },
  };
}

/** Signature and stamp images to apply, each only when its flag is set and the image usable. */
export function visuelsSignature(s: Structure): { signature?: string; cachet?: string } {
  return {
    ...(s.apposerSignature && imageIntegrable(s.signatureDataUrl) ? { signature: s.signatureDataUrl } : {}),
    ...(s.apposerCachet && imageIntegrable(s.cachetDataUrl) ? { cachet: s.cachetDataUrl } : {}),
  };
}

function blocSignature(d: DescriptionDocument): Noeud {
  const s = d.structure;
  const ville = s.villeSignature.trim() === '' ? '________' : s.villeSignature;
  const pile: Noeud[] = [
    { text: `Fait à ${ville}, le ${d.dateDocument}`, fontSize: 8.5, color: '#475569', margin: [0, 0, 0, 5] },
    { text: s.signataireFonction.trim() || 'Le Responsable', fontSize: 10, bold: true, margin: [0, 0, 0, 8] },
  ];
  const { signature, cachet } = visuelsSignature(s);
  if (signature || cachet) {
    const images: Noeud[] = [];
    if (signature) images.push({ width: 'auto', image: signature, fit: [105, 64], alignment: 'center' });
    if (cachet) images.push({ width: 'auto', image: cachet, fit: [72, 72], alignment: 'center' });
    pile.push({
      columns: [{ width: '*', text: '' }, ...images, { width: '*', text: '' }],
      columnGap: 8,
      margin: [0, 2, 0, 6],
    });
    pile.push({ text: 'Signature importée', fontSize: 7, italics: true, color: '#64748B', margin: [0, 0, 0, 4] });
  } else {
    pile.push({ text: 'Signature et cachet', fontSize: 8, color: '#5A6070', margin: [0, 18, 0, 32] });
  }
  const nom = [s.signataireTitre, s.signataireNom].filter((t) => (t ?? '').trim() !== '').join(' ');
  if (nom !== '') pile.push({ text: nom, fontSize: 10, bold: true, color: BLEU });
  return {
    unbreakable: true,
    margin: [0, 22, 0, 0],
    columns: [
      { width: '*', text: '' },
      { width: 240, stack: pile, alignment: 'center' },
    ],
  };
}

/** The engine's document definition; exported so its layout values can be checked directly. */
export function definitionPdf(d: DescriptionDocument): Noeud {
  const g = geometriePage(d.orientation);
  const W = g.largeurUtilePt;
  const mot = d.orientation === 'landscape' ? 'Paysage' : 'Portrait';
  const contenu: Noeud[] = [
    bande(W),
    entete(d),
    doubleFilet(W),
    { text: d.titre.toLocaleUpperCase('fr-FR'), style: 'titre', alignment: 'center', margin: [0, 0, 0, 12] },
  ];
  if (d.entetes.length > 0) contenu.push(tableau(d));
  if (d.signable) contenu.push(blocSignature(d));
  return {
    info: { title: d.titre, creator: d.structure.nomOrganisme },
    pageSize: 'A4',
    pageOrientation: d.orientation,
    pageMargins: [g.margePt, g.margePt, g.margePt, 42],
    defaultStyle: { font: 'Roboto', fontSize: g.taillePolicePt, color: '#111318' },
    styles: { titre: { fontSize: 13.5, bold: true, color: '#111318' } },
    content: contenu,
    footer: piedDePage(`A4 ${mot} · `),
  };
}

/** The page footer, "Page n sur N" on the right after `prefixe`. */
export function piedDePage(prefixe = '') {
  return (page: number, total: number): Noeud => ({
    columns: [
      { width: '*', text: '' },
      {
        width: '*',
        text: `${prefixe}Page ${page} sur ${total}`,
        alignment: 'right',
        fontSize: 7.5,
        color: '#5A6070',
      },
    ],
    margin: [28, 8, 28, 16],
  });
}

export function octetsVersBase64(octets: Uint8Array): string {
  let binaire = '';
  const pas = 0x8000;
  for (let i = 0; i < octets.length; i += pas) {
    binaire += String.fromCharCode(...octets.subarray(i, i + pas));
  }
  return btoa(binaire);
}

const IMAGES = [
  ['logoDataUrl', 'afficherLogo'],
  ['signatureDataUrl', 'apposerSignature'],
  ['cachetDataUrl', 'apposerCachet'],
] as const;
const pourMoteur = new Map<string, Promise<string | undefined>>();

/**
 * A picture the web view shows but the engine cannot embed, or one larger than a document needs
 * (stored before pictures were drawn again at import, or brought by a backup), drawn again once:
 * a WebP as a PNG, a JPEG as a JPEG.
 */
function versionPourMoteur(dataUrl: string): Promise<string | undefined> {
  let version = pourMoteur.get(dataUrl);
  if (!version) {
    version = (async () => {
      const binaire = atob(dataUrl.slice(dataUrl.indexOf(',') + 1).replace(/\s+/g, ''));
      const octets = Uint8Array.from(binaire, (c) => c.charCodeAt(0));
      const sortie = typeImage(octets) === 'image/jpeg' ? 'image/jpeg' : 'image/png';
      const redessinee = await redessinerDansCanevas(new Blob([octets]), COTE_MAX_IMAGE, sortie);
      return imageIntegrable(redessinee) ? redessinee : undefined;
    })().catch(() => undefined);
    if (pourMoteur.size >= 6) pourMoteur.delete(pourMoteur.keys().next().value!);
    pourMoteur.set(dataUrl, version);
  }
  return version;
}

export async function structurePourMoteur(s: Structure): Promise<Structure> {
  const copie = { ...s };
  for (const [cle, drapeau] of IMAGES) {
    const image = s[cle];
    if (!s[drapeau] || !imageAffichable(image)) continue;
    if (imageIntegrable(image) && !imageSurdimensionnee(image)) continue;
    const version = await versionPourMoteur(image);
    if (version) copie[cle] = version;
  }
  return copie;
}

/** A document of its own layout (month report, debt acknowledgement), its pictures made fit first. */
export async function rendreDefinitionOctets(
  structure: Structure,
  definition: (structure: Structure) => Noeud,
): Promise<Uint8Array> {
  const moteur = await chargerMoteurPdf();
  return moteur.createPdf(definition(await structurePourMoteur(structure))).getBuffer();
}

/** Saves a drawn PDF through Save file. */
export function enregistrerPdf(nom: string, octets: Uint8Array, ouvrirApres = false): Promise<ResultatEnregistrement> {
  return enregistrerFichier(nom, 'application/pdf', octetsVersBase64(octets), ouvrirApres);
}

/** Draws a portrait document of its own layout and saves it; answers the message to show. */
export async function exporterDefinition(
  nom: string,
  structure: Structure,
  definition: (structure: Structure) => Noeud,
): Promise<string> {
  return messageExport(await enregistrerPdf(nom, await rendreDefinitionOctets(structure, definition)), 'portrait');
}

export async function rendrePdfOctets(d: DescriptionDocument): Promise<Uint8Array> {
  const moteur = await chargerMoteurPdf();
  return moteur.createPdf(definitionPdf({ ...d, structure: await structurePourMoteur(d.structure) })).getBuffer();
}

export async function rendrePdf(d: DescriptionDocument): Promise<string> {
  return octetsVersBase64(await rendrePdfOctets(d));
}

export async function exporterPdf(
  d: DescriptionDocument,
  nomFichier: string,
  ouvrirApres = false,
): Promise<ResultatEnregistrement> {
  const nom = nomFichier.toLowerCase().endsWith('.pdf') ? nomFichier : `${nomFichier}.pdf`;
  return enregistrerPdf(nom, await rendrePdfOctets(d), ouvrirApres);
}

export function nomFichierPdf(moduleId: string, orientation: string, maintenantMs: number = Date.now()): string {
  return `${moduleId}-${orientation}-${maintenantMs}.pdf`;
}

export function nomFichierVierge(moduleId: string, orientation: string): string {
  return `fiche-vierge-${moduleId}-${orientation}.pdf`;
}

// Direct printing: a self-contained HTML document built from the document description, written
// into a hidden frame and handed to the web view's print function. Record values are user data,
// so every text is escaped and only well-formed image data URLs are inserted.

import { PADDING_CSS, type AlignH, type Densite, type StyleEffectif } from './alignement';
import type { DescriptionDocument } from './description';
import { imageAffichable } from './images';
import { motOrientation } from './orientation';

export const MESSAGE_IMPRESSION = "Aperçu d'impression A4 envoyé vers l'imprimante.";
export const MESSAGE_FENETRE = "Fenêtre d'impression ouverte.";
const DELAI_IMPRESSION_MS = 180;
const DELAI_RETRAIT_MS = 3000;

export function echapper(texte: unknown): string {
  return String(texte ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

function styleCellule(h: AlignH, v: string, pad: Densite): string {
  return `text-align:${h};vertical-align:${v};padding:${PADDING_CSS[pad]}`;
}

function celluleStyle(style: StyleEffectif | undefined, hColonne: AlignH, densite: Densite): string {
  return styleCellule(style?.h ?? hColonne, style?.v ?? 'middle', style?.pad ?? densite);
}

const FEUILLE = (paysage: boolean) => `
@page{size:A4 ${paysage ? 'landscape' : 'portrait'};margin:${paysage ? 10 : 12}mm}
body{font-family:Inter,Arial,sans-serif;color:#111318;background:#fff;margin:0;padding:0;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.bande{height:5px;background:linear-gradient(90deg,#1D3F91 0 74%,#E8A808 74% 100%);margin-bottom:10px}
.hdr{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;padding-bottom:12px;border-bottom:2px solid #1D3F91;margin-bottom:16px}
.org{font-weight:800;color:#1D3F91;font-size:15px}
.logo{max-height:54px;max-width:110px}
.meta{text-align:right;font-size:11.5px;color:#334155;white-space:pre-line}
h1{text-align:center;font-size:16px;text-transform:uppercase;margin:0 0 14px}
table{width:100%;border-collapse:collapse;border:1pt solid #64748B;font-size:${paysage ? 11 : 12}px;table-layout:auto}
thead{display:table-header-group}
tr{break-inside:avoid;page-break-inside:avoid}
th{background:#1D3F91;color:#fff;padding:6px 7px;border:.75pt solid #93A8D8;overflow-wrap:anywhere}
td{padding:6px 7px;border:.75pt solid #94A3B8;overflow-wrap:anywhere}
tbody tr:nth-child(even){background:#F8FAFC}
tr.tot{background:#E4E7EC}
.sign{margin-top:24px;margin-left:auto;width:270px;text-align:center;font-size:12px;break-inside:avoid;page-break-inside:avoid}
.sign .fonction{font-weight:700;margin-top:4px}
.sign .visuels{display:flex;justify-content:center;gap:12px;margin:8px}
.sign .visuels img.signature{max-height:66px;max-width:130px}
.sign .visuels img.cachet{max-height:76px;max-width:76px}
.sign .importee{font-size:10px;color:#64748B;font-style:italic}
.sign .espace{font-size:11px;color:#64748B;margin:26px 0 34px}
.sign .nom{font-weight:800;color:#1D3F91;margin-top:6px}
.ftr{margin-top:20px;padding-top:8px;border-top:1px solid #CBD5E1;display:flex;justify-content:space-between;font-size:10.5px;color:#5A6070}
`;

function blocSignature(d: DescriptionDocument): string {
  const s = d.structure;
  const ville = s.villeSignature.trim() === '' ? '________' : s.villeSignature;
  const signature = s.apposerSignature && imageAffichable(s.signatureDataUrl) ? s.signatureDataUrl : undefined;
  const cachet = s.apposerCachet && imageAffichable(s.cachetDataUrl) ? s.cachetDataUrl : undefined;
  const parties = [
    `<div>Fait à ${echapper(ville)}, le ${echapper(d.dateDocument)}</div>`,
    `<div class="fonction">${echapper(s.signataireFonction.trim() || 'Le Responsable')}</div>`,
  ];
  if (signature || cachet) {
    parties.push(
      `<div class="visuels">${signature ? `<img class="signature" alt="Signature" src="${signature}">` : ''}${
        cachet ? `<img class="cachet" alt="Cachet" src="${cachet}">` : ''
      }</div><div class="importee">Signature importée</div>`,
    );
  } else {
    parties.push('<div class="espace">Signature et cachet</div>');
  }
  const nom = [s.signataireTitre, s.signataireNom].filter((t) => (t ?? '').trim() !== '').join(' ');
  if (nom !== '') parties.push(`<div class="nom">${echapper(nom)}</div>`);
  return `<div class="sign">${parties.join('')}</div>`;
}

export function documentImpression(d: DescriptionDocument): string {
  const paysage = d.orientation === 'landscape';
  const s = d.structure;
  const densite = d.densiteTableau ?? 'normal';
  const colonne = (i: number): AlignH => d.alignements?.[i] ?? 'left';
  const meta = [s.mentionsDroite, d.reference ? `Réf. : ${d.reference}` : '', `Date : ${d.dateDocument}`]
    .filter((t) => t !== '')
    .map(echapper)
    .join('\n');
  const logo =
    s.afficherLogo && imageAffichable(s.logoDataUrl) ? `<img class="logo" alt="Logo" src="${s.logoDataUrl}">` : '';
  let tableau = '';
  if (d.entetes.length > 0) {
    const tetes = d.entetes
      .map((t, i) => `<th style="${celluleStyle(d.alignementsEntetes?.[i], colonne(i), densite)}">${echapper(t)}</th>`)
      .join('');
    const corps = d.lignes
      .map(
        (ligne, r) =>
          `<tr>${ligne
            .map(
              (t, i) =>
                `<td style="${celluleStyle(d.alignementsCellules?.[r]?.[i], colonne(i), densite)}">${echapper(t)}</td>`,
            )
            .join('')}</tr>`,
      )
      .join('');
    const totaux = d.ligneTotaux
      ? `<tr class="tot">${d.ligneTotaux
          .map((t, i) => `<td style="${styleCellule(colonne(i), 'middle', densite)}"><b>${echapper(t)}</b></td>`)
          .join('')}</tr>`
      : '';
    const resume = d.ligneResume
      ? `<tr class="tot"><td colspan="${d.entetes.length}" style="text-align:right"><b>${echapper(d.ligneResume).replace(/\n/g, '<br>')}</b></td></tr>`
      : '';
    tableau = `<table><thead><tr>${tetes}</tr></thead><tbody>${corps}${resume}${totaux}</tbody></table>`;
  }
  return `<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${echapper(d.titre)}</title><style>${FEUILLE(paysage)}</style></head>
<body>
<div class="bande"></div>
<div class="hdr"><div class="org">${echapper(s.nomOrganisme)}</div><div>${logo}</div><div class="meta">${meta}</div></div>
<h1>${echapper(d.titre)}</h1>
${tableau}
${d.signable ? blocSignature(d) : ''}
<div class="ftr"><span></span><span>A4 ${motOrientation(d.orientation)} · Page 1 / 1</span></div>
</body></html>`;
}

export interface ResultatImpression {
  ok: boolean;
  message: string;
}

function imprimerFenetre(): ResultatImpression {
  try {
    window.print();
  } catch {
    // The dialog could not open: the message still tells the user what was attempted.
  }
  return { ok: true, message: MESSAGE_FENETRE };
}

/** Writes the print document into its own hidden frame and opens the print dialog on it. */
export async function imprimer(d: DescriptionDocument): Promise<ResultatImpression> {
  const description = { ...d, orientation: d.orientation ?? 'portrait' };
  let cadre: HTMLIFrameElement | undefined;
  try {
    cadre = document.createElement('iframe');
    cadre.setAttribute('aria-hidden', 'true');
    cadre.tabIndex = -1;
    cadre.dataset.impressionKorvel = '';
    cadre.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden';
    document.body.appendChild(cadre);
    const doc = cadre.contentDocument ?? cadre.contentWindow?.document;
    if (!doc) {
      cadre.remove();
      return imprimerFenetre();
    }
    doc.open();
    doc.write(documentImpression(description));
    doc.close();
    const fenetre = cadre.contentWindow;
    const aRetirer = cadre;
    await new Promise((fin) => setTimeout(fin, DELAI_IMPRESSION_MS));
    try {
      fenetre?.focus();
      if (!fenetre) throw new Error('cadre sans fenêtre');
      fenetre.print();
    } catch {
      window.print();
    }
    setTimeout(() => aRetirer.remove(), DELAI_RETRAIT_MS);
    return { ok: true, message: MESSAGE_IMPRESSION };
  } catch {
    cadre?.remove();
    return imprimerFenetre();
  }
}

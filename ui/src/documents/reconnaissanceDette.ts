// The debt acknowledgement of a debt or claim record: one A4 page both parties and a witness sign,
// with the amount in figures and in words, the promised date and what was paid so far, under the
// organisation header the other documents have.

import type { Structure } from '../access/structure';
import {
  dateDuJour,
  estEntree,
  formaterMontant,
  montantEnLettres,
  nombreOuZero,
  texteValeur,
  FRANCS_CFA,
  type UniteMonetaire,
  type Valeurs,
} from '../core';
import { geometriePage } from './description';
import { BLEU, exporterDefinition, grille, pagePortrait, piedDePage, type Noeud } from './pdf';

export const TITRE_RECONNAISSANCE = 'Reconnaissance de dette';

/** A payment as the paper lists it. */
export interface VersementPapier {
  date: string;
  montant: number;
}

export interface Reconnaissance {
  reference: string;
  dateDocument: string;
  creancier: string;
  debiteur: string;
  /** The debtor's phone when the record has one and the debtor is the other party. */
  telephone: string;
  montant: number;
  montantTexte: string;
  /** Null when the amount is beyond what words are written for: the figures stand alone. */
  enLettres: string | null;
  datePromise: string;
  dejaRegle: string;
  reste: string;
  /** Null when no payment history is known: the paid total stands alone. */
  versements: readonly { date: string; montant: string }[] | null;
  /** What the paid total holds beyond the listed payments (paid before they were kept), or "". */
  anterieur: string;
  ville: string;
}

const UNITE_CDF: UniteMonetaire = { singulier: 'franc congolais', pluriel: 'francs congolais' };

/** The signatory ("M. Jean Okemba") when set, else the name the owner's side goes by. */
export function partieProprietaire(s: Structure, nomProprietaire: string): string {
  const signataire = [s.signataireTitre, s.signataireNom].map((t) => (t ?? '').trim()).filter((t) => t !== '');
  if ((s.signataireNom ?? '').trim() !== '') return signataire.join(' ');
  return nomProprietaire.trim() || s.nomOrganisme.trim() || '________';
}

const texte = (v: unknown) => texteValeur(v).trim();
const somme = (liste: readonly VersementPapier[]) =>
  liste.reduce((t, v) => t + Math.max(0, nombreOuZero(v.montant)), 0);

export function decrireReconnaissance(
  fiche: Valeurs,
  structure: Structure,
  nomProprietaire: string,
  versements: readonly VersementPapier[] | null,
  maintenant: Date = new Date(),
): Reconnaissance {
  const devise = structure.devise || 'FCFA';
  const proprietaire = partieProprietaire(structure, nomProprietaire);
  const tiers = texte(fiche.nom_tiers) || '________';
  // A claim: the owner's side lent and the other person owes; a debt the other way round.
  const creance = estEntree(fiche);
  const montant = Math.max(0, nombreOuZero(fiche.montant_attendu));
  const verse = Math.max(0, nombreOuZero(fiche.montant_verse));
  return {
    reference: texte(fiche.numero_dossier) || texte(fiche.id).slice(0, 8),
    dateDocument: dateDuJour(maintenant),
    creancier: creance ? proprietaire : tiers,
    debiteur: creance ? tiers : proprietaire,
    telephone: creance ? texte(fiche.telephone) : '',
    montant,
    montantTexte: formaterMontant(montant, devise),
    enLettres: montantEnLettres(montant, devise === 'CDF' ? UNITE_CDF : FRANCS_CFA),
    datePromise: texte(fiche.date_promise) || '________',
    dejaRegle: formaterMontant(verse, devise),
    reste: formaterMontant(Math.max(0, montant - verse), devise),
    versements: versements?.map((v) => ({ date: texte(v.date), montant: formaterMontant(v.montant, devise) })) ?? null,
    anterieur: versements && verse > somme(versements) ? formaterMontant(verse - somme(versements), devise) : '',
    ville: structure.villeSignature.trim() || '________',
  };
}

export function nomFichierReconnaissance(r: Reconnaissance): string {
  const ref = r.reference.replace(/[^A-Za-z0-9-]+/g, '-').replace(/^-+|-+$/g, '');
  return `reconnaissance-dette-${ref || 'fiche'}.pdf`;
}

const GRIS = '#475569';

function ligneCle(libelle: string, valeur: string, gras = false): Noeud[] {
  return [
    { text: libelle, color: GRIS },
    { text: valeur, bold: gras },
  ];
}

function tableauSimple(corps: unknown[][], largeurs: (string | number)[], entete = false): Noeud {
  return {
    table: { headerRows: entete ? 1 : 0, widths: largeurs, body: corps },
    layout: grille(0.6, 6, 4, (i) => (entete && i === 0 ? BLEU : null)),
    margin: [0, 0, 0, 12],
  };
}

function blocVersements(r: Reconnaissance): Noeud[] {
  const titre: Noeud = { text: 'Versements effectués', bold: true, color: BLEU, margin: [0, 0, 0, 6] };
  if (r.versements === null || (r.versements.length === 0 && r.anterieur !== '')) {
    return [titre, { text: `Déjà réglé : ${r.dejaRegle}`, margin: [0, 0, 0, 12] }];
  }
  if (r.versements.length === 0) {
    return [titre, { text: 'Aucun versement à ce jour.', italics: true, color: GRIS, margin: [0, 0, 0, 12] }];
  }
  const entetes = ['Date', 'Montant'].map((t) => ({ text: t, bold: true, color: '#FFFFFF' }));
  const lignes = r.versements.map((v) => [v.date, { text: v.montant, alignment: 'right' }]);
  if (r.anterieur !== '') lignes.push(['Versements antérieurs', { text: r.anterieur, alignment: 'right' }]);
  const total = [
    { text: 'Déjà réglé', bold: true },
    { text: r.dejaRegle, bold: true, alignment: 'right' },
  ];
  return [titre, tableauSimple([entetes, ...lignes, total], ['*', 140], true)];
}

const ECART_SIGNATURES = 20;

function signature(role: string, nom: string, largeur: number): Noeud {
  return {
    width: '*',
    stack: [
      { text: role, bold: true, alignment: 'center', margin: [0, 0, 0, 42] },
      { canvas: [{ type: 'line', x1: 8, y1: 0, x2: largeur - 8, y2: 0, lineWidth: 0.8, lineColor: '#334155' }] },
      { text: nom, fontSize: 8.5, color: GRIS, alignment: 'center', margin: [0, 4, 0, 0] },
    ],
  };
}

/** The engine's definition: exported so that its texts can be checked without rendering. */
export function definitionReconnaissance(r: Reconnaissance, structure: Structure): Noeud {
  const colonne = (geometriePage('portrait').largeurUtilePt - 2 * ECART_SIGNATURES) / 3;
  // The figures never break across lines.
  const chiffres = r.montantTexte.replace(/ /g, '\u00a0');
  const lettres = r.enLettres ?? chiffres;
  const phrase = [
    'Je soussigné(e) ',
    { text: r.debiteur, bold: true },
    ' reconnais devoir à ',
    { text: r.creancier, bold: true },
    ' la somme de ',
    { text: lettres, bold: true },
    ...(r.enLettres ? [` (${chiffres})`] : []),
    `, que je m'engage à rembourser au plus tard le ${r.datePromise}.`,
  ];
  const parties = [
    ...ligneCle('Le créancier', r.creancier, true),
    ...ligneCle('Le débiteur', r.debiteur + (r.telephone ? ` — ${r.telephone}` : ''), true),
  ];
  return pagePortrait({
    titre: TITRE_RECONNAISSANCE,
    structure,
    reference: r.reference,
    dateDocument: r.dateDocument,
    taillePolice: 10,
    margeBasPt: 42,
    contenu: [
      {
        text: TITRE_RECONNAISSANCE.toLocaleUpperCase('fr-FR'),
        fontSize: 15,
        bold: true,
        alignment: 'center',
        margin: [0, 4, 0, 18],
      },
      tableauSimple([parties.slice(0, 2), parties.slice(2)], [120, '*']),
      { text: phrase, lineHeight: 1.35, margin: [0, 4, 0, 14] },
      tableauSimple(
        [
          ligneCle('Montant en chiffres', r.montantTexte, true),
          ligneCle('Montant en lettres', r.enLettres ?? '—'),
          ligneCle('Date promise', r.datePromise, true),
          ligneCle('Déjà réglé', r.dejaRegle),
          ligneCle('Reste dû', r.reste, true),
        ],
        [150, '*'],
      ),
      ...blocVersements(r),
      { text: `Fait à ${r.ville}, le ${r.dateDocument}`, margin: [0, 10, 0, 18] },
      {
        unbreakable: true,
        columns: [
          signature('Le créancier', r.creancier, colonne),
          signature('Le débiteur', r.debiteur, colonne),
          signature('Le témoin', '', colonne),
        ],
        columnGap: ECART_SIGNATURES,
      },
    ],
    pied: piedDePage('A4 Portrait · '),
  });
}

/** Writes the paper through Save file; answers the message the sheet shows. */
export async function exporterReconnaissance(
  fiche: Valeurs,
  structure: Structure,
  nomProprietaire: string,
  versements: readonly VersementPapier[] | null,
): Promise<string> {
  const r = decrireReconnaissance(fiche, structure, nomProprietaire, versements);
  return exporterDefinition(nomFichierReconnaissance(r), structure, (s) => definitionReconnaissance(r, s));
}

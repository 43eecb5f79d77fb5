// The month report for the family meeting: one A4 page with the home panels' figures (the month,
// the six-month chart, outflows by category against their budgets, goals, what is owed both ways,
// the next due dates) and the month's entries per person, under the documents' header. Every list
// is cut to what fits, with a line saying how many more there are, so the page stays one page.

import type { Structure } from '../access/structure';
import {
  budgetDe,
  dateDuJour,
  formaterMontant,
  libelleMois,
  libelleMoisCourt,
  slugCategorie,
  texteDelai,
  textePourcentage,
  type Budgets,
  type CleMois,
  type DetteOuverte,
  type Echeance,
  type Objectif,
  type ResumeBudget,
  type SaisiesPersonne,
} from '../core';
import { geometriePage } from './description';
import { BLEU, exporterDefinition, grille, pagePortrait, piedDePage, rendreDefinitionOctets, type Noeud } from './pdf';

export interface DonneesRapportMois {
  budget: ResumeBudget;
  budgets: Budgets;
  epargne: readonly Objectif[];
  projets: readonly Objectif[];
  echeances: readonly Echeance[];
  onMeDoit: readonly DetteOuverte[];
  jeDois: readonly DetteOuverte[];
  saisies: readonly SaisiesPersonne[];
  devise: string;
  maintenant: Date;
}

/** Rows each list keeps on the page; the rest are counted on one more line. */
export const LIGNES_MAX = { categories: 9, objectifs: 6, tiers: 4, echeances: 5, saisies: 6 } as const;

const ENTREE = '#15803D';
const SORTIE = '#B45309';
const GRIS = '#475569';
const NEGATIF = '#B42318';

export function titreRapportMois(mois: CleMois): string {
  return `RAPPORT DU MOIS — ${libelleMois(mois).toLocaleUpperCase('fr-FR')}`;
}

export function nomFichierRapportMois(mois: CleMois): string {
  return `rapport-mois-${mois}.pdf`;
}

function sousTitre(texte: string): Noeud {
  return { text: texte, bold: true, color: BLEU, fontSize: 9.5, margin: [0, 8, 0, 4] };
}

function vide(texte: string): Noeud {
  return { text: texte, italics: true, color: GRIS, fontSize: 8, margin: [0, 0, 0, 2] };
}

const droite = (text: string, extra: Noeud = {}): Noeud => ({ text, alignment: 'right', ...extra });

/** Names cut to one line of their column: a long one would push the page onto a second. */
const COURT = 28;
const LONG = 64;
function court(texte: string, max: number): string {
  const t = texte.replace(/\s+/g, ' ').trim();
  return t.length <= max ? t : `${t.slice(0, max - 1).trimEnd()}…`;
}

/** The first `max` rows, and a line for the rest when there is one. */
function coupe<T>(liste: readonly T[], max: number, ligne: (x: T) => unknown[], colonnes: number): unknown[][] {
  const lignes = liste.slice(0, max).map(ligne);
  if (liste.length > max) {
    const reste = liste.length - max;
    lignes.push([
      { text: `… et ${reste} autre${reste > 1 ? 's' : ''}`, italics: true, color: GRIS, colSpan: colonnes },
      ...Array.from({ length: colonnes - 1 }, () => ''),
    ]);
  }
  return lignes;
}

function tableau(entetes: string[], lignes: unknown[][], largeurs: (string | number)[], droites: number[]): Noeud {
  const tete = entetes.map((t, i) => ({
    text: t,
    bold: true,
    color: '#FFFFFF',
    ...(droites.includes(i) ? { alignment: 'right' } : {}),
  }));
  return {
    fontSize: 8,
    table: { headerRows: 1, widths: largeurs, body: [tete, ...lignes] },
    layout: {
      fillColor: (i: number) => (i === 0 ? BLEU : i % 2 === 0 ? '#F8FAFC' : null),
      hLineWidth: () => 0.5,
      vLineWidth: () => 0,
      hLineColor: () => '#CBD5E1',
      paddingLeft: () => 4,
      paddingRight: () => 4,
      paddingTop: () => 2,
      paddingBottom: () => 2,
    },
  };
}

function chiffresMois(d: DonneesRapportMois): Noeud {
  const case_ = (libelle: string, valeur: number, couleur: string) => ({
    stack: [
      { text: libelle, fontSize: 8.5, color: GRIS },
      { text: formaterMontant(valeur, d.devise), fontSize: 14, bold: true, color: couleur, margin: [0, 2, 0, 0] },
    ],
  });
  return {
    table: {
      widths: ['*', '*', '*'],
      body: [
        [
          case_('Entrées', d.budget.entrees, ENTREE),
          case_('Sorties', d.budget.sorties, SORTIE),
          case_('Solde', d.budget.solde, d.budget.solde < 0 ? NEGATIF : '#111318'),
        ],
      ],
    },
    layout: grille(0.8, 8, 6),
    margin: [0, 0, 0, 4],
  };
}

/** Paired bars per month as on the home chart, the month names under them. */
function graphique(d: DonneesRapportMois, largeur: number): Noeud[] {
  const serie = d.budget.serie;
  const hauteur = 92;
  const max = Math.max(1, ...serie.flatMap((m) => [m.entrees, m.sorties]));
  const pas = largeur / Math.max(1, serie.length);
  const barre = Math.min(16, pas * 0.3);
  const haut = (v: number) => (v <= 0 ? 0 : Math.max(1.5, (v / max) * hauteur));
  const formes: Noeud[] = [
    { type: 'line', x1: 0, y1: hauteur, x2: largeur, y2: hauteur, lineWidth: 0.6, lineColor: '#94A3B8' },
  ];
  serie.forEach((m, i) => {
    const centre = pas * i + pas / 2;
    const e = haut(m.entrees);
    const s = haut(m.sorties);
    if (e > 0) formes.push({ type: 'rect', x: centre - barre - 1, y: hauteur - e, w: barre, h: e, color: ENTREE });
    if (s > 0) formes.push({ type: 'rect', x: centre + 1, y: hauteur - s, w: barre, h: s, color: SORTIE });
  });
  const legende = (couleur: string, texte: string): Noeud => ({
    width: 'auto',
    columns: [
      { width: 8, canvas: [{ type: 'rect', x: 0, y: 2, w: 7, h: 7, color: couleur }] },
      { width: 'auto', text: texte, fontSize: 7.5, color: GRIS },
    ],
    columnGap: 3,
  });
  return [
    sousTitre('Six derniers mois'),
    { canvas: formes },
    {
      columns: serie.map((m) => ({ width: pas, text: libelleMoisCourt(m.mois), alignment: 'center', fontSize: 7.5 })),
      columnGap: 0,
      margin: [0, 2, 0, 2],
    },
    { columns: [legende(ENTREE, 'Entrées'), legende(SORTIE, 'Sorties')], columnGap: 12 },
  ];
}

function categories(d: DonneesRapportMois): Noeud[] {
  if (d.budget.categories.length === 0) return [sousTitre('Sorties par catégorie'), vide('Aucune sortie ce mois-ci.')];
  const lignes = coupe(
    d.budget.categories,
    LIGNES_MAX.categories,
    (c) => {
      const budget = budgetDe(d.budgets, slugCategorie(c.categorie));
      const depasse = budget !== null && c.montant > budget;
      return [
        court(c.categorie, COURT),
        droite(formaterMontant(c.montant, d.devise), depasse ? { color: NEGATIF, bold: true } : {}),
        droite(budget === null ? '—' : formaterMontant(budget, d.devise)),
      ];
    },
    3,
  );
  return [
    sousTitre('Sorties par catégorie'),
    tableau(['Catégorie', 'Dépensé', 'Budget'], lignes, ['*', 62, 62], [1, 2]),
  ];
}

function objectifs(d: DonneesRapportMois): Noeud[] {
  const tous = [...d.epargne, ...d.projets];
  if (tous.length === 0) return [sousTitre('Objectifs'), vide('Aucun objectif en cours.')];
  const lignes = coupe(
    tous,
    LIGNES_MAX.objectifs,
    (o) => [
      court(o.libelle, COURT),
      droite(textePourcentage(o.pourcentage)),
      droite(formaterMontant(o.reste, d.devise)),
    ],
    3,
  );
  return [sousTitre('Objectifs'), tableau(['Objectif', 'Atteint', 'Reste'], lignes, ['*', 36, 62], [1, 2])];
}

function tiers(titre: string, liste: readonly DetteOuverte[], devise: string): Noeud[] {
  if (liste.length === 0) return [sousTitre(titre), vide('Rien en cours.')];
  const total = liste.reduce((s, x) => s + x.reste, 0);
  const lignes = coupe(
    liste,
    LIGNES_MAX.tiers,
    (x) => [court(x.tiers || x.reference, COURT), x.datePromise || '—', droite(formaterMontant(x.reste, devise))],
    3,
  );
  lignes.push([{ text: 'Total', bold: true }, '', droite(formaterMontant(total, devise), { bold: true })]);
  return [sousTitre(titre), tableau(['Personne', 'Promis le', 'Reste'], lignes, ['*', 50, 62], [2])];
}

function echeances(d: DonneesRapportMois): Noeud[] {
  if (d.echeances.length === 0) return [sousTitre('Prochaines échéances'), vide('Aucune échéance dans les 30 jours.')];
  const lignes = coupe(
    d.echeances,
    LIGNES_MAX.echeances,
    (e) => [
      court(e.tiers || e.reference, LONG),
      { text: `${e.date} (${texteDelai(e.jours)})`, ...(e.enRetard ? { color: NEGATIF } : {}) },
      droite(formaterMontant(e.montant, d.devise)),
    ],
    3,
  );
  return [sousTitre('Prochaines échéances'), tableau(['Pour', 'Date', 'Montant'], lignes, ['*', 150, 90], [2])];
}

function saisies(d: DonneesRapportMois): Noeud[] {
  const titre = sousTitre('Saisies du mois par personne');
  if (d.saisies.length === 0) return [titre, vide('Aucune opération saisie ce mois-ci.')];
  const lignes = coupe(
    d.saisies,
    LIGNES_MAX.saisies,
    (p) => [
      court(p.personne, LONG),
      droite(String(p.nombre)),
      droite(formaterMontant(p.entrees, d.devise)),
      droite(formaterMontant(p.sorties, d.devise)),
    ],
    4,
  );
  return [titre, tableau(['Personne', 'Opérations', 'Entrées', 'Sorties'], lignes, ['*', 60, 90, 90], [1, 2, 3])];
}

/** The engine's definition: exported so that the page's content can be checked without rendering. */
export function definitionRapportMois(d: DonneesRapportMois, structure: Structure): Noeud {
  const W = geometriePage('portrait').largeurUtilePt;
  const ecart = 18;
  const moitie = (W - ecart) / 2;
  const titre = titreRapportMois(d.budget.mois);
  return pagePortrait({
    titre,
    structure,
    dateDocument: dateDuJour(d.maintenant),
    taillePolice: 8.5,
    margeBasPt: 36,
    contenu: [
      { text: titre, fontSize: 13.5, bold: true, alignment: 'center', margin: [0, 0, 0, 10] },
      chiffresMois(d),
      {
        columns: [
          { width: moitie, stack: [...graphique(d, moitie), ...categories(d)] },
          {
            width: moitie,
            stack: [
              ...objectifs(d),
              ...tiers('On me doit', d.onMeDoit, d.devise),
              ...tiers('Je dois', d.jeDois, d.devise),
            ],
          },
        ],
        columnGap: ecart,
      },
      ...echeances(d),
      ...saisies(d),
    ],
    pied: piedDePage(),
  });
}

export async function rendreRapportMois(d: DonneesRapportMois, structure: Structure): Promise<Uint8Array> {
  return rendreDefinitionOctets(structure, (s) => definitionRapportMois(d, s));
}

/** Writes the report through Save file; answers the message the home shows. */
export async function exporterRapportMois(d: DonneesRapportMois, structure: Structure): Promise<string> {
  return exporterDefinition(nomFichierRapportMois(d.budget.mois), structure, (s) => definitionRapportMois(d, s));
}

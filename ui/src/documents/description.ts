// The document description shared by the PDF renderer, the print document and the A4 viewer, and
// how it is built from a module for its three documents: record sheet, list statement and blank
// form. Cell texts are formatted here, once, so every output shows the same values.

import type { Structure } from '../access/structure';
import {
  estActive,
  estEntree,
  estChampMontant,
  dateDuJour,
  champParCle,
  formaterMontant,
  type DefinitionChamp,
  type DefinitionModule,
  type Fiche,
  type Valeurs,
  nombreOuZero,
  texteValeur,
} from '../core';
import { texteCellule } from '../presentation';
import {
  ID_ENTETE,
  reglagesParDefaut,
  styleEffectif,
  type AlignH,
  type Densite,
  type ReglagesAlignement,
  type StyleEffectif,
} from './alignement';
import type { Orientation, TypeDocument } from './orientation';

export interface GeometriePage {
  orientation: Orientation;
  largeurPagePt: number;
  hauteurPagePt: number;
  margePt: number;
  largeurUtilePt: number;
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
}

const A4_COURT = 595.28;
const A4_LONG = 841.89;

export function geometriePage(orientation: Orientation): GeometriePage {
  const paysage = orientation === 'landscape';
  return {
    orientation,
    largeurPagePt: paysage ? A4_LONG : A4_COURT,
    hauteurPagePt: paysage ? A4_COURT : A4_LONG,
    margePt: 28,
    largeurUtilePt: paysage ? 786 : 539,
    margeCssMm: paysage ? 10 : 12,
    maxColonnes: paysage ? 9 : 6,
    maxChampsVierge: paysage ? 8 : 5,
    taillePolicePt: paysage ? 8.5 : 9,
  };
}

export interface DescriptionDocument {
  titre: string;
  reference?: string;
  dateDocument: string;
  structure: Structure;
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  /** A budget statement's entries, outflows and balance (and its period), drawn above the totals. */
  ligneResume?: string;
  alignements?: AlignH[];
  alignementsEntetes?: StyleEffectif[];
  alignementsCellules?: StyleEffectif[][];
  densiteTableau?: Densite;
  largeursColonnes?: string[];
  signable: boolean;
  orientation: Orientation;
  typeDocument: TypeDocument;
}

export interface DemandeDescription {
  module: DefinitionModule;
  fiches: readonly Valeurs[];
  titre: string;
  orientation: Orientation;
  type: TypeDocument;
  structure: Structure;
  reglages?: ReglagesAlignement;
  signable?: boolean;
  maintenant?: Date;
  /** The month the list is filtered on ("Mars 2027"), if it is. */
  periode?: string;
}

export const VIDE_FICHE = '—';

function libelleColonne(module: DefinitionModule, cle: string): string {
  return champParCle(module, cle)?.libelle ?? cle;
}

function estMontant(champ: DefinitionChamp | undefined): boolean {
  return champ !== undefined && estChampMontant(champ.cle, champ.type);
}

function referenceFiche(fiche: Valeurs, cle: string | undefined): string {
  const valeur = cle === undefined ? undefined : fiche[cle];
  if (valeur !== undefined && valeur !== null && texteValeur(valeur) !== '') return texteValeur(valeur);
  return texteValeur(fiche.id).slice(0, 8);
}

export function colonnesEtat(module: DefinitionModule, orientation: Orientation): string[] {
  const { maxColonnes } = geometriePage(orientation);
  const cles = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const champ of module.champs) {
      if (cles.length >= maxColonnes) break;
      if (champ.type !== 'textarea' && !cles.includes(champ.cle)) cles.push(champ.cle);
    }
  }
  return cles.slice(0, maxColonnes);
}

export function construireDescription(d: DemandeDescription): DescriptionDocument {
  const commun = {
    titre: d.titre,
    dateDocument: dateDuJour(d.maintenant ?? new Date()),
    structure: d.structure,
    signable: d.signable ?? true,
    orientation: d.orientation,
  };
  if (d.type === 'vierge') return { ...commun, ...corpsVierge(d.module, d.orientation), signable: false };
  if (d.type === 'fiche' && d.fiches.length === 1) return { ...commun, ...corpsFiche(d), typeDocument: 'fiche' };
  return { ...commun, ...corpsEtat(d), typeDocument: 'liste' };
}

function corpsFiche(d: DemandeDescription) {
  const fiche = d.fiches[0] as Valeurs;
  const paires = d.module.champs.map((champ) => {
    const valeur = estMontant(champ)
      ? formaterMontant(nombreOuZero(fiche[champ.cle]), d.structure.devise)
      : texteValeur(fiche[champ.cle]).trim();
    return [champ.libelle, valeur === '' ? VIDE_FICHE : valeur] as const;
  });
  const reference = referenceFiche(fiche, d.module.colonnes[0]);
  if (d.orientation === 'portrait') {
    return {
      reference,
      entetes: ['Rubrique', 'Information enregistrée'],
      lignes: paires.map(([l, v]) => [l, v]),
      largeursColonnes: ['34%', '66%'],
      alignements: ['left', 'left'] as AlignH[],
      densiteTableau: 'normal' as Densite,
    };
  }
  const moitie = Math.ceil(paires.length / 2);
  const lignes: string[][] = [];
  for (let i = 0; i < moitie; i++) {
    const [l2, v2] = paires[i + moitie] ?? ['', ''];
    lignes.push([paires[i]![0], paires[i]![1], l2, v2]);
  }
  return {
    reference,
    entetes: ['Rubrique', 'Information', 'Rubrique', 'Information'],
    lignes,
    largeursColonnes: ['19%', '31%', '19%', '31%'],
    alignements: ['left', 'left', 'left', 'left'] as AlignH[],
    densiteTableau: 'normal' as Densite,
  };
}

function corpsEtat(d: DemandeDescription) {
  const reglages = d.reglages ?? reglagesParDefaut();
  const cles = colonnesEtat(d.module, d.orientation);
  const champs = cles.map((cle) => champParCle(d.module, cle));
  const typeDe = (i: number) => champs[i]?.type ?? 'texte';
  const alignementsEntetes = cles.map((cle, i) => styleEffectif(reglages, ID_ENTETE, cle, typeDe(i)));
  const lignes = d.fiches.map((f) => cles.map((cle) => texteCellule(d.module, cle, f as Fiche, d.structure.devise)));
  const alignementsCellules = d.fiches.map((f) =>
    cles.map((cle, i) => styleEffectif(reglages, texteValeur(f.id), cle, typeDe(i))),
  );
  let ligneTotaux: string[] | undefined;
  if (champs.some(estMontant) && d.fiches.length >= 2) {
    ligneTotaux = cles.map((cle, i) => {
      if (i === 0) return `TOTAL (${d.fiches.length})`;
      if (!estMontant(champs[i])) return '';
      const somme = d.fiches.reduce((s, f) => s + nombreOuZero(f[cle]), 0);
      return formaterMontant(somme, d.structure.devise);
    });
  }
  const premiere = d.fiches.length === 1 ? (d.fiches[0] as Valeurs) : undefined;
  const ligneResume = resumeBudgetEtat(d);
  return {
    ...(premiere ? { reference: referenceFiche(premiere, cles[0]) } : {}),
    entetes: cles.map((cle) => libelleColonne(d.module, cle)),
    lignes,
    ...(ligneTotaux ? { ligneTotaux } : {}),
    ...(ligneResume ? { ligneResume } : {}),
    alignements: alignementsEntetes.map((s) => s.h),
    alignementsEntetes,
    alignementsCellules,
    densiteTableau: reglages.densiteGlobale,
  };
}

/**
 * The fields that make a module one of money in and out: the direction the catalogue gives its
 * phone rows, and its one amount entered by hand. Null for any other module.
 */
export function champsMouvement(module: DefinitionModule): { sens: string; montant: string } | null {
  const sens = module.ligneTelephone?.sens;
  const montants = module.champs.filter((c) => c.type === 'montant');
  if (sens === undefined || !champParCle(module, sens) || montants.length !== 1) return null;
  return { sens, montant: (montants[0] as DefinitionChamp).cle };
}

/**
 * For a module of money in and out: its active records' entries, outflows and balance, as the
 * list's indicators count them, after the period if any.
 */
function resumeBudgetEtat(d: DemandeDescription): string | undefined {
  const champs = champsMouvement(d.module);
  if (!champs || d.fiches.length === 0) return undefined;
  let entrees = 0;
  let sorties = 0;
  for (const f of d.fiches) {
    if (!estActive(f)) continue;
    const montant = nombreOuZero(f[champs.montant]);
    if (estEntree({ type_mouvement: f[champs.sens] })) entrees += montant;
    else sorties += montant;
  }
  const m = (n: number) => formaterMontant(n, d.structure.devise);
  const ligne = `Entrées : ${m(entrees)} · Sorties : ${m(sorties)} · Solde : ${m(entrees - sorties)}`;
  return d.periode ? `Période : ${d.periode}\n${ligne}` : ligne;
}

function corpsVierge(module: DefinitionModule, orientation: Orientation) {
  const { maxChampsVierge } = geometriePage(orientation);
  const champs = module.champs.filter((c) => c.type !== 'calcule').slice(0, maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const nbLignes = orientation === 'portrait' ? 12 : 10;
  const lignes = Array.from({ length: nbLignes }, (_, i) => [String(i + 1), ...champs.map(() => ''), '[ ]', '']);
  return {
    entetes,
    lignes,
    alignements: entetes.map(() => 'left' as AlignH),
    densiteTableau: 'normal' as Densite,
    typeDocument: 'vierge' as const,
  };
}

export function titreVierge(module: DefinitionModule): string {
  return `Fiche de saisie vierge — ${module.nom}`;
}

export function titreEtat(module: DefinitionModule): string {
  return `État — ${module.nom}`;
}

export function titreSelection(module: DefinitionModule): string {
  return `${module.nom} — Sélection`;
}

// Per-module table presentation: a global density and, per column or per cell, horizontal and
// vertical alignment and padding. Kept per device; whatever is read back is sanitised, since the
// storage may hold anything a previous version or a user left there.

import { stockageLocal } from '../platform/stockage';

export type AlignH = 'left' | 'center' | 'right';
export type AlignV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

export interface StyleCellule {
  h?: AlignH;
  v?: AlignV;
  pad?: Densite;
}

export type StyleEffectif = Required<StyleCellule>;

export interface ReglagesAlignement {
  densiteGlobale: Densite;
  colonnes: Record<string, StyleCellule>;
  cellules: Record<string, StyleCellule>;
}

export type StockageAlignement = Pick<Storage, 'getItem' | 'setItem'>;

export const CLE_ALIGNEMENT = 'korvel-table-align-v1';
export const ID_ENTETE = '__header__';

export const ALIGNEMENTS_H: readonly AlignH[] = ['left', 'center', 'right'];
export const ALIGNEMENTS_V: readonly AlignV[] = ['top', 'middle', 'bottom'];
export const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];

export const PADDING_CSS: Readonly<Record<Densite, string>> = {
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
};

/** PDF cell paddings in points: horizontal, vertical. */
export const PADDING_PDF: Readonly<Record<Densite, { h: number; v: number }>> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

export function reglagesParDefaut(): ReglagesAlignement {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

export function cleCellule(idFiche: string, cle: string): string {
  return `${idFiche}::${cle}`;
}

function estObjet(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function styleNettoye(brut: unknown): StyleCellule | undefined {
  if (!estObjet(brut)) return undefined;
  const style: StyleCellule = {};
  if (ALIGNEMENTS_H.includes(brut.h as AlignH)) style.h = brut.h as AlignH;
  if (ALIGNEMENTS_V.includes(brut.v as AlignV)) style.v = brut.v as AlignV;
  if (DENSITES.includes(brut.pad as Densite)) style.pad = brut.pad as Densite;
  return Object.keys(style).length > 0 ? style : undefined;
}

function carteNettoyee(brut: unknown): Record<string, StyleCellule> {
  const carte: Record<string, StyleCellule> = {};
  if (!estObjet(brut)) return carte;
  for (const [cle, valeur] of Object.entries(brut)) {
    const style = styleNettoye(valeur);
    if (style) carte[cle] = style;
  }
  return carte;
}

export function nettoyerReglages(brut: unknown): ReglagesAlignement {
  if (!estObjet(brut)) return reglagesParDefaut();
  return {
    densiteGlobale: DENSITES.includes(brut.densiteGlobale as Densite) ? (brut.densiteGlobale as Densite) : 'normal',
    colonnes: carteNettoyee(brut.colonnes),
    cellules: carteNettoyee(brut.cellules),
  };
}

function lireTout(st: StockageAlignement): Record<string, unknown> {
  try {
    const texte = st.getItem(CLE_ALIGNEMENT);
    const brut: unknown = texte === null ? {} : JSON.parse(texte);
    return estObjet(brut) ? brut : {};
  } catch {
    return {};
  }
}

export function reglagesDuModule(moduleId: string, st: StockageAlignement = stockageLocal()): ReglagesAlignement {
  return nettoyerReglages(lireTout(st)[moduleId]);
}

export function memoriserReglages(
  moduleId: string,
  reglages: ReglagesAlignement,
  st: StockageAlignement = stockageLocal(),
): ReglagesAlignement {
  const propre = nettoyerReglages(reglages);
  const tout = lireTout(st);
  tout[moduleId] = propre;
  try {
    st.setItem(CLE_ALIGNEMENT, JSON.stringify(tout));
  } catch {
    // Dropped: the model still applies in memory for this visit.
  }
  return propre;
}

export function reinitialiserReglages(moduleId: string, st: StockageAlignement = stockageLocal()): ReglagesAlignement {
  return memoriserReglages(moduleId, reglagesParDefaut(), st);
}

export function nombreReglagesPerso(r: ReglagesAlignement): number {
  return Object.keys(r.cellules).length + Object.keys(r.colonnes).length + (r.densiteGlobale !== 'normal' ? 1 : 0);
}

const NUMERIQUES_CALCULE = [
  'total',
  'reste',
  'valeur',
  'montant',
  'cout',
  'recette',
  'solde',
  'net',
  'brut',
  'prix',
  'part',
  'ecart',
  'arriere',
  'avance',
  'moyenne',
  'note',
  'taux',
  'qte',
  'quantite',
  'nb',
  'nombre',
];
const NUMERIQUES_AUTRES = [
  'montant',
  'prix',
  'total',
  'reste',
  'solde',
  'tarif',
  'cout',
  'recette',
  'salaire',
  'frais',
  'ecolage',
  'acompte',
  'versement',
  'qte',
  'quantite',
  'moyenne',
];
const DEBUTS_REFERENCE = [
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'immatriculation',
  'prefixe',
  'identifiant',
];

export function alignementParDefaut(cle: string, type: string): AlignH {
  const k = cle.toLowerCase();
  const contient = (mots: readonly string[]) => mots.some((m) => k.includes(m));
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? contient(NUMERIQUES_CALCULE) : contient(NUMERIQUES_AUTRES)) return 'right';
  const nette = k.trim();
  if (type === 'date' || type === 'statut') return 'center';
  if (DEBUTS_REFERENCE.some((d) => nette.startsWith(d)) || /^id(?![a-z0-9])/.test(nette)) return 'center';
  if (contient(['date', 'statut', 'etat'])) return 'center';
  return 'left';
}

export function styleEffectif(r: ReglagesAlignement, idFiche: string, cle: string, type: string): StyleEffectif {
  const cellule = r.cellules[cleCellule(idFiche, cle)] ?? {};
  const colonne = r.colonnes[cle] ?? {};
  return {
    h: cellule.h ?? colonne.h ?? alignementParDefaut(cle, type),
    v: cellule.v ?? colonne.v ?? 'middle',
    pad: cellule.pad ?? colonne.pad ?? r.densiteGlobale ?? 'normal',
  };
}

export type Portee = 'cellule' | 'colonne';

/** Merges one choice into the model: with no target only the density acts. */
export function appliquerChoix(
  r: ReglagesAlignement,
  cible: { idFiche: string; cle: string } | null,
  portee: Portee,
  choix: StyleCellule,
): ReglagesAlignement {
  if (!cible) return choix.pad ? { ...r, densiteGlobale: choix.pad } : r;
  if (portee === 'colonne') {
    return { ...r, colonnes: { ...r.colonnes, [cible.cle]: { ...r.colonnes[cible.cle], ...choix } } };
  }
  const k = cleCellule(cible.idFiche, cible.cle);
  return { ...r, cellules: { ...r.cellules, [k]: { ...r.cellules[k], ...choix } } };
}

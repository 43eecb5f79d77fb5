// What the list tables show: the full table's headings, the three columns of the compact table
// with their short labels, and the reference naming a record in the action sheet.
import {
  champParCle,
  estChampMontant,
  texteValeur,
  type DefinitionModule,
  type EtatListe,
  type TypeChamp,
  type Valeurs,
} from '../core';

export interface ColonneCompacte {
  cle: string;
  libelleCourt: string;
  type: TypeChamp;
  align: 'left' | 'right' | 'center';
  estMontant: boolean;
}

// Accents the rules accept either way; everything else compares lower-cased.
const plier = (t: string) => t.toLowerCase().replace(/é/g, 'e').replace(/û/g, 'u').replace(/à/g, 'a');

const REGLES_COURTES: ReadonlyArray<[(t: string) => boolean, string]> = [
  [(t) => t.startsWith('immatriculation'), 'Véhicule'],
  [(t) => t.startsWith('numero') || t.includes('n°'), 'Réf.'],
  [(t) => t.startsWith('categorie'), 'Cat.'],
  [(t) => t.startsWith('conducteur'), 'Conducteur'],
  [(t) => t.startsWith('statut'), 'Statut'],
  [(t) => t.startsWith('date'), 'Date'],
  [(t) => t.startsWith('montant reellement verse'), 'Versé'],
  [(t) => t.startsWith('montant attendu'), 'Attendu'],
  [(t) => t.startsWith('reste a verser') || t.includes('arrier'), 'Arriéré'],
  [(t) => t.startsWith('solde'), 'Solde'],
  [(t) => t.startsWith('cout total'), 'Coût'],
  [(t) => t.startsWith('montant'), 'Montant'],
  [(t) => t.startsWith('prix'), 'Prix'],
];

/** Heading of a compact column: a word or two that fits a phone-width column. */
export function libelleCourtColonne(libelle: string): string {
  const texte = libelle.replace(/\([^()]*\)/g, '').trim();
  const plie = plier(texte);
  const regle = REGLES_COURTES.find(([teste]) => teste(plie));
  if (regle) return regle[1];
  if (texte.length <= 13) return texte;
  const premier = texte.split(/\s+/)[0] ?? '';
  if (premier.length >= 4 && premier.length <= 13) return premier;
  return texte.slice(0, 12);
}

function alignement(type: TypeChamp, estMontant: boolean): ColonneCompacte['align'] {
  if (estMontant || type === 'entier') return 'right';
  if (type === 'statut' || type === 'date') return 'center';
  return 'left';
}

export function colonneCompacte(module: DefinitionModule, cle: string): ColonneCompacte {
  const champ = champParCle(module, cle);
  const type = champ?.type ?? 'texte';
  const estMontant = estChampMontant(cle, type);
  return {
    cle,
    libelleCourt: libelleCourtColonne(champ?.libelle ?? cle),
    type,
    align: alignement(type, estMontant),
    estMontant,
  };
}

/**
 * At most three columns for a phone: the first column, then the next ones in order, then the
 * first amount column (taking the last place when full), then the status column.
 */
export function colonnesCompactes(module: DefinitionModule): ColonneCompacte[] {
  const [premiere, ...suivantes] = module.colonnes;
  if (premiere === undefined) return [];
  const typeDe = (cle: string) => champParCle(module, cle)?.type ?? 'texte';
  const statut = module.colonnes.find((c) => typeDe(c) === 'statut' && c !== premiere);
  const montant = suivantes.find((c) => estChampMontant(c, typeDe(c)));
  const limite = statut ? 2 : 3;
  const choisies = [premiere];
  for (const cle of suivantes) {
    if (choisies.length >= limite) break;
    if (cle !== montant && cle !== statut) choisies.push(cle);
  }
  if (montant) {
    if (choisies.length < limite) choisies.push(montant);
    else choisies[limite - 1] = montant;
  }
  if (statut) choisies.push(statut);
  return choisies.map((cle) => colonneCompacte(module, cle));
}

/** Full table columns: the first six of the module's list columns. */
export function colonnesCompletes(module: DefinitionModule): string[] {
  return module.colonnes.slice(0, 6);
}

/** Full table heading with the sort mark of the sorted column. */
export function enteteComplete(libelle: string, cle: string, etat: Pick<EtatListe, 'triColonne' | 'triSens'>): string {
  if (etat.triColonne !== cle) return libelle;
  return `${libelle} ${etat.triSens === 'asc' ? '[A-Z]' : '[Z-A]'}`;
}

export function enteteCompacte(libelle: string, cle: string, etat: Pick<EtatListe, 'triColonne' | 'triSens'>): string {
  if (etat.triColonne !== cle) return libelle;
  return `${libelle} ${etat.triSens === 'asc' ? '▲' : '▼'}`;
}

const CLES_REFERENCE = [
  'numero_evenement',
  'numero_contrat',
  'immatriculation',
  'nom_complet',
  'designation',
  'libelle',
  'numero_dossier',
  'code_client',
  'code_produit',
  'reference_article',
  'numero',
  'id',
];

/** The first identifying value of a record, trimmed. */
export function referenceFiche(fiche: Valeurs): string {
  for (const cle of CLES_REFERENCE) {
    const v = texteValeur(fiche[cle]).trim();
    if (v !== '') return v;
  }
  return '';
}

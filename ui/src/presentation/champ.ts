// How a field introduces itself in the record form: a short label that fits a narrow box, a
// placeholder, a hint and a tool tip, all derived from the catalogue so no module needs wording
// of its own.
import { estChampMontant, type DefinitionChamp } from '../core';

export interface PresentationChamp {
  label: string;
  labelComplet: string;
  placeholder: string;
  hint: string;
  tooltip: string;
  largeurEmEstimee: number;
  compatibleDemiColonne: boolean;
}

const DEVISES = /^\s*(FCFA|XAF|XOF|CDF|USD|EUR|F CFA)\s*$/i;
const PARENTHESES = /\(([^()]*)\)/g;

// A pattern letter "e" also accepts "é"; matches are whole words (no letter on either side).
function motif(texte: string): RegExp {
  const corps = texte
    .replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
    .replace(/[eé]/g, '[eé]')
    .replace(/'/g, "['’]");
  return new RegExp(`(?<!\\p{L})${corps}(?!\\p{L})`, 'giu');
}

// Applied in this order; the longer forms come before their prefixes.
const REECRITURES: ReadonlyArray<[RegExp, string]> = [
  ...["Numéro d'", 'Numéro de la', 'Numéro du', 'Numéro de', 'Numéro'].map((m): [RegExp, string] => [motif(m), 'N° ']),
  ...["Date d'expiration de l'", "Date d'expiration de la", "Date d'expiration du"].map((m): [RegExp, string] => [
    motif(m),
    'Fin ',
  ]),
  ...['Date de mise en', 'Date prévue de'].map((m): [RegExp, string] => [motif(m), 'Date ']),
  [motif('Montant total'), 'Total '],
  [motif('Montant restant à'), 'Reste à '],
  ...['Montant du', 'Montant de la', 'Montant des'].map((m): [RegExp, string] => [motif(m), '']),
  [motif('Quantité totale'), 'Qté '],
  ...['Nombre total de', 'Nombre de'].map((m): [RegExp, string] => [motif(m), 'Nb ']),
  ...['Référence du', 'Référence de la', "Référence d'", 'Référence'].map((m): [RegExp, string] => [motif(m), 'Réf. ']),
  ...[
    'récapitulative',
    'réelle du',
    'calculée',
    'calculé',
    'actuellement',
    'concernées',
    'concernés',
    'concernée',
    'concerné',
    'officielle',
    'officiel',
    'constatées',
    'constatés',
    'constatée',
    'constaté',
    'enregistrées',
    'enregistrés',
    'enregistrée',
    'enregistré',
  ].map((m): [RegExp, string] => [motif(m), '']),
  [motif('déductibles admises'), 'déductibles'],
];

const PETITS_MOTS = new Set(['de', 'du', 'des', 'la', 'le', 'les', "d'", "l'", 'et', 'ou', 'en', 'à', 'pour']);

function capitaliser(texte: string): string {
  return texte.charAt(0).toUpperCase() + texte.slice(1);
}

/** The label without parenthesised parts, rewritten and shortened to fit a narrow box. */
export function libelleCourtFormulaire(libelle: string): string {
  let texte = libelle.replace(PARENTHESES, ' ');
  for (const [re, par] of REECRITURES) texte = texte.replace(re, par);
  texte = texte.replace(/\s+/g, ' ').trim();
  if (texte.length > 24) {
    const coupe = texte.search(/[,;:]/);
    if (coupe >= 0) texte = texte.slice(0, coupe).trim();
  }
  texte = capitaliser(texte);
  if (texte.length > 22) {
    const gardes: string[] = [];
    for (const mot of texte.split(' ')) {
      const essai = [...gardes, mot].join(' ');
      if (essai.length > 22 && gardes.join(' ').length >= 6) break;
      gardes.push(mot);
    }
    const dernier = gardes[gardes.length - 1];
    if (
      gardes.join(' ').length >= 5 &&
      gardes.length > 1 &&
      dernier !== undefined &&
      PETITS_MOTS.has(dernier.toLowerCase())
    ) {
      gardes.pop();
    }
    texte = gardes.join(' ');
  }
  return texte;
}

const MOTS_MONTANT_LIBELLE = ['montant', 'solde', 'total', 'part_', 'reste', 'arriere', 'avance', 'cout', 'prix'];
const MOTS_NON_MONTANT = ['moyenne', 'pct', 'pourcent'];

/** Amount fields, and computed fields whose key reads like money, carry the currency in their label. */
export function libelleAvecDevise(champ: DefinitionChamp): boolean {
  if (estChampMontant(champ.cle, champ.type)) return true;
  const cle = champ.cle.toLowerCase();
  return (
    champ.type === 'calcule' &&
    MOTS_MONTANT_LIBELLE.some((m) => cle.includes(m)) &&
    !MOTS_NON_MONTANT.some((m) => cle.includes(m))
  );
}

export function estCleTelephone(cle: string): boolean {
  const bas = cle.toLowerCase();
  return bas.includes('telephone') || bas.includes('tel') || bas.includes('whatsapp');
}

/** Sample number in the Congolese mobile form, as the catalogue's examples write them. */
const TELEPHONE_EXEMPLE = '+242 06 000 00 00';

function premiereParenthese(libelle: string): string | undefined {
  for (const m of libelle.matchAll(PARENTHESES)) {
    const dedans = (m[1] ?? '').trim();
    if (dedans !== '' && !DEVISES.test(dedans) && dedans.toLowerCase() !== 'auto') return dedans;
  }
  return undefined;
}

const LARGEURS_EM: ReadonlyArray<[RegExp, number]> = [
  [/[MW@#%]/u, 0.92],
  [/\p{Lu}/u, 0.68],
  [/[mw]/, 0.78],
  [/[il1!.,;:'’|[\](){} ]/, 0.32],
  [/[frtj\-/]/, 0.42],
];

/** Rough width of a label in em, from per-character classes of a proportional font. */
export function largeurEmEstimee(texte: string): number {
  let total = 0;
  for (const c of texte) total += LARGEURS_EM.find(([re]) => re.test(c))?.[1] ?? 0.56;
  return Math.round(total * 100) / 100;
}

const TYPES_DEMI_COLONNE = new Set(['date', 'montant', 'entier', 'calcule', 'statut']);

function peutEtreDemiColonne(champ: DefinitionChamp): boolean {
  if (TYPES_DEMI_COLONNE.has(champ.type)) return true;
  if (champ.type === 'select') return (champ.options ?? []).every((o) => o.length <= 20);
  return champ.type === 'texte' && champ.court === true;
}

export function presentationChamp(champ: DefinitionChamp, devise: string): PresentationChamp {
  const court = libelleCourtFormulaire(champ.libelle);
  const label = libelleAvecDevise(champ) ? `${court} (${devise})` : court;
  const parenthese = premiereParenthese(champ.libelle);
  let hint: string;
  if (parenthese !== undefined) hint = capitaliser(parenthese);
  else if (champ.type === 'montant') hint = 'Chiffres uniquement (espaces auto)';
  else if (champ.type === 'calcule') hint = 'Calcul automatique en temps réel';
  else if (champ.type === 'select' || champ.type === 'statut') hint = 'Choisir une option';
  else if (champ.type === 'textarea') hint = 'Notes facultatives';
  else hint = `Renseigner : ${court.toLowerCase()}`;

  let placeholder: string;
  if (champ.type === 'montant') placeholder = 'Ex. 25 000';
  else if (champ.type === 'entier') placeholder = 'Ex. 1';
  else if (estCleTelephone(champ.cle)) placeholder = `Ex. ${TELEPHONE_EXEMPLE}`;
  else if (champ.type === 'textarea') placeholder = 'Précisions ou notes (facultatif)';
  else placeholder = `Saisir ${court.toLowerCase()}`;

  const affiche = champ.obligatoire ? `${label} *` : label;
  const largeur = largeurEmEstimee(affiche);
  return {
    label,
    labelComplet: champ.libelle,
    placeholder,
    hint,
    tooltip: `${champ.libelle} — ${hint}`,
    largeurEmEstimee: largeur,
    compatibleDemiColonne: peutEtreDemiColonne(champ) && largeur <= 8.6,
  };
}

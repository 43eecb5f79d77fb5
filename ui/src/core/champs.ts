// Field-level rules: which fields are amounts, status colours, defaults of a new record and the
// checks made before saving.
import { calculerChamps } from './calcul';
import { dateDuJour, verifierDate } from './dates';
import { CLE_RECURRENCE_JOUR, jourRecurrence, MESSAGE_JOUR_RECURRENCE } from './recurrences';
import type { DefinitionModule, TypeChamp, Valeurs } from './types';
import { estVide, texteValeur } from './valeurs';

const MOTS_MONTANT = ['total', 'reste', 'valeur', 'montant', 'cout', 'recette'];

export function estChampMontant(cle: string, type: TypeChamp): boolean {
  if (type === 'montant') return true;
  return type === 'calcule' && MOTS_MONTANT.some((mot) => cle.includes(mot));
}

/** First, empty entry of every drop-down. */
export const LIBELLE_CHOIX_VIDE = 'Sélectionner...';

export type ClasseStatut = 'vert' | 'orange' | 'rouge' | 'gris' | '';

// First match wins; a status matching none keeps the badge's base colour.
const CLASSES_STATUT: ReadonlyArray<[Exclude<ClasseStatut, ''>, readonly string[]]> = [
  ['vert', ['pay', 'valid', 'term', 'actif', 'service', 'confirm']],
  ['orange', ['attent', 'cours', 'bas', 'planif', 'garage', 'suivi']],
  ['rouge', ['annul', 'rejet', 'retard', 'suspend']],
  ['gris', ['archiv']],
];

export function classeStatut(texte: string): ClasseStatut {
  const bas = texte.toLowerCase();
  for (const [classe, mots] of CLASSES_STATUT) if (mots.some((mot) => bas.includes(mot))) return classe;
  return '';
}

/**
 * A new record's values: generator, else today for a date, else the first option, else "".
 * A non-empty value of a restored draft wins over the default.
 */
export function valeursParDefaut(
  module: DefinitionModule,
  brouillon: Valeurs = {},
  maintenant: Date = new Date(),
): Valeurs {
  const valeurs: Valeurs = {};
  for (const champ of module.champs) {
    const repris = brouillon[champ.cle];
    if (repris !== undefined && repris !== null && repris !== '') valeurs[champ.cle] = repris;
    else if (champ.auto) valeurs[champ.cle] = champ.auto(maintenant);
    else if (champ.type === 'date') valeurs[champ.cle] = dateDuJour(maintenant);
    else if ((champ.type === 'select' || champ.type === 'statut') && champ.options?.length) {
      valeurs[champ.cle] = champ.options[0];
    } else valeurs[champ.cle] = '';
  }
  return calculerChamps(module, valeurs);
}

export function messageObligatoire(libelle: string): string {
  return `Le champ «\u00A0${libelle}\u00A0» est obligatoire.`;
}

export function messageNegatif(libelle: string): string {
  return `Le champ «\u00A0${libelle}\u00A0» ne peut pas être négatif.`;
}

/** Field key → message for every failing field; empty when the record may be saved. */
export function validerFiche(module: DefinitionModule, valeurs: Valeurs): Record<string, string> {
  const complet = calculerChamps(module, valeurs);
  const erreurs: Record<string, string> = {};
  for (const champ of module.champs) {
    const valeur = complet[champ.cle];
    if (champ.obligatoire && estVide(valeur)) {
      erreurs[champ.cle] = messageObligatoire(champ.libelle);
    } else if (champ.type === 'date' && !estVide(valeur)) {
      const verif = verifierDate(texteValeur(valeur));
      if (!verif.valide) erreurs[champ.cle] = verif.message;
    } else if ((champ.type === 'entier' || champ.type === 'montant') && !estVide(valeur) && Number(valeur) < 0) {
      erreurs[champ.cle] = messageNegatif(champ.libelle);
    }
  }
  const jour = valeurs[CLE_RECURRENCE_JOUR];
  if (module.repetitionMensuelle && !estVide(jour) && jourRecurrence(jour) === null) {
    erreurs[CLE_RECURRENCE_JOUR] = MESSAGE_JOUR_RECURRENCE;
  }
  return erreurs;
}

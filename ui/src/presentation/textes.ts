// Texts of the module screen that depend on counts, roles or the module; the documents reuse them.
import type { DefinitionModule, Fiche } from '../core';

/** "<n> éléments", singular for 0 and 1, marked when only examples are shown or the role only reads. */
export function texteCompte(affichees: readonly Fiche[], lectureSeule: boolean): string {
  const n = affichees.length;
  let texte = `${n} ${n > 1 ? 'éléments' : 'élément'}`;
  if (n > 0 && affichees.every((f) => f.est_exemple === true)) texte += ' (exemples)';
  if (lectureSeule) texte += ' · Lecture seule';
  return texte;
}

export function texteSuppression(n: number): string {
  return `${n} élément(s) supprimé(s) définitivement.`;
}

export function libelleSelection(n: number): string {
  return `${n} élément(s) sélectionné(s)`;
}

export const MESSAGES_ROLE = {
  creation: "Rôle Lecteur : la création d'enregistrements n'est pas autorisée.",
  modification: "Rôle Lecteur : la modification n'est pas autorisée.",
  suppression: "Votre rôle ne permet pas la suppression d'enregistrements.",
  enregistrement: 'Rôle Lecteur : enregistrement refusé (lecture seule).',
} as const;

export const MESSAGE_CREE = 'Enregistrement créé avec succès.';
export const MESSAGE_MODIFIE = 'Modifications enregistrées.';

/** Record sheet heading: the first list column's value, or the start of the id. */
export function titreFiche(module: DefinitionModule, fiche: Fiche): string {
  const premiere = module.colonnes[0];
  const valeur = premiere === undefined ? '' : String(fiche[premiere] ?? '').trim();
  return `Fiche ${module.objetCentral} — ${valeur !== '' ? valeur : String(fiche.id).slice(0, 8)}`;
}

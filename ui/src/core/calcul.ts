import type { DefinitionModule, Valeurs } from './types';

/**
 * A copy of the values with every `calcule` field set from its formula, in field order. Run on
 * every form change, before saving, for each imported row and for each generated example.
 */
export function calculerChamps<T extends Valeurs>(module: DefinitionModule, valeurs: T): T & Valeurs {
  const resultat: Valeurs = { ...valeurs };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) resultat[champ.cle] = champ.calcule(resultat);
  }
  return resultat as T & Valeurs;
}

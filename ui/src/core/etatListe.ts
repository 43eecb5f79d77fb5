// Per-module list state, remembered in memory for the life of the window (never stored).
import { FILTRE_TOUS, type EtatListe } from './liste';
import { moduleParId } from './modules';
import type { DefinitionModule } from './types';

export function etatListeInitial(module: DefinitionModule): EtatListe {
  return {
    recherche: '',
    filtreStatut: FILTRE_TOUS,
    triColonne: module.triDefaut.colonne,
    triSens: module.triDefaut.sens ?? 'desc',
    scrollY: 0,
  };
}

const etats = new Map<string, EtatListe>();

export function memoriserEtatListe(moduleId: string, etat: EtatListe): void {
  etats.set(moduleId, { ...etat });
}

/** The remembered state, or the initial one for a module never visited. */
export function rappelerEtatListe(moduleId: string): EtatListe {
  const memorise = etats.get(moduleId);
  if (memorise) return { ...memorise };
  const module = moduleParId(moduleId);
  if (!module) throw new Error(`Module inconnu : ${moduleId}`);
  return etatListeInitial(module);
}

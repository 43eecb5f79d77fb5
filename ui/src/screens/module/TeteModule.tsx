// The module screen's head: its title and record count over the list; over a form or a sheet,
// the way back to the list (a context bar of its own on a phone).
import type { DefinitionModule } from '../../core';
import type { EtatModule } from './etatModule';

interface Props {
  module: DefinitionModule;
  vue: EtatModule['vue'];
  telephone: boolean;
  /** The form edits a stored record (rather than a new one). */
  edition: boolean;
  /** The line under the title in the list view. */
  compte: string;
  fermerVue(): void;
}

export function TeteModule({ module, vue, telephone, edition, compte, fermerVue }: Props) {
  const titreVue =
    vue === 'fiche'
      ? `Fiche · ${module.objetCentral}`
      : edition
        ? `Modifier · ${module.objetCentral}`
        : `Nouveau · ${module.objetCentral}`;
  return (
    <>
      {vue !== 'liste' && telephone && (
        <div class="korvel-barre-contexte-module non-imprimable" data-testid="barre-contextuelle-module">
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-retour-vue-module" onClick={fermerVue}>
            ‹ Retour
          </button>
          <strong>{titreVue}</strong>
          <button type="button" class="korvel-bouton-ligne" data-testid="btn-fermer-vue-module" onClick={fermerVue}>
            {vue === 'formulaire' ? 'Annuler' : 'Fermer'}
          </button>
        </div>
      )}

      <header class={`korvel-module-tete${vue !== 'liste' && telephone ? ' korvel-cache' : ''}`}>
        <div class="korvel-module-titres">
          <h2 class="korvel-titre-ecran">{module.nom}</h2>
          {vue === 'liste' && (
            <p class="korvel-module-compte" data-testid={`compte-${module.id}`}>
              {compte}
            </p>
          )}
        </div>
        {vue !== 'liste' && !telephone && (
          <button
            type="button"
            class="korvel-bouton-secondaire non-imprimable"
            data-testid="btn-retour-liste"
            onClick={fermerVue}
          >
            ‹ Retour à la liste
          </button>
        )}
      </header>
    </>
  );
}

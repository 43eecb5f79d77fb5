import { texteValeur, type DefinitionModule, type Fiche } from '../../core';
import { referenceFiche } from '../../presentation';
import { Dialogue, type Voile } from '../../widgets/Dialogue';

// A press on the page above the sheet closes it.
const VOILE_FEUILLE: Voile = { classe: 'korvel-voile-feuille non-imprimable', fermerAu: 'appui' };

interface PropsFeuille {
  module: DefinitionModule;
  fiche: Fiche;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  fermer(): void;
  ouvrir(): void;
  modifier(): void;
  supprimer(): void;
  consulter(): void;
  imprimer(): void;
  /** "+ Versement", where the module takes payments. */
  verser?(): void;
}

/** The compact table's per-record actions, as a sheet rising from the bottom. */
export function FeuilleActions({
  module,
  fiche,
  peutEcrire,
  peutSupprimer,
  fermer,
  ouvrir,
  modifier,
  supprimer,
  consulter,
  imprimer,
  verser,
}: PropsFeuille) {
  const reference = referenceFiche(fiche);
  const premiere = texteValeur(fiche[module.colonnes[0] ?? 'id']).trim();
  const puis = (action: () => void) => () => {
    fermer();
    action();
  };
  return (
    <Dialogue
      voile={VOILE_FEUILLE}
      classe="korvel-feuille"
      nom={`Actions — ${reference}`}
      testid={`menu-actions-ligne-${module.id}`}
      fermer={fermer}
      focus={false}
    >
      <div class="korvel-feuille-barre">
        <button type="button" class="korvel-bouton-ligne" data-testid="btn-retour-actions-ligne" onClick={fermer}>
          Retour
        </button>
        <div class="korvel-feuille-titres">
          <strong class="korvel-feuille-titre" data-testid="titre-actions-ligne">
            {reference}
          </strong>
          {/* The reference is an id for most modules: the number the user knows goes under it. */}
          {premiere !== '' && premiere !== reference && (
            <span class="korvel-feuille-sous-titre" data-testid="sous-titre-actions-ligne">
              {premiere} · {module.objetCentral}
            </span>
          )}
        </div>
        <button type="button" class="korvel-bouton-ligne" data-testid="btn-fermer-actions-ligne" onClick={fermer}>
          Fermer
        </button>
      </div>
      <button
        type="button"
        class="korvel-feuille-action"
        data-testid={`action-ouvrir-${module.id}`}
        onClick={puis(ouvrir)}
      >
        Ouvrir la fiche détaillée
      </button>
      {peutEcrire && (
        <button
          type="button"
          class="korvel-feuille-action"
          data-testid={`modifier-ligne-${module.id}`}
          onClick={puis(modifier)}
        >
          Modifier l'enregistrement
        </button>
      )}
      {peutEcrire && verser && (
        <button
          type="button"
          class="korvel-feuille-action"
          data-testid={`action-versement-${module.id}`}
          onClick={puis(verser)}
        >
          + Versement
        </button>
      )}
      <button
        type="button"
        class="korvel-feuille-action"
        data-testid={`action-pdf-ligne-${module.id}`}
        onClick={puis(consulter)}
      >
        Consulter / PDF A4 interne
      </button>
      <button
        type="button"
        class="korvel-feuille-action"
        data-testid={`action-imprimer-ligne-${module.id}`}
        onClick={puis(imprimer)}
      >
        Imprimer A4
      </button>
      {peutSupprimer && (
        <button
          type="button"
          class="korvel-feuille-action danger"
          data-testid={`action-supprimer-${module.id}`}
          onClick={puis(supprimer)}
        >
          Supprimer
        </button>
      )}
    </Dialogue>
  );
}

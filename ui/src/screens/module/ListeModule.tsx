// The list view of a module: indicators, search and status filter, the add button, the
// selection bar, and the table (full on wide screens, compact on phones) or an empty state.
import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import { calculerIndicateurs, champStatut, formaterMontant, FILTRE_TOUS, type EtatListe, type Fiche } from '../../core';
import { Montant } from '../../widgets/Montant';
import { IconePoubelle } from './Icones';
import { libelleSelection } from '../../presentation';
import { TableCompacte } from './TableCompacte';
import { TableComplete } from './TableComplete';
import type { PropsTable } from './lignesTable';

interface Props extends PropsTable {
  charge: boolean;
  compact: boolean;
  peutSupprimer: boolean;
  nombreChargees: number;
  changerEtat(partiel: Partial<EtatListe>): void;
  ajouter(): void;
  supprimerSelection(): void;
  actions(fiche: Fiche): void;
  barreAlignement?: ComponentChildren;
  exporterSelection(): void;
  /** The period filter of a dated list, beside the status filter. */
  filtrePeriode?: ComponentChildren;
  /** "Effacer les filtres" also brings the period back to all records. */
  effacerPeriode?(): void;
  /** The tools row (PDF, CSV…), under the search bar. */
  outils?: ComponentChildren;
}

export function ListeModule(props: Props) {
  const { module, affichees, etat, selection, devise, peutEcrire } = props;
  // Over a partial list they would be wrong: their labels show, their figures wait.
  const indicateurs = useMemo(
    () => calculerIndicateurs(module, props.partiel ? [] : affichees),
    [module, affichees, props.partiel],
  );
  const statut = champStatut(module);

  return (
    <>
      <div class="korvel-indicateurs">
        {indicateurs.map((i) => (
          <div key={i.libelle} class="korvel-indicateur korvel-montant-boite" data-testid="indicateur-module">
            <span class="korvel-indicateur-libelle">{i.libelle}</span>
            {props.partiel ? (
              <strong class="korvel-indicateur-calcul" data-testid="indicateur-calcul">
                calcul en cours…
              </strong>
            ) : (
              <strong>{i.estMontant ? <Montant texte={formaterMontant(i.valeur, devise)} /> : String(i.valeur)}</strong>
            )}
          </div>
        ))}
      </div>

      <div class="korvel-barre-liste">
        <input
          type="search"
          class="korvel-recherche"
          data-testid={`recherche-${module.id}`}
          aria-label={`Rechercher dans ${module.nom}`}
          placeholder="Rechercher…"
          value={etat.recherche}
          onInput={(e) => props.changerEtat({ recherche: (e.currentTarget as HTMLInputElement).value })}
        />
        <select
          class="korvel-filtre"
          data-testid={`filtre-${module.id}`}
          aria-label="Filtrer par statut"
          value={etat.filtreStatut}
          onChange={(e) => props.changerEtat({ filtreStatut: (e.currentTarget as HTMLSelectElement).value })}
        >
          <option value={FILTRE_TOUS}>Tous</option>
          {(statut?.options ?? []).map((o) => (
            <option key={o} value={o}>
              {o}
            </option>
          ))}
        </select>
        {props.filtrePeriode}
        {peutEcrire && (
          <button
            type="button"
            class="korvel-bouton-ajouter"
            data-testid={`ajouter-${module.id}`}
            aria-label={`Ajouter ${module.objetCentral}`}
            title={`Ajouter ${module.objetCentral}`}
            onClick={props.ajouter}
          >
            +
          </button>
        )}
      </div>

      {props.outils}

      {selection.size > 0 && (
        <div class="korvel-barre-selection" data-testid="barre-selection">
          {props.peutSupprimer ? (
            <button
              type="button"
              class="korvel-bouton-danger"
              data-testid={`supprimer-selection-${module.id}`}
              onClick={props.supprimerSelection}
            >
              <IconePoubelle />
              {`Supprimer (${selection.size})`}
            </button>
          ) : (
            <span>{libelleSelection(selection.size)}</span>
          )}
          <button
            type="button"
            class="korvel-bouton-secondaire"
            data-testid={`pdf-selection-${module.id}`}
            onClick={props.exporterSelection}
          >
            Exporter PDF sélection
          </button>
        </div>
      )}

      {!props.charge ? (
        <div class="korvel-carte-vide">Chargement des données locales...</div>
      ) : affichees.length === 0 && props.partiel ? (
        // Only the newest records are read yet: "no result" would be premature.
        <div class="korvel-carte-vide" data-testid="liste-recherche-en-cours" role="status">
          Recherche dans le reste de la liste…
        </div>
      ) : affichees.length === 0 ? (
        props.nombreChargees === 0 ? (
          <div class="korvel-carte-vide" data-testid="liste-vide">
            <p>{`Aucun élément enregistré dans ${module.nom}.`}</p>
            {peutEcrire && (
              <button type="button" class="korvel-bouton-principal" onClick={props.ajouter}>
                Créer le premier élément
              </button>
            )}
          </div>
        ) : (
          <div class="korvel-carte-vide" data-testid="liste-sans-resultat">
            <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
            <button
              type="button"
              class="korvel-bouton-secondaire"
              onClick={() => {
                props.changerEtat({ recherche: '', filtreStatut: FILTRE_TOUS });
                props.effacerPeriode?.();
              }}
            >
              Effacer les filtres
            </button>
          </div>
        )
      ) : props.compact && !props.alignement?.actif ? (
        <TableCompacte {...props} />
      ) : (
        <>
          {props.barreAlignement}
          <TableComplete {...props} />
        </>
      )}
    </>
  );
}

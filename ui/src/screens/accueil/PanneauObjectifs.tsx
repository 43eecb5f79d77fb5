// Progress of the open savings and purchase goals: one bar each, capped at 100 %, with what is left.
import { formaterMontant, textePourcentage, type Objectif } from '../../core';
import { Montant } from '../../widgets/Montant';

export interface GroupeObjectifs {
  moduleId: string;
  titre: string;
  libelleVerse: string;
  libelleCible: string;
  objectifs: readonly Objectif[];
}

interface Props {
  groupes: readonly GroupeObjectifs[];
  devise: string;
  ouvrir(moduleId: string, id: string): void;
}

const MONTRES = 4;

export function PanneauObjectifs({ groupes, devise, ouvrir }: Props) {
  return (
    <section class="korvel-panneau" data-testid="panneau-objectifs" aria-labelledby="titre-panneau-objectifs">
      <h3 id="titre-panneau-objectifs">Objectifs</h3>
      {groupes.map((g) => (
        <div key={g.moduleId} class="korvel-groupe-objectifs" data-testid={`objectifs-${g.moduleId}`}>
          <h4 class="korvel-panneau-sous-titre">{g.titre}</h4>
          {g.objectifs.length === 0 ? (
            <p class="korvel-panneau-vide">Aucun objectif en cours.</p>
          ) : (
            <ul class="korvel-objectifs">
              {g.objectifs.slice(0, MONTRES).map((o) => (
                <li key={o.id} data-testid="objectif">
                  <button type="button" class="korvel-objectif" onClick={() => ouvrir(g.moduleId, o.id)}>
                    <span class="korvel-objectif-haut">
                      <span class="korvel-objectif-nom">{o.libelle}</span>
                      <strong data-testid="objectif-pourcentage">{textePourcentage(o.pourcentage)}</strong>
                    </span>
                    <span
                      class="korvel-jauge korvel-jauge-objectif"
                      role="progressbar"
                      aria-label={o.libelle}
                      aria-valuemin={0}
                      aria-valuemax={100}
                      aria-valuenow={Math.floor(o.pourcentage)}
                    >
                      <span style={{ width: `${o.pourcentage}%` }} />
                    </span>
                    <span class="korvel-objectif-bas">
                      {`${g.libelleVerse} `}
                      <Montant texte={formaterMontant(o.verse, devise)} />
                      {` / ${g.libelleCible} `}
                      <Montant texte={formaterMontant(o.cible, devise)} />
                      {' · reste '}
                      <Montant texte={formaterMontant(o.reste, devise)} />
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          {g.objectifs.length > MONTRES && (
            <p class="korvel-panneau-suite">{`… et ${g.objectifs.length - MONTRES} autre(s) objectif(s).`}</p>
          )}
        </div>
      ))}
    </section>
  );
}

// The team's accounts, with their role, first-access state and status, and for each
// collaborator the invite and revoke (or reactivate) buttons. The owner's row has none.

import type { Compte } from '../../access/comptes';
import { lignesComptes } from '../../access/equipe/equipe';

export interface PropsTableComptes {
  comptes: readonly Compte[];
  occupe: boolean;
  inviter(compte: Compte): void;
  basculer(compte: Compte): void;
}

export function TableComptes({ comptes, occupe, inviter, basculer }: PropsTableComptes) {
  return (
    <section class="korvel-carte" aria-labelledby="titre-comptes">
      <h2 id="titre-comptes" class="korvel-sous-titre">
        Comptes de l'équipe
      </h2>
      <div class="korvel-journal-cadre">
        <table class="korvel-journal-table korvel-equipe-comptes" data-testid="table-comptes">
          <thead>
            <tr>
              <th>Identifiant</th>
              <th>Nom</th>
              <th>Rôle</th>
              <th>Premier accès</th>
              <th>Statut</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {lignesComptes(comptes).map((l) => (
              <tr key={l.compte.id} data-testid={`compte-${l.compte.identifiant}`}>
                <td class="korvel-coupe" data-libelle="Identifiant">
                  {l.compte.identifiant}
                </td>
                <td class="korvel-coupe" data-libelle="Nom">
                  {l.compte.nom_complet}
                </td>
                <td data-libelle="Rôle">{l.role}</td>
                <td data-libelle="Premier accès">
                  {l.premierAcces === null ? (
                    '—'
                  ) : (
                    <span
                      class={`korvel-pastille ${l.premierAcces === 'Personnalisé' ? 'korvel-pastille-verte' : 'korvel-pastille-ambre'}`}
                    >
                      {l.premierAcces}
                    </span>
                  )}
                </td>
                <td data-libelle="Statut">
                  <span class={`korvel-pastille ${l.actif ? 'korvel-pastille-verte' : 'korvel-pastille-rouge'}`}>
                    {l.actif ? 'Actif' : 'Révoqué'}
                  </span>
                </td>
                <td data-libelle="Actions">
                  {l.proprietaire ? (
                    'Maître'
                  ) : (
                    <div class="korvel-equipe-actions">
                      {l.actif && (
                        <button
                          type="button"
                          class="korvel-bouton korvel-bouton-secondaire"
                          data-testid={`btn-inviter-${l.compte.identifiant}`}
                          disabled={occupe}
                          onClick={() => inviter(l.compte)}
                        >
                          Inviter (15 min)
                        </button>
                      )}
                      <button
                        type="button"
                        class={`korvel-bouton ${l.actif ? 'korvel-bouton-danger' : 'korvel-bouton-secondaire'}`}
                        data-testid={`btn-${l.actif ? 'revoquer' : 'reactiver'}-${l.compte.identifiant}`}
                        disabled={occupe}
                        onClick={() => basculer(l.compte)}
                      >
                        {l.actif ? 'Révoquer' : 'Réactiver'}
                      </button>
                    </div>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

import { useState } from 'preact/hooks';
import { messageVerification, verifierJournal } from '../core';
import { BoutonOccupe } from '../widgets/BoutonOccupe';
import { Icone } from './Icone';
import { useCadre } from './contexte';
import { useJournalRecent } from './journalRecent';
import { useTache } from './tache';
import './ecrans.css';

/** "2026-11-28T09:14:05.123Z" → "2026-11-28 09:14:05". */
export function horodatageAffiche(horodatage: string): string {
  return horodatage.replace('T', ' ').slice(0, 19);
}

const COLONNES = ['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte'] as const;

export function EcranJournal() {
  const { magasin } = useCadre();
  const entreesJournal = useJournalRecent();
  const [resultat, setResultat] = useState('');
  const [enCours, lancer] = useTache(setResultat);

  const verifier = () =>
    lancer(async () => {
      if (magasin) setResultat(messageVerification(await verifierJournal(magasin)));
    });

  return (
    <section class="korvel-ecran" data-testid="ecran-journal">
      <div class="korvel-ecran-tete">
        <h2 class="korvel-titre-ecran">Journal d'audit chaîné (SHA-256)</h2>
        <BoutonOccupe
          classe="korvel-bouton korvel-bouton-principal"
          testid="btn-verifier-journal"
          occupe={enCours}
          onClick={verifier}
        >
          <Icone nom="verifier" taille={18} />
          Vérifier l'intégrité SHA-256
        </BoutonOccupe>
      </div>
      {resultat && (
        <p class="korvel-info" role="status" data-testid="resultat-journal">
          {resultat}
        </p>
      )}
      <div class="korvel-journal-cadre">
        {/* Explicit roles: on phones the rows are laid out as cards, which drops the implicit ones. */}
        <table class="korvel-journal-table" role="table">
          <thead role="rowgroup">
            <tr role="row">
              {COLONNES.map((c) => (
                <th key={c} role="columnheader">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody role="rowgroup">
            {entreesJournal.map((e) => (
              <tr key={e.id} role="row" data-testid="ligne-journal">
                <td role="cell" data-libelle={COLONNES[0]} class="korvel-journal-horodatage">
                  {horodatageAffiche(e.horodatage)}
                </td>
                <td role="cell" data-libelle={COLONNES[1]} class="korvel-journal-utilisateur">
                  {e.utilisateur}
                </td>
                <td role="cell" data-libelle={COLONNES[2]} class="korvel-journal-action">
                  {e.action}
                </td>
                <td role="cell" data-libelle={COLONNES[3]} class="korvel-journal-cible">
                  {e.cible}
                </td>
                <td role="cell" data-libelle={COLONNES[4]} class="korvel-journal-empreinte korvel-mono">
                  {e.hash_courant.slice(0, 12)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

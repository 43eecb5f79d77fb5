import { useState } from 'preact/hooks';
import { messageVerification, verifierJournal } from '../core';
import { Icone } from './Icone';
import { useCadre } from './contexte';
import { useJournalRecent } from './journalRecent';
import { useTache } from './tache';
import './ecrans.css';

/** "2026-11-28T09:14:05.123Z" → "2026-11-28 09:14:05". */
export function horodatageAffiche(horodatage: string): string {
  return horodatage.replace('T', ' ').slice(0, 19);
}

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
        <button
          type="button"
          class="korvel-bouton korvel-bouton-principal"
          data-testid="btn-verifier-journal"
          disabled={enCours}
          aria-busy={enCours}
          onClick={verifier}
        >
          <Icone nom="verifier" taille={18} />
          Vérifier l'intégrité SHA-256
        </button>
      </div>
      {resultat && (
        <p class="korvel-info" role="status" data-testid="resultat-journal">
          {resultat}
        </p>
      )}
      <div class="korvel-journal-cadre">
        <table class="korvel-journal-table">
          <thead>
            <tr>
              <th>Horodatage UTC</th>
              <th>Utilisateur</th>
              <th>Action</th>
              <th>Cible</th>
              <th>Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entreesJournal.map((e) => (
              <tr key={e.id}>
                <td class="korvel-nowrap">{horodatageAffiche(e.horodatage)}</td>
                <td>{e.utilisateur}</td>
                <td class="korvel-nowrap">{e.action}</td>
                <td class="korvel-coupe">{e.cible}</td>
                <td class="korvel-mono">{e.hash_courant.slice(0, 12)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

// The banner above the header of a joined device: the link to the host, who is logged in, the
// changes waiting, and the buttons (sync now, conflicts put off, log out).
import { useEffect, useState } from 'preact/hooks';
import { libelleRole } from '../../access/roles';
import { type ClientAppareil, MESSAGES } from './client';

function useClient(client: ClientAppareil): void {
  const [, setTour] = useState(0);
  useEffect(() => {
    const suivant = () => setTour((n) => n + 1);
    const a = client.abonnerSession(suivant);
    const b = client.abonnerDonnees(suivant);
    return () => {
      a();
      b();
    };
  }, [client]);
}

export function BanniereAppareil({ client }: { client: ClientAppareil }) {
  useClient(client);
  const [occupe, setOccupe] = useState(false);
  const compte = client.compte;
  const attente = client.file.length;
  const reportes = client.conflitsEnAttente.length;
  const synchroniser = async () => {
    if (occupe) return;
    setOccupe(true);
    try {
      await client.synchroniser();
    } finally {
      setOccupe(false);
    }
  };
  return (
    <div
      class={`korvel-banniere-wifi ${client.enLigne ? 'en-ligne' : 'hors-ligne'}`}
      data-testid="banniere-wifi-secondaire"
      role="region"
      aria-label="Liaison Wi-Fi avec l'appareil maître"
    >
      <p data-testid="statut-wifi-secondaire" aria-live="polite">
        {client.enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'}
        {compte && ` · ${compte.nom_complet} (${libelleRole(compte.role)})`}
        {attente > 0 && ' '}
        {attente > 0 && (
          <strong data-testid="compteur-brouillons-wifi">{`· ${attente} opération(s) en attente`}</strong>
        )}
      </p>
      <div class="korvel-banniere-wifi-boutons">
        <button
          type="button"
          data-testid="btn-sync-wifi-maintenant"
          disabled={occupe}
          onClick={() => void synchroniser()}
        >
          Synchroniser
        </button>
        {reportes > 0 && (
          <button
            type="button"
            data-testid="btn-conflits-reportes-wifi"
            onClick={() => client.proposerConflitsGardes()}
          >{`Conflits à arbitrer (${reportes})`}</button>
        )}
        <button
          type="button"
          data-testid="btn-deconnexion-wifi"
          onClick={() => void client.deconnecterWifi(MESSAGES.deconnexion)}
        >
          Déconnexion
        </button>
      </div>
      {client.alerte && (
        <p class="korvel-banniere-wifi-alerte" role="alert" data-testid="alerte-wifi-secondaire">
          <span>{client.alerte}</span>
          <button type="button" onClick={() => client.fermerAlerte()}>
            Fermer
          </button>
        </p>
      )}
    </div>
  );
}

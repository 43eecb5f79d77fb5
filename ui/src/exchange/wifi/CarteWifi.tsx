// The owner's local-network card on the team screen: the server badge and the start/stop toggle
// in its heading row, and the connected devices below the message line while the server runs.

import { useEffect, useRef, useState } from 'preact/hooks';
import { libelleRole } from '../../access/roles';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import type { HoteWifi } from './hote';
import { type SessionWifi, type StatutWifi, heureLocale } from './statut';
import './wifi.css';

export interface PropsCarteWifi {
  hote: HoteWifi;
  /** The signed-in account's `identifiant`, for the journal. */
  utilisateur: string | null;
  signaler(message: string): void;
}

function useStatutWifi(hote: HoteWifi): StatutWifi {
  const [statut, setStatut] = useState(() => hote.statut());
  useEffect(() => {
    setStatut(hote.statut());
    return hote.abonner(setStatut);
  }, [hote]);
  return statut;
}

/** One action at a time per control: a second press while the first runs does nothing. */
function useUneAction(): [boolean, (travail: () => Promise<void>) => Promise<void>] {
  const [occupe, setOccupe] = useState(false);
  const enCours = useRef(false);
  const lancer = async (travail: () => Promise<void>) => {
    if (enCours.current) return;
    enCours.current = true;
    setOccupe(true);
    try {
      await travail();
    } finally {
      enCours.current = false;
      setOccupe(false);
    }
  };
  return [occupe, lancer];
}

/** Pull cycles ended: an idle cycle changes nothing else a test could wait on. */
function useCyclesTermines(hote: HoteWifi): number {
  const [n, setN] = useState(() => hote.cyclesTermines());
  useEffect(() => hote.abonner(() => setN(hote.cyclesTermines())), [hote]);
  return n;
}

export function CommandesWifi({ hote, utilisateur, signaler }: PropsCarteWifi) {
  const statut = useStatutWifi(hote);
  const cycles = useCyclesTermines(hote);
  const [occupe, lancer] = useUneAction();
  const basculer = () => lancer(async () => signaler(await hote.basculer(utilisateur)));
  return (
    <div class="korvel-wifi-commandes" data-tirages={cycles}>
      <span
        class={`korvel-pastille ${statut.actif ? 'korvel-pastille-verte' : 'korvel-pastille-grise'} korvel-wifi-badge`}
        data-testid="badge-serveur-wifi"
      >
        {statut.actif ? `Actif · ${statut.url_base}` : 'Serveur Wi-Fi arrêté'}
      </span>
      <BoutonOccupe
        classe={`korvel-bouton ${statut.actif ? 'korvel-bouton-danger' : 'korvel-bouton-principal'}`}
        testid="btn-toggle-wifi"
        occupe={occupe}
        onClick={basculer}
      >
        {statut.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
      </BoutonOccupe>
    </div>
  );
}

export function AppareilsWifi({ hote, utilisateur, signaler }: PropsCarteWifi) {
  const statut = useStatutWifi(hote);
  const [occupe, lancer] = useUneAction();
  if (!statut.actif) return null;
  const revoquer = (s: SessionWifi) =>
    lancer(async () => {
      try {
        signaler(await hote.revoquer(s, utilisateur));
      } catch (e) {
        signaler(e instanceof Error ? e.message : String(e));
      }
    });
  return (
    <div class="korvel-wifi-appareils" data-testid="bloc-appareils-wifi">
      <h3 class="korvel-wifi-titre">Appareils secondaires connectés ({statut.sessions.length})</h3>
      {statut.alertes?.map((a) => (
        <p key={a} class="korvel-wifi-alerte" role="alert">
          {a}
        </p>
      ))}
      {statut.sessions.length === 0 ? (
        <p class="korvel-wifi-vide">
          Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou
          son lien d'invitation (15 min).
        </p>
      ) : (
        <div class="korvel-journal-cadre">
          <table class="korvel-journal-table korvel-equipe-comptes" data-testid="table-appareils-wifi">
            <thead>
              <tr>
                <th>Collaborateur</th>
                <th>Rôle</th>
                <th>Appareil</th>
                <th>Dernière activité</th>
                <th>Action</th>
              </tr>
            </thead>
            <tbody>
              {statut.sessions.map((s) => (
                <tr key={s.token} data-testid={`appareil-${s.identifiant}`}>
                  <td class="korvel-coupe" data-libelle="Collaborateur">
                    {s.nom_complet} ({s.identifiant})
                  </td>
                  <td data-libelle="Rôle">{libelleRole(s.role)}</td>
                  <td class="korvel-coupe" data-libelle="Appareil">
                    {s.device_label}
                  </td>
                  <td data-libelle="Dernière activité">{heureLocale(s.derniere_activite_ms)}</td>
                  <td data-libelle="Action">
                    <button
                      type="button"
                      class="korvel-bouton korvel-bouton-danger korvel-wifi-revoquer"
                      disabled={occupe}
                      onClick={() => revoquer(s)}
                    >
                      Révoquer cet appareil
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

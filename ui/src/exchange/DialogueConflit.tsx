// The conflict dialog over the whole shell: the first queued item side by side, and the two
// choices. It takes items from any source; a package item is settled here, others by the
// resolver their source registered.
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import type { Magasin } from '../core';
import { Dialogue } from '../widgets/Dialogue';
import {
  badgeSource,
  fileConflits,
  lignesComparaison,
  nomModuleDeTable,
  resolveurDe,
  resoudreConflit,
  texteSuppression,
  titreConflits,
  type ChoixConflit,
  type FileConflits,
} from './conflits';
import { versionDe } from './paquet';
import './echanges.css';

export interface PropsDialogueConflit {
  magasin: Magasin | null;
  utilisateur: string;
  rafraichirCompteurs(): Promise<void>;
  /** Registers the Back action while items are pending; returns the unregistration. */
  intercepterRetour(reporter: () => boolean): () => void;
  file?: FileConflits;
}

// Subscribed at the commit: a change made before the first paint (an item settled or put off
// with the first key) is not missed.
function useFile(file: FileConflits) {
  const [, setTour] = useState(0);
  useLayoutEffect(() => file.abonner(() => setTour((n) => n + 1)), [file]);
  return file.lire();
}

export function DialogueConflit({ file = fileConflits, ...props }: PropsDialogueConflit) {
  const items = useFile(file);
  const item = items[0];
  const [enCours, setEnCours] = useState(false);
  const [erreur, setErreur] = useState('');
  const ouvert = item !== undefined;

  useEffect(() => {
    if (!ouvert) return undefined;
    return props.intercepterRetour(() => {
      file.vider();
      return true;
    });
  }, [ouvert, file]);

  if (!item) return null;

  const choisir = async (choix: ChoixConflit) => {
    if (enCours) return;
    setEnCours(true);
    setErreur('');
    try {
      let message: string;
      const autre = resolveurDe(item.source);
      if (item.source !== 'paquet' && autre) message = await autre(item, choix);
      else {
        if (!props.magasin) throw new Error('Aucun stockage local sur cet appareil.');
        message = (await resoudreConflit(props.magasin, item, choix, props.utilisateur)).message;
      }
      await props.rafraichirCompteurs();
      file.annoncer(message);
      file.retirerPremier(item);
    } catch (e) {
      setErreur(`Le conflit n'a pas pu être résolu : ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setEnCours(false);
    }
  };

  const lignes = lignesComparaison(item);
  const suppression = texteSuppression(item);
  return (
    <Dialogue
      classe="korvel-dialogue korvel-dialogue-conflit"
      nom="Résolution de conflit de synchronisation"
      decritPar="texte-conflit"
      testid="modal-conflits-sync"
      fermer={() => {
        if (!enCours) file.vider();
      }}
      // The focus goes to the primary choice again for each item.
      focus={(boite) => boite.querySelector<HTMLElement>('[data-testid="conflit-garder-local"]')}
      cleFocus={item}
    >
      <div class="korvel-conflit-entete">
        <h2>{titreConflits(items.length)}</h2>
        <button
          type="button"
          class="korvel-bouton korvel-bouton-secondaire korvel-bouton-reporter"
          data-testid="conflit-reporter"
          disabled={enCours}
          onClick={() => file.vider()}
        >
          <svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">
            <path d="M6 6l12 12M18 6L6 18" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" />
          </svg>
          Reporter
        </button>
      </div>
      <p class="korvel-conflit-ligne">
        {`Module : ${nomModuleDeTable(item.table)} · Fiche ${item.id.slice(0, 12)} · `}
        <span class={`korvel-badge-conflit ${item.source}`}>{badgeSource(item.source)}</span>
      </p>
      <p id="texte-conflit">
        Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la
        version à conserver : aucune donnée n'est écrasée silencieusement.
        {item.source === 'wifi' &&
          " « Reporter » garde votre version sur cet appareil : elle vous sera proposée à nouveau à la prochaine ouverture de l'application."}
      </p>
      {suppression && (
        <p class="korvel-conflit-suppression" data-testid="conflit-suppression">
          {suppression}
        </p>
      )}
      <div class="korvel-conflit-table" tabIndex={0} aria-label="Comparaison des deux versions">
        <table data-testid="table-conflit">
          <thead>
            <tr>
              <th scope="col">Champ</th>
              <th scope="col">{`Ma version locale (v${versionDe(item.local)})`}</th>
              <th scope="col">
                {item.suppression
                  ? 'Version distante / Maître (supprimée)'
                  : `Version distante / Maître (v${versionDe(item.distant)})`}
              </th>
            </tr>
          </thead>
          <tbody>
            {lignes.map((l) => (
              <tr key={l.cle} class={l.differente ? 'differente' : undefined}>
                <th scope="row">{l.libelle}</th>
                <td>{l.local}</td>
                <td>{l.distant}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {erreur && (
        <p class="korvel-erreur-dialogue" role="alert">
          {erreur}
        </p>
      )}
      <div class="korvel-dialogue-actions">
        <button
          type="button"
          class="korvel-bouton korvel-bouton-secondaire"
          data-testid="conflit-prendre-distant"
          disabled={enCours}
          onClick={() => void choisir('distant')}
        >
          Prendre la version distante
        </button>
        <button
          type="button"
          class="korvel-bouton korvel-bouton-principal"
          data-testid="conflit-garder-local"
          disabled={enCours}
          onClick={() => void choisir('local')}
        >
          Garder ma version locale
        </button>
      </div>
    </Dialogue>
  );
}

// The two package buttons at the bottom of the team screen. Messages go to that screen's message
// line through `signaler`, and so do the conflict dialog's settlement messages.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Magasin } from '../core';
import { enregistrerFichier } from '../documents/partage/enregistrerFichier';
import { fileConflits } from './conflits';
import { lireFichierTexte, messageErreur, texteVersBase64 } from './fichiers';
import {
  MESSAGE_PAQUET_INVALIDE,
  TAILLE_MAX_PAQUET,
  construirePaquet,
  importerPaquet,
  lirePaquet,
  messageExportPaquet,
  messageImportPaquet,
  nomFichierPaquet,
  textePaquet,
} from './paquet';
import './echanges.css';

export interface PropsBlocPaquetSync {
  magasin: Magasin | null;
  utilisateur: string;
  /** "PCL-" and eight hex digits, stable for the installation. */
  appareil: string;
  rafraichirCompteurs(): Promise<void>;
  signaler(message: string): void;
}

export function BlocPaquetSync(props: PropsBlocPaquetSync) {
  const [enCours, setEnCours] = useState(false);
  const signaler = useRef(props.signaler);
  signaler.current = props.signaler;

  useEffect(() => fileConflits.ecouterAnnonces((m) => signaler.current(m)), []);

  const executer = async (travail: (m: Magasin) => Promise<void>) => {
    if (enCours || !props.magasin) return;
    setEnCours(true);
    try {
      await travail(props.magasin);
    } finally {
      setEnCours(false);
    }
  };

  const exporter = () =>
    executer(async (m) => {
      try {
        const maintenant = Date.now();
        const paquet = await construirePaquet(m, props.appareil, new Date(maintenant).toISOString());
        const r = await enregistrerFichier(
          nomFichierPaquet(maintenant),
          'application/json',
          texteVersBase64(textePaquet(paquet)),
          false,
        );
        props.signaler(r.ok ? messageExportPaquet(paquet.tombstones.length, r.message) : r.message);
      } catch (e) {
        props.signaler(`Échec de l'export du paquet : ${e instanceof Error ? e.message : String(e)}`);
      }
    });

  const importer = (e: Event) => {
    const champ = e.currentTarget as HTMLInputElement;
    const fichier = champ.files?.[0];
    champ.value = '';
    if (!fichier) return;
    void executer(async (m) => {
      try {
        const texte = await lireFichierTexte(
          fichier,
          TAILLE_MAX_PAQUET,
          `${MESSAGE_PAQUET_INVALIDE} Le fichier dépasse 128 Mo. Rien n'a été modifié.`,
        );
        const r = await importerPaquet(m, lirePaquet(texte), props.utilisateur);
        await props.rafraichirCompteurs();
        fileConflits.ajouter(r.conflits);
        props.signaler(messageImportPaquet(r));
      } catch (erreur) {
        props.signaler(messageErreur(erreur, MESSAGE_PAQUET_INVALIDE));
      }
    });
  };

  return (
    <div class="korvel-rangee-boutons korvel-paquet-sync" data-testid="bloc-paquet-sync">
      <button
        type="button"
        class="korvel-bouton korvel-bouton-secondaire"
        data-testid="btn-exporter-paquet-sync"
        disabled={enCours || !props.magasin}
        onClick={() => void exporter()}
      >
        Exporter paquet sync (.json)
      </button>
      <label
        class={`korvel-bouton korvel-bouton-secondaire${enCours ? ' desactive' : ''}`}
        data-testid="label-importer-paquet-sync"
      >
        Importer paquet sync (.json)
        <input
          type="file"
          accept="application/json"
          class="korvel-choix-fichier"
          data-testid="input-importer-paquet-sync"
          disabled={enCours || !props.magasin}
          onChange={importer}
        />
      </label>
    </div>
  );
}

// The settings card's two backup buttons and the passphrase dialog they open. The operations
// come from the screen, so this file needs nothing from the frame.
import { useEffect, useRef, useState } from 'preact/hooks';
import { enregistrerFichier } from '../documents/partage/enregistrerFichier';
import { ChampSecret } from '../widgets/ChampSecret';
import { Dialogue } from '../widgets/Dialogue';
import { lireFichierTexte, messageErreur, octetsVersBase64 } from './fichiers';
import {
  LONGUEUR_MIN_PHRASE,
  MESSAGE_DECHIFFREMENT,
  MESSAGE_FICHIER_TROP_GRAND,
  MESSAGE_PHRASES_DIFFERENTES,
  MESSAGE_PHRASE_TROP_COURTE,
  TAILLE_MAX_FICHIER,
  messageRemplacement,
  messageRestauration,
  type ResultatRestauration,
  type SauvegardeOuverte,
} from './sauvegarde';
import './echanges.css';

export type ModeSauvegarde = 'export' | 'import';

export interface OperationsSauvegarde {
  /** Builds and encrypts the backup: its file name and text. */
  preparer(phrase: string): Promise<{ nomFichier: string; octets: Uint8Array }>;
  /** Decrypts and checks the file and counts what it would replace; writes nothing. */
  ouvrir(fichierTexte: string, phrase: string): Promise<SauvegardeOuverte>;
  /** Writes a backup the user confirmed; the settings and counts are refreshed by the caller. */
  restaurer(ouverte: SauvegardeOuverte): Promise<ResultatRestauration>;
  /** The screen's message line. */
  signaler(message: string): void;
  /** Registers the Back action while the dialog is open; returns the unregistration. */
  intercepterRetour(fermer: () => boolean): () => void;
}

interface EtatDialogue {
  mode: ModeSauvegarde;
  fichierTexte: string;
}

export const TEXTES_DIALOGUE = {
  export: { titre: 'Exporter une sauvegarde chiffrée', bouton: 'Chiffrer et enregistrer' },
  import: { titre: 'Restaurer une sauvegarde chiffrée', bouton: 'Déchiffrer et restaurer' },
} as const;

export function BoutonsSauvegarde(props: OperationsSauvegarde & { desactive?: boolean }) {
  const [dialogue, setDialogue] = useState<EtatDialogue | null>(null);
  const choix = useRef<HTMLInputElement>(null);

  const choisir = async (e: Event) => {
    const champ = e.currentTarget as HTMLInputElement;
    const fichier = champ.files?.[0];
    // Reset at once so that the same file can be chosen again.
    champ.value = '';
    if (!fichier) return;
    try {
      const texte = await lireFichierTexte(fichier, TAILLE_MAX_FICHIER, MESSAGE_FICHIER_TROP_GRAND);
      setDialogue({ mode: 'import', fichierTexte: texte });
    } catch (erreur) {
      props.signaler(messageErreur(erreur, "Le fichier choisi n'a pas pu être lu."));
    }
  };

  return (
    <>
      <button
        type="button"
        class="korvel-bouton korvel-bouton-secondaire"
        data-testid="btn-exporter-sauvegarde"
        disabled={props.desactive}
        onClick={() => setDialogue({ mode: 'export', fichierTexte: '' })}
      >
        Exporter sauvegarde AES-256-GCM
      </button>
      <button
        type="button"
        class="korvel-bouton korvel-bouton-secondaire"
        data-testid="btn-restaurer-sauvegarde"
        disabled={props.desactive}
        onClick={() => choix.current?.click()}
      >
        Restaurer sauvegarde
      </button>
      <input
        ref={choix}
        type="file"
        accept="application/json,.json"
        hidden
        aria-hidden="true"
        tabIndex={-1}
        data-testid="input-restaurer-sauvegarde"
        onChange={(e) => void choisir(e)}
      />
      {dialogue && (
        <DialogueSauvegarde
          key={dialogue.mode + dialogue.fichierTexte.length}
          {...dialogue}
          operations={props}
          fermer={() => setDialogue(null)}
        />
      )}
    </>
  );
}

interface PropsDialogue extends EtatDialogue {
  operations: OperationsSauvegarde;
  fermer(): void;
}

function DialogueSauvegarde({ mode, fichierTexte, operations, fermer }: PropsDialogue) {
  const [phrase, setPhrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  // Import: the decrypted backup waiting for the user's word before anything is replaced.
  const [ouverte, setOuverte] = useState<SauvegardeOuverte | null>(null);
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  const champ = useRef<HTMLInputElement>(null);
  const avertissement = useRef<HTMLParagraphElement>(null);
  const textes = TEXTES_DIALOGUE[mode];

  // The button that had the focus is gone: the focus goes to what will be replaced, read first, and
  // stays in the box (Escape still closes) without a key press landing on the replace button.
  useEffect(() => {
    if (ouverte) avertissement.current?.focus();
  }, [ouverte]);

  useEffect(
    () =>
      operations.intercepterRetour(() => {
        fermer();
        return true;
      }),
    [],
  );

  const soumettre = async (e: Event) => {
    e.preventDefault();
    // Once decrypted, only the replace button goes on: a second Enter must not replace unread.
    if (enCours || ouverte) return;
    if (phrase.length < LONGUEUR_MIN_PHRASE) {
      setErreur(MESSAGE_PHRASE_TROP_COURTE);
      return;
    }
    if (mode === 'export' && confirmation !== phrase) {
      setErreur(MESSAGE_PHRASES_DIFFERENTES);
      return;
    }
    setEnCours(true);
    try {
      if (mode === 'export') await exporter();
      else setOuverte(await operations.ouvrir(fichierTexte, phrase));
    } catch (err) {
      if (mode === 'export') {
        setErreur(err instanceof Error && err.message ? err.message : 'Échec de la sauvegarde.');
      } else setErreur(messageErreur(err, MESSAGE_DECHIFFREMENT));
    } finally {
      setEnCours(false);
    }
  };

  const remplacer = async () => {
    if (enCours || !ouverte) return;
    setEnCours(true);
    try {
      const resultat = await operations.restaurer(ouverte);
      fermer();
      operations.signaler(messageRestauration(resultat));
    } catch (err) {
      setErreur(messageErreur(err, MESSAGE_DECHIFFREMENT));
    } finally {
      setEnCours(false);
    }
  };

  const exporter = async () => {
    const { nomFichier, octets } = await operations.preparer(phrase);
    const base64 = octetsVersBase64(octets);
    const r = await enregistrerFichier(nomFichier, 'application/json', base64, false);
    fermer();
    operations.signaler(r.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${r.message}` : r.message);
  };

  return (
    <Dialogue
      classe="korvel-dialogue korvel-dialogue-sauvegarde"
      nom="Sauvegarde chiffrée AES-256-GCM"
      testid="modal-sauvegarde"
      fermer={() => {
        if (!enCours) fermer();
      }}
      // In the box from the first frame: the passphrase is typed at once.
      focus={() => champ.current}
    >
      <form onSubmit={(e) => void soumettre(e)}>
        <h2>{textes.titre}</h2>
        <p>Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.</p>
        <label class="korvel-champ-phrase">
          <span>Phrase secrète *</span>
          <ChampSecret
            champ={champ}
            genre="phrase"
            autocomplete={mode === 'export' ? 'new-password' : 'current-password'}
            testid="input-phrase-sauvegarde"
            placeholder="6 caractères minimum"
            valeur={phrase}
            invalide={erreur !== ''}
            decritPar={erreur ? 'erreur-sauvegarde' : undefined}
            changer={(v) => {
              setPhrase(v);
              setOuverte(null);
              setErreur('');
            }}
          />
        </label>
        {mode === 'export' && (
          <label class="korvel-champ-phrase">
            <span>Confirmer la phrase secrète *</span>
            <ChampSecret
              genre="phrase"
              autocomplete="new-password"
              testid="input-phrase-sauvegarde-confirmation"
              valeur={confirmation}
              invalide={erreur !== ''}
              decritPar={erreur ? 'erreur-sauvegarde' : undefined}
              changer={(v) => {
                setConfirmation(v);
                setErreur('');
              }}
            />
          </label>
        )}
        {ouverte && (
          <p
            ref={avertissement}
            tabIndex={-1}
            class="korvel-avertissement-remplacement"
            role="status"
            data-testid="texte-remplacement-sauvegarde"
          >
            {messageRemplacement(ouverte)}
          </p>
        )}
        {erreur && (
          <p id="erreur-sauvegarde" class="korvel-erreur-dialogue" role="alert" data-testid="erreur-sauvegarde">
            {erreur}
          </p>
        )}
        {enCours && (
          <p class="korvel-progression" role="status">
            {mode === 'export'
              ? 'Chiffrement en cours…'
              : ouverte
                ? 'Remplacement des données en cours…'
                : 'Déchiffrement et vérification en cours…'}
          </p>
        )}
        <div class="korvel-dialogue-actions">
          <button type="button" class="korvel-bouton korvel-bouton-secondaire" disabled={enCours} onClick={fermer}>
            Annuler
          </button>
          {ouverte ? (
            <button
              type="button"
              class="korvel-bouton korvel-bouton-danger"
              data-testid="confirmer-remplacement-sauvegarde"
              disabled={enCours}
              onClick={() => void remplacer()}
            >
              Remplacer mes données
            </button>
          ) : (
            <button
              type="submit"
              class="korvel-bouton korvel-bouton-principal"
              data-testid="confirmer-sauvegarde"
              disabled={enCours}
            >
              {textes.bouton}
            </button>
          )}
        </div>
      </form>
    </Dialogue>
  );
}

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { BORNES_TITRE_VERROUILLAGE, ajusterElementTitre } from '../presentation';
import { type Compte, comptesActifs, identifiantInitial } from './comptes';
import { marquerPremierEcran } from './premierEcran';
import { MESSAGE_PIN_INCORRECT, etatSaisiePin, preparerDeverrouillage } from './session';
import { BoutonOccupe } from '../widgets/BoutonOccupe';
import { ChampSecret } from '../widgets/ChampSecret';
import './acces.css';
import { NOM_PRODUIT } from '../platform/produit';

interface Props {
  comptes: readonly Compte[];
  raison: string;
  /** The account last unlocked on this device, pre-selected while it is active. */
  dernierCompteId: string | null;
  /** One PBKDF2 hash of the PIN with the account's salt, compared with the stored hash. */
  verifierPin(compte: Compte, pin: string): Promise<boolean>;
  ouvrirSession(compte: Compte): void;
}

export function EcranVerrouillage({ comptes, raison, dernierCompteId, verifierPin, ouvrirSession }: Props) {
  const actifs = comptesActifs(comptes);
  const [identifiant, setIdentifiant] = useState(() => identifiantInitial(comptes, dernierCompteId));
  useEffect(marquerPremierEcran, []);
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [verification, setVerification] = useState(false);
  const titre = useRef<HTMLHeadingElement>(null);
  const champPin = useRef<HTMLInputElement>(null);

  // The account is pre-selected, so the PIN is what is left to type: at start, after a manual
  // or automatic lock, and again after a wrong PIN. Given at the commit, before the first paint, so
  // that digits typed as soon as the screen shows are not lost.
  useLayoutEffect(() => {
    champPin.current?.focus();
  }, []);

  useLayoutEffect(() => {
    const ajuster = () => titre.current && ajusterElementTitre(titre.current, BORNES_TITRE_VERROUILLAGE);
    ajuster();
    window.addEventListener('resize', ajuster);
    return () => window.removeEventListener('resize', ajuster);
  }, []);

  async function deverrouiller(e: Event) {
    e.preventDefault();
    if (verification) return;
    const prep = preparerDeverrouillage(comptes, identifiant, pin);
    if ('erreur' in prep) {
      setErreur(prep.erreur);
      return;
    }
    setVerification(true);
    let correct: boolean;
    try {
      correct = await verifierPin(prep.compte, pin);
    } finally {
      setVerification(false);
    }
    if (!correct) {
      setErreur(MESSAGE_PIN_INCORRECT);
      setPin('');
      champPin.current?.focus();
      return;
    }
    setErreur('');
    ouvrirSession(prep.compte);
  }

  const changerIdentifiant = (valeur: string) => {
    setIdentifiant(valeur);
    setErreur('');
  };

  return (
    <div class="korvel-acces-page">
      <header class="korvel-acces-entete">
        <img src="/favicon.svg" alt={`Logo HDR ${NOM_PRODUIT}`} width={32} height={32} />
        <span>{NOM_PRODUIT}</span>
      </header>
      <main class="korvel-acces" data-testid="ecran-connexion">
        <form class="korvel-acces-carte korvel-verrou" onSubmit={deverrouiller} noValidate>
          <div class="korvel-verrou-cadenas" aria-hidden="true">
            <svg viewBox="0 0 24 24" width="30" height="30" fill="none" stroke="currentColor" stroke-width="1.8">
              <path d="M6 11h12v10H6z M8.5 11V8a3.5 3.5 0 0 1 7 0v3 M12 15v2" stroke-linecap="round" />
            </svg>
          </div>
          <h1 ref={titre} class="korvel-verrou-titre">
            {NOM_PRODUIT}
          </h1>
          <p class="korvel-acces-sous-titre" data-testid="raison-verrouillage">
            {raison || 'Session verrouillée — Déverrouillage local par PIN'}
          </p>

          <div class="korvel-champs">
            <label>
              <span>Compte *</span>
              {actifs.length > 1 ? (
                <select
                  data-testid="login-identifiant"
                  value={identifiant}
                  onChange={(e) => changerIdentifiant(e.currentTarget.value)}
                >
                  {actifs.map((c) => (
                    <option key={c.id} value={c.identifiant}>
                      {`${c.nom_complet} (${c.identifiant})`}
                    </option>
                  ))}
                </select>
              ) : (
                <input
                  type="text"
                  data-testid="login-identifiant"
                  autocomplete="username"
                  autocapitalize="none"
                  value={identifiant}
                  onInput={(e) => changerIdentifiant(e.currentTarget.value)}
                />
              )}
            </label>
            <label>
              <span>Code PIN (6 chiffres) *</span>
              <ChampSecret
                champ={champPin}
                genre="pin"
                testid="login-pin"
                autocomplete="current-password"
                placeholder="••••••"
                valeur={pin}
                changer={(v) => {
                  setPin(v);
                  setErreur('');
                }}
              />
            </label>
          </div>

          <div class="korvel-pin-etat" aria-live="polite">
            <div class="korvel-pin-points" aria-hidden="true">
              {Array.from({ length: 6 }, (_, i) => (
                <span key={i} class={i < pin.length ? 'rempli' : ''} />
              ))}
            </div>
            <span data-testid="etat-pin">{etatSaisiePin(pin.length, verification)}</span>
          </div>

          {erreur && (
            <p class="korvel-acces-erreur" role="alert" data-testid="erreur-connexion">
              {erreur}
            </p>
          )}

          <BoutonOccupe
            classe="korvel-bouton-principal korvel-bouton-large"
            testid="bouton-deverrouiller"
            occupe={verification}
            texteOccupe="Vérification..."
          >
            Déverrouiller l'application
          </BoutonOccupe>
        </form>
      </main>
    </div>
  );
}

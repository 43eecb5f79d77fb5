// The join and login screen of a device: an invitation code first, then the collaborator's login
// (with the compulsory personalisation of a first access). Hashing happens here, on the device.
import { useState } from 'preact/hooks';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { ChampSecret } from '../../widgets/ChampSecret';
import type { SessionAppareilRejoint } from '../../access/reseau';
import { NOM_PRODUIT } from '../../platform/produit';
import * as api from './api';
import type { ClientAppareil } from './client';
import {
  type EtatCompteDistant,
  type SaisieConnexion,
  MESSAGE_PERSONNALISATION,
  corpsConnexion,
  erreurIdentite,
  erreurSecrets,
} from './connexion';
import type { ResultatDetection } from './detection';
import '../../access/acces.css';
import './appareil.css';

type Onglet = 'invite' | 'connexion';

const INJOIGNABLE = "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.";
const ERREUR_COMMUNICATION = "Erreur de communication avec l'appareil maître sur le Wi-Fi local.";

const texte = (v: unknown) => (typeof v === 'string' ? v : '');

interface Props {
  client: ClientAppareil;
  detection: ResultatDetection;
  libelle: string;
  surConnexion(session: SessionAppareilRejoint): void;
}

export function EcranRejoindre({ client, detection, libelle, surConnexion }: Props) {
  const [onglet, setOnglet] = useState<Onglet>('invite');
  const [code, setCode] = useState(() => (detection.inviteParam ?? '').replace(/\D/g, '').slice(0, 6));
  const [compteDistant, setCompteDistant] = useState<EtatCompteDistant | null>(null);
  const [nom, setNom] = useState('');
  const [saisie, setSaisie] = useState<SaisieConnexion>({
    identifiant: '',
    pin: '',
    motDePasse: '',
    nouveauMdp: '',
    confirmationMdp: '',
    nouveauPin: '',
    confirmationPin: '',
  });
  const [erreur, setErreur] = useState(client.message);
  const [info, setInfo] = useState('');
  const [occupe, setOccupe] = useState(false);

  const premierAcces = compteDistant?.premierAcces ?? false;
  const aMotDePasse = compteDistant?.aMotDePasse ?? true;
  const changer = (partiel: Partial<SaisieConnexion>) => setSaisie((s) => ({ ...s, ...partiel }));

  async function validerCode(e: Event) {
    e.preventDefault();
    setErreur('');
    setInfo('');
    if (!/^[0-9]{6}$/.test(code)) {
      setErreur("Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.");
      return;
    }
    setOccupe(true);
    try {
      const r = await api.rejoindre(code, libelle);
      if (!r) {
        setErreur(INJOIGNABLE);
        return;
      }
      if (r.ok !== true || !texte(r.identifiant) || typeof r.sel_hex !== 'string') {
        setErreur(texte(r.erreur) || "Code d'invitation refusé par l'appareil maître.");
        return;
      }
      const identifiant = texte(r.identifiant);
      const leNom = texte(r.nom_complet) || identifiant;
      const premier = r.premier_acces === true;
      setCompteDistant({
        sel: r.sel_hex,
        aMotDePasse: r.a_mot_de_passe === true,
        premierAcces: premier,
        codeAccepte: code,
      });
      setNom(leNom);
      changer({ identifiant });
      setInfo(
        premier
          ? `Invitation validée pour ${leNom}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
          : `Invitation validée pour ${leNom}. Saisissez vos identifiants.`,
      );
      setOnglet('connexion');
    } finally {
      setOccupe(false);
    }
  }

  async function seConnecter(e: Event) {
    e.preventDefault();
    setErreur('');
    const refus = erreurIdentite(saisie);
    if (refus) {
      setErreur(refus);
      return;
    }
    setOccupe(true);
    try {
      let etat = compteDistant;
      if (!etat) {
        const r = await api.lireSel(saisie.identifiant);
        if (!r) {
          setErreur(ERREUR_COMMUNICATION);
          return;
        }
        if (r.ok !== true || typeof r.sel_hex !== 'string') {
          setErreur(texte(r.erreur) || "Compte collaborateur introuvable sur l'appareil maître.");
          return;
        }
        etat = {
          sel: r.sel_hex,
          aMotDePasse: r.a_mot_de_passe === true,
          premierAcces: r.premier_acces === true,
          codeAccepte: '',
        };
        setCompteDistant(etat);
        if (etat.premierAcces && (saisie.nouveauMdp === '' || saisie.nouveauPin === '')) {
          setErreur(MESSAGE_PERSONNALISATION);
          return;
        }
      }
      const refusSecrets = erreurSecrets(saisie, etat);
      if (refusSecrets) {
        setErreur(refusSecrets);
        return;
      }
      const r = await api.connecter(await corpsConnexion(saisie, etat, libelle));
      if (!r) {
        setErreur(ERREUR_COMMUNICATION);
        return;
      }
      if (r.ok !== true || !texte(r.token) || !r.compte || typeof r.compte !== 'object') {
        setErreur(texte(r.erreur) || "Connexion refusée par l'appareil maître.");
        return;
      }
      surConnexion(client.ouvrir(texte(r.token), r.compte as Record<string, unknown>, r.structure));
    } catch {
      setErreur(ERREUR_COMMUNICATION);
    } finally {
      setOccupe(false);
    }
  }

  const sousTitre = `${NOM_PRODUIT} · ${detection.structure_nom || "Réseau Wi-Fi local de l'équipe"}`;
  return (
    <div class="korvel-acces-page">
      <header class="korvel-acces-entete">
        <img src="/favicon.svg" alt={`Logo HDR ${NOM_PRODUIT}`} width={32} height={32} />
        <span>{NOM_PRODUIT}</span>
      </header>
      <main class="korvel-acces" data-testid="ecran-rejoindre-equipe">
        <div class="korvel-acces-carte korvel-rejoindre">
          <div class="korvel-acces-marque">
            <img src="/favicon.svg" alt="" width={48} height={48} />
            <div>
              <h1>{onglet === 'invite' ? "Rejoindre l'équipe" : 'Connexion collaborateur'}</h1>
              <p class="korvel-acces-sous-titre">{sousTitre}</p>
            </div>
          </div>

          <div class="korvel-onglets-rejoindre" role="group" aria-label="Mode d'accès">
            <button
              type="button"
              data-testid="onglet-rejoindre-invite"
              aria-pressed={onglet === 'invite'}
              class={onglet === 'invite' ? 'actif' : ''}
              onClick={() => {
                setOnglet('invite');
                setErreur('');
              }}
            >
              Code d'invitation (15 min)
            </button>
            <button
              type="button"
              data-testid="onglet-connexion-directe"
              aria-pressed={onglet === 'connexion'}
              class={onglet === 'connexion' ? 'actif' : ''}
              onClick={() => {
                setOnglet('connexion');
                setCompteDistant(null);
                setNom('');
                setErreur('');
              }}
            >
              Connexion directe
            </button>
          </div>

          {info && (
            <p class="korvel-info-rejoindre" data-testid="info-rejoindre" role="status">
              {info}
            </p>
          )}
          {erreur && (
            <p class="korvel-acces-erreur" data-testid="erreur-rejoindre" role="alert">
              {erreur}
            </p>
          )}

          {onglet === 'invite' ? (
            <form data-testid="form-rejoindre-code" class="korvel-champs" onSubmit={validerCode} noValidate>
              <p class="korvel-texte-rejoindre">
                Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de
                l'appareil maître.
              </p>
              <label>
                <span>Code d'invitation à 6 chiffres *</span>
                <ChampSecret
                  genre="code"
                  testid="wifi-input-code"
                  autocomplete="one-time-code"
                  placeholder="000000"
                  valeur={code}
                  changer={setCode}
                />
              </label>
              <BoutonOccupe
                classe="korvel-bouton-principal korvel-bouton-large"
                testid="btn-verifier-invitation-wifi"
                occupe={occupe}
                texteOccupe="Vérification en cours..."
              >
                Valider le code d'invitation
              </BoutonOccupe>
            </form>
          ) : (
            <form data-testid="form-connexion-collaborateur" class="korvel-champs" onSubmit={seConnecter} noValidate>
              {nom && <p class="korvel-texte-rejoindre">{`Collaborateur : ${nom}`}</p>}
              <label>
                <span>Identifiant collaborateur *</span>
                <input
                  type="text"
                  data-testid="wifi-login-identifiant"
                  autocomplete="username"
                  autocapitalize="none"
                  readOnly={compteDistant?.codeAccepte ? true : undefined}
                  value={saisie.identifiant}
                  onInput={(e) => {
                    changer({ identifiant: e.currentTarget.value });
                    if (!compteDistant?.codeAccepte) setCompteDistant(null);
                  }}
                />
              </label>
              {aMotDePasse && (
                <label>
                  <span>
                    {premierAcces ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
                  </span>
                  <ChampSecret
                    genre="phrase"
                    testid="wifi-login-mdp"
                    autocomplete="current-password"
                    valeur={saisie.motDePasse}
                    changer={(v) => changer({ motDePasse: v })}
                  />
                </label>
              )}
              <label>
                <span>{premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}</span>
                <ChampSecret
                  genre="pin"
                  testid="wifi-login-pin"
                  placeholder="••••••"
                  valeur={saisie.pin}
                  changer={(v) => changer({ pin: v })}
                />
              </label>
              {premierAcces && (
                <fieldset class="korvel-personnalisation" data-testid="bloc-personnalisation-premier-acces">
                  <legend>Premier accès — Personnalisation obligatoire</legend>
                  <label>
                    <span>Nouveau mot de passe personnel (6+ car.) *</span>
                    <ChampSecret
                      genre="phrase"
                      testid="wifi-new-mdp"
                      autocomplete="new-password"
                      valeur={saisie.nouveauMdp}
                      changer={(v) => changer({ nouveauMdp: v })}
                    />
                  </label>
                  <label>
                    <span>Confirmer le nouveau mot de passe *</span>
                    <ChampSecret
                      genre="phrase"
                      testid="wifi-new-mdp-confirm"
                      autocomplete="new-password"
                      valeur={saisie.confirmationMdp}
                      changer={(v) => changer({ confirmationMdp: v })}
                    />
                  </label>
                  <label>
                    <span>Nouveau PIN (6 chiffres) *</span>
                    <ChampSecret
                      genre="pin"
                      testid="wifi-new-pin"
                      valeur={saisie.nouveauPin}
                      changer={(v) => changer({ nouveauPin: v })}
                    />
                  </label>
                  <label>
                    <span>Confirmer le nouveau PIN *</span>
                    <ChampSecret
                      genre="pin"
                      testid="wifi-new-pin-confirm"
                      valeur={saisie.confirmationPin}
                      changer={(v) => changer({ confirmationPin: v })}
                    />
                  </label>
                </fieldset>
              )}
              <BoutonOccupe
                classe="korvel-bouton-principal korvel-bouton-large"
                testid="btn-connexion-collaborateur-wifi"
                occupe={occupe}
                texteOccupe="Authentification sécurisée..."
              >
                {premierAcces ? "Enregistrer mes accès et ouvrir l'application" : "Se connecter à l'équipe"}
              </BoutonOccupe>
            </form>
          )}
        </div>
      </main>
    </div>
  );
}

// The owner's team screen: Wi-Fi sharing card with the message line, collaborator form,
// invitation block with its QR code, manual code check, accounts table, package buttons.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Compte } from '../../access/comptes';
import { BoutonOccupe } from '../../widgets/BoutonOccupe';
import { ChampSecret } from '../../widgets/ChampSecret';
import { chargerInvitations } from '../../access/equipe/depotInvitations';
import {
  type Acteur,
  type ResultatEquipe,
  basculerAcces,
  creerCollaborateur,
  inviterCollaborateur,
  lignesComptes,
  MESSAGES_EQUIPE,
  verifierCodeInvitation,
} from '../../access/equipe/equipe';
import { type Invitation, lienInvitation } from '../../access/equipe/invitations';
import { messageInvitation } from '../../access/equipe/message';
import { codeQrSvg } from '../../access/qr/codeQr';
import { trierComptes } from '../../access/session';
import { paysParCode } from '../../access/structure';
import { type Magasin, TABLE_COMPTES } from '../../core';
import { NOM_PRODUIT } from '../../documents/partage/editeur';
import { ouvrirWhatsApp } from '../../documents/partage/ouvrirWhatsApp';
import { BlocPaquetSync } from '../../exchange/BlocPaquetSync';
import { AppareilsWifi, CommandesWifi } from '../../exchange/wifi/CarteWifi';
import { hoteWifi } from '../../exchange/wifi/hote';
import { useCadre } from '../contexte';
import './equipe.css';

const OPTIONS_ROLE: readonly [string, string][] = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

async function copier(texte: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(texte);
    return true;
  } catch {
    // No clipboard API here (or refused): the selection copy still works in most web views.
  }
  const zone = document.createElement('textarea');
  zone.value = texte;
  zone.setAttribute('readonly', '');
  zone.style.position = 'fixed';
  zone.style.opacity = '0';
  document.body.append(zone);
  zone.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    zone.remove();
  }
}

function adresseBase(): string {
  return hoteWifi.adresseServeur() ?? window.location.origin;
}

/** While the server runs, the shown link points at it; the stored list keeps the earlier one. */
function invitationAffichee(inv: Invitation): Invitation {
  const serveur = hoteWifi.adresseServeur();
  return serveur ? { ...inv, lien_local: lienInvitation(serveur, inv.code) } : inv;
}

export function EcranEquipe() {
  const { magasin, compte, droits, structure, rechargerComptes, identifiantAppareil, rafraichirCompteurs } = useCadre();
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [message, setMessage] = useState('');
  const [occupe, setOccupe] = useState(false);
  const occupeRef = useRef(false);
  const [invitation, setInvitation] = useState<Invitation | null>(null);

  const [nom, setNom] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState('operateur');
  const [telephone, setTelephone] = useState(() => `${paysParCode(structure.paysCode).indicatif} `);
  const [nomWifi, setNomWifi] = useState('Wi-Fi Équipe');
  const [code, setCode] = useState('');
  const ligneMessage = useRef<HTMLDivElement>(null);

  // The line sits at the top of the screen; an action far below it brings it into view.
  useEffect(() => {
    if (message) ligneMessage.current?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  }, [message]);

  async function relireComptes() {
    if (magasin) setComptes(trierComptes(await magasin.lireTout<Compte>(TABLE_COMPTES)));
  }

  useEffect(() => {
    relireComptes().catch((e: unknown) => setMessage(e instanceof Error ? e.message : String(e)));
  }, [magasin]);

  // A device's first access changes its account while the screen is open.
  useEffect(() => hoteWifi.suivreComptes(() => void relireComptes().catch(() => undefined)), [magasin]);

  /** One action at a time; its result or failure goes to the message line. */
  async function agir(action: (m: Magasin, acteur: Acteur) => Promise<ResultatEquipe | null>) {
    if (occupeRef.current || !magasin) return;
    if (!droits.peutGererEquipe) {
      setMessage(MESSAGES_EQUIPE.refusRole);
      return;
    }
    occupeRef.current = true;
    setOccupe(true);
    try {
      const r = await action(magasin, { compte, adresseBase: adresseBase() });
      if (r) setMessage(r.message);
    } catch (e) {
      setMessage(e instanceof Error ? e.message : String(e));
    } finally {
      occupeRef.current = false;
      setOccupe(false);
    }
  }

  /** Accounts and invitations as now stored, everywhere they are held, then the server's copy. */
  const apresChangement = async (m: Magasin, collecter: boolean) => {
    await relireComptes();
    await rechargerComptes();
    await chargerInvitations(m);
    await hoteWifi.apresChangementEquipe({ collecter });
  };

  const creer = (e: Event) => {
    e.preventDefault();
    void agir(async (m, acteur) => {
      const r = await creerCollaborateur(m, acteur, {
        nomComplet: nom,
        identifiant,
        motDePasse,
        pin,
        role,
        telephone,
      });
      if (r.ok) {
        setInvitation(r.invitation ?? null);
        setNom('');
        setIdentifiant('');
        setMotDePasse('');
        setPin('');
        await apresChangement(m, false);
      }
      return r;
    });
  };

  const verifier = (e: Event) => {
    e.preventDefault();
    void agir(async (m, acteur) => {
      const r = await verifierCodeInvitation(m, acteur, code);
      if (r.ok) {
        setCode('');
        await chargerInvitations(m);
      }
      return r;
    });
  };

  const inviter = (c: Compte) =>
    agir(async (m, acteur) => {
      const r = await inviterCollaborateur(m, acteur, c.id);
      if (r.ok && r.invitation) {
        setInvitation(r.invitation);
        await chargerInvitations(m);
        await hoteWifi.apresChangementEquipe({ collecter: false });
      }
      return r;
    });

  const basculer = (c: Compte) =>
    agir(async (m, acteur) => {
      const r = await basculerAcces(m, acteur, c.id);
      if (r.ok) await apresChangement(m, true);
      return r;
    });

  const copierTexte = (texte: string, reussite: string) =>
    agir(async () => {
      // A failed copy is not reported, but never announced as done either.
      return (await copier(texte)) ? { ok: true, message: reussite } : null;
    });

  const affichee = invitation ? invitationAffichee(invitation) : null;
  const texteInvitation = affichee ? messageInvitation(NOM_PRODUIT, affichee, nomWifi, compte.nom_complet) : '';
  // Drawn once per link, not at every keystroke in the form above it.
  const lienAffiche = affichee?.lien_local ?? '';
  const imageQr = useMemo(() => (lienAffiche ? codeQrSvg(lienAffiche, 200) : null), [lienAffiche]);

  return (
    <section class="korvel-ecran korvel-equipe" data-testid="ecran-equipe">
      <section class="korvel-carte" aria-labelledby="titre-partage-wifi">
        <div class="korvel-equipe-tete">
          <h2 id="titre-partage-wifi" class="korvel-sous-titre">
            Partage Wi-Fi local multi-appareils
          </h2>
          <CommandesWifi hote={hoteWifi} utilisateur={compte.identifiant} signaler={setMessage} />
        </div>
        <p class="korvel-equipe-intro">
          Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur
          navigateur ou QR Code sur le même réseau Wi-Fi.
        </p>
        {message && (
          <div class="korvel-message" role="status" data-testid="message-equipe" ref={ligneMessage}>
            <span>{message}</span>
            <button type="button" class="korvel-bouton korvel-bouton-secondaire" onClick={() => setMessage('')}>
              Fermer
            </button>
          </div>
        )}
        <AppareilsWifi hote={hoteWifi} utilisateur={compte.identifiant} signaler={setMessage} />
      </section>

      <section class="korvel-carte" aria-labelledby="titre-creer-collab">
        <h2 id="titre-creer-collab" class="korvel-sous-titre">
          Créer un collaborateur &amp; générer son invitation (15 min)
        </h2>
        <form class="korvel-champs korvel-equipe-formulaire" onSubmit={creer} noValidate>
          <label>
            <span>Nom complet *</span>
            <input
              type="text"
              data-testid="collab-nom"
              autocomplete="off"
              value={nom}
              onInput={(e) => setNom(e.currentTarget.value)}
            />
          </label>
          <label>
            <span>Identifiant *</span>
            <input
              type="text"
              data-testid="collab-id"
              autocomplete="off"
              autocapitalize="none"
              spellcheck={false}
              value={identifiant}
              onInput={(e) => setIdentifiant(e.currentTarget.value)}
            />
          </label>
          <label>
            <span>Mot de passe *</span>
            <ChampSecret
              genre="phrase"
              testid="collab-mdp"
              autocomplete="new-password"
              placeholder="6 caractères min."
              valeur={motDePasse}
              changer={setMotDePasse}
            />
          </label>
          <label>
            <span>PIN (6 chiffres) *</span>
            <ChampSecret genre="pin" testid="collab-pin" autocomplete="off" valeur={pin} changer={setPin} />
          </label>
          <label class="korvel-equipe-role">
            <span>Rôle</span>
            <select data-testid="collab-role" value={role} onChange={(e) => setRole(e.currentTarget.value)}>
              {OPTIONS_ROLE.map(([valeur, libelle]) => (
                <option key={valeur} value={valeur}>
                  {libelle}
                </option>
              ))}
            </select>
          </label>
          <label>
            <span>N° WhatsApp</span>
            <input
              type="tel"
              autocomplete="off"
              value={telephone}
              onInput={(e) => setTelephone(e.currentTarget.value)}
            />
          </label>
          <label>
            <span>Nom Wi-Fi</span>
            <input type="text" autocomplete="off" value={nomWifi} onInput={(e) => setNomWifi(e.currentTarget.value)} />
          </label>
          <div class="korvel-rangee-boutons korvel-equipe-envoi">
            <BoutonOccupe classe="korvel-bouton korvel-bouton-principal" testid="btn-creer-collab" occupe={occupe}>
              Créer collaborateur &amp; invitation 15 min
            </BoutonOccupe>
          </div>
        </form>
      </section>

      {affichee && (
        <section class="korvel-carte korvel-invitation" data-testid="bloc-invitation" aria-label="Invitation">
          <div class="korvel-invitation-texte">
            <p>
              Code d'invitation 15 minutes :{' '}
              <strong class="korvel-mono korvel-invitation-code" data-testid="code-invitation-genere">
                {affichee.code}
              </strong>
            </p>
            <p class="korvel-coupe">
              Lien exact :{' '}
              <span class="korvel-mono" data-testid="lien-invitation-genere">
                {affichee.lien_local}
              </span>
            </p>
            <pre class="korvel-invitation-message" data-testid="message-invitation" tabIndex={0}>
              {texteInvitation}
            </pre>
            <div class="korvel-rangee-boutons">
              <button
                type="button"
                class="korvel-bouton korvel-bouton-secondaire"
                data-testid="btn-copier-lien"
                onClick={() =>
                  copierTexte(affichee.lien_local, "Lien d'invitation exact copié dans le presse-papiers.")
                }
              >
                Copier le lien
              </button>
              <button
                type="button"
                class="korvel-bouton korvel-bouton-secondaire"
                data-testid="btn-copier-invitation"
                onClick={() => copierTexte(texteInvitation, "Message d'invitation copié dans le presse-papiers.")}
              >
                Copier l'invitation
              </button>
              <button
                type="button"
                class="korvel-bouton korvel-bouton-principal"
                data-testid="btn-whatsapp-invitation"
                onClick={() =>
                  agir(async () => {
                    const r = await ouvrirWhatsApp(texteInvitation, affichee.telephone_whatsapp, structure.paysCode);
                    return { ok: r.ok, message: r.message };
                  })
                }
              >
                Envoyer sur WhatsApp
              </button>
            </div>
          </div>
          {imageQr && !imageQr.ok ? (
            <p class="korvel-invitation-qr" role="status" data-testid="qr-invitation-refus">
              {imageQr.message}
            </p>
          ) : (
            <figure class="korvel-invitation-qr">
              <img
                src={imageQr?.valeur ?? ''}
                width={176}
                height={176}
                alt={`QR Code invitation ${affichee.code}`}
                data-testid="qr-invitation-wifi"
              />
              <figcaption>Scanner pour rejoindre</figcaption>
            </figure>
          )}
        </section>
      )}

      <section class="korvel-carte" aria-labelledby="titre-verifier-code">
        <h2 id="titre-verifier-code" class="korvel-sous-titre">
          Vérifier un code d'invitation (15 minutes)
        </h2>
        <form class="korvel-equipe-verification" onSubmit={verifier} noValidate>
          <ChampSecret
            genre="code"
            classe="korvel-equipe-code"
            testid="input-rejoindre-code"
            autocomplete="off"
            placeholder="Code à 6 chiffres"
            nom="Code d'invitation à 6 chiffres"
            valeur={code}
            changer={setCode}
          />
          <button
            type="submit"
            class="korvel-bouton korvel-bouton-principal"
            data-testid="btn-valider-code"
            disabled={occupe}
          >
            Valider l'invitation
          </button>
        </form>
      </section>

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

      <BlocPaquetSync
        magasin={magasin}
        utilisateur={compte.identifiant}
        appareil={identifiantAppareil}
        rafraichirCompteurs={rafraichirCompteurs}
        signaler={setMessage}
      />
    </section>
  );
}

// The owner's team screen: Wi-Fi sharing card with the message line, collaborator form,
// invitation block with its QR code, manual code check, accounts table, package buttons. The
// screen holds what the blocks share (accounts, the invitation shown, the message line) and runs
// their actions one at a time.

import { useEffect, useRef, useState } from 'preact/hooks';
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
  MESSAGES_EQUIPE,
  verifierCodeInvitation,
} from '../../access/equipe/equipe';
import { type Invitation, lienInvitation } from '../../access/equipe/invitations';
import { trierComptes } from '../../access/session';
import { paysParCode } from '../../access/structure';
import { type Magasin, TABLE_COMPTES } from '../../core';
import { BlocPaquetSync } from '../../exchange/BlocPaquetSync';
import { hoteWifi } from '../../exchange/wifi/hote';
import { useCadre } from '../contexte';
import { BlocInvitation } from './BlocInvitation';
import { CartePartage } from './CartePartage';
import { TableComptes } from './TableComptes';
import './equipe.css';

const OPTIONS_ROLE: readonly [string, string][] = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
];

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

  const affichee = invitation ? invitationAffichee(invitation) : null;

  return (
    <section class="korvel-ecran korvel-equipe" data-testid="ecran-equipe">
      <CartePartage utilisateur={compte.identifiant} message={message} signaler={setMessage} />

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
        <BlocInvitation
          affichee={affichee}
          nomWifi={nomWifi}
          signataire={compte.nom_complet}
          paysCode={structure.paysCode}
          agir={(action) => void agir(action)}
        />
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

      <TableComptes comptes={comptes} occupe={occupe} inviter={inviter} basculer={basculer} />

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

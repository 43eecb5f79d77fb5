// The owner's team screen: Wi-Fi sharing card with the message line, collaborator form,
// invitation block with its QR code, manual code check, accounts table, package buttons. The
// screen holds what the blocks share (accounts, the invitation shown, the message line) and runs
// their actions one at a time.

import { useEffect, useRef, useState } from 'preact/hooks';
import type { Compte } from '../../access/comptes';
import { chargerInvitations } from '../../access/equipe/depotInvitations';
import {
  type Acteur,
  type ResultatEquipe,
  type SaisieCollaborateur,
  basculerAcces,
  creerCollaborateur,
  inviterCollaborateur,
  MESSAGES_EQUIPE,
  verifierCodeInvitation,
} from '../../access/equipe/equipe';
import { type Invitation, lienInvitation } from '../../access/equipe/invitations';
import { trierComptes } from '../../access/session';
import { type Magasin, TABLE_COMPTES } from '../../core';
import { BlocPaquetSync } from '../../exchange/BlocPaquetSync';
import { hoteWifi } from '../../exchange/wifi/hote';
import { useCadre } from '../contexte';
import { BlocInvitation } from './BlocInvitation';
import { CartePartage } from './CartePartage';
import { FormulaireCollaborateur } from './FormulaireCollaborateur';
import { TableComptes } from './TableComptes';
import { VerificationCode } from './VerificationCode';
import './equipe.css';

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

  const [nomWifi, setNomWifi] = useState('Wi-Fi Équipe');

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

  /** `effacer` empties the form's fields once the account exists. */
  const creer = (saisie: SaisieCollaborateur, effacer: () => void) =>
    void agir(async (m, acteur) => {
      const r = await creerCollaborateur(m, acteur, saisie);
      if (r.ok) {
        setInvitation(r.invitation ?? null);
        effacer();
        await apresChangement(m, false);
      }
      return r;
    });

  const verifier = (code: string, effacer: () => void) =>
    void agir(async (m, acteur) => {
      const r = await verifierCodeInvitation(m, acteur, code);
      if (r.ok) {
        effacer();
        await chargerInvitations(m);
      }
      return r;
    });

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

      <FormulaireCollaborateur
        paysCode={structure.paysCode}
        occupe={occupe}
        nomWifi={nomWifi}
        changerNomWifi={setNomWifi}
        creer={creer}
      />

      {affichee && (
        <BlocInvitation
          affichee={affichee}
          nomWifi={nomWifi}
          signataire={compte.nom_complet}
          paysCode={structure.paysCode}
          agir={(action) => void agir(action)}
        />
      )}

      <VerificationCode occupe={occupe} verifier={verifier} />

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

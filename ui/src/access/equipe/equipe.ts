// What the owner does on the team screen. Each operation checks the acting account's rights
// first, reads the accounts and invitations from the store when it starts (the host integration
// may have replaced them since the screen drew them), and writes its records and journal entry
// in one transaction: a refusal or a failure leaves the store as it was.

import {
  ACTIONS_JOURNAL,
  type Magasin,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_META,
  empreinteSecret,
  journaliser,
  maintenantIso,
  nouveauSel,
  nouvelUuid,
} from '../../core';
import { type Compte, trouverCompte } from '../comptes';
import { droitsDuRole, libelleRole } from '../roles';
import {
  type Invitation,
  ajouterInvitation,
  ecrireInvitations,
  lireInvitations,
  nouvelleInvitation,
  validerInvitation,
} from './invitations';

export const MESSAGES_EQUIPE = {
  refusRole: "Votre rôle ne permet pas de gérer l'équipe.",
  saisieIncomplete:
    "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
  identifiantPris: 'Cet identifiant existe déjà sur cet appareil.',
  codeMalForme: "Saisissez le code d'invitation à 6 chiffres.",
  codeInconnu: "Aucun code d'invitation correspondant trouvé sur cet appareil maître.",
  compteIntrouvable: 'Compte introuvable sur cet appareil.',
  proprietaireIntouchable: 'Le compte Propriétaire ne peut pas être révoqué.',
} as const;

export type RoleCollaborateur = 'gestionnaire' | 'operateur' | 'lecteur';
export const ROLES_COLLABORATEUR: readonly RoleCollaborateur[] = ['gestionnaire', 'operateur', 'lecteur'];

export interface SaisieCollaborateur {
  nomComplet: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
  role: string;
  telephone: string;
}

export interface ResultatEquipe {
  ok: boolean;
  message: string;
  /** The invitation to show, when the action made one. */
  invitation?: Invitation;
  /** The account written, when the action wrote one. */
  compte?: Compte;
}

/** Who acts, and where invitation links point. */
export interface Acteur {
  compte: Compte;
  adresseBase: string;
}

const refus = (message: string): ResultatEquipe => ({ ok: false, message });

function peutGerer(acteur: Acteur): boolean {
  return droitsDuRole(acteur.compte.role).peutGererEquipe;
}

function utilisateurJournal(acteur: Acteur): string {
  return acteur.compte.identifiant || 'proprietaire';
}

function estRoleCollaborateur(role: string): role is RoleCollaborateur {
  return (ROLES_COLLABORATEUR as readonly string[]).includes(role);
}

export async function creerCollaborateur(
  magasin: Magasin,
  acteur: Acteur,
  saisie: SaisieCollaborateur,
): Promise<ResultatEquipe> {
  if (!peutGerer(acteur)) return refus(MESSAGES_EQUIPE.refusRole);
  const nom = saisie.nomComplet.trim();
  const identifiant = saisie.identifiant.trim().toLowerCase();
  if (nom === '' || identifiant === '' || saisie.motDePasse.length < 6 || !/^[0-9]{6}$/.test(saisie.pin)) {
    return refus(MESSAGES_EQUIPE.saisieIncomplete);
  }
  // The list only offers these three; anything else reaching here would create a second owner.
  if (!estRoleCollaborateur(saisie.role)) return refus(MESSAGES_EQUIPE.saisieIncomplete);
  if (trouverCompte(await magasin.lireTout<Compte>(TABLE_COMPTES), identifiant)) {
    return refus(MESSAGES_EQUIPE.identifiantPris);
  }

  // Hashing cannot run inside a store transaction; it comes first.
  const sel_hex = nouveauSel();
  const pin_hash_hex = await empreinteSecret(saisie.pin, sel_hex);
  const mot_de_passe_hash_hex = await empreinteSecret(saisie.motDePasse, sel_hex);
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nom,
    role: saisie.role,
    sel_hex,
    pin_hash_hex,
    mot_de_passe_hash_hex,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: saisie.telephone.trim(),
    cree_le: maintenantIso(),
  };
  const invitation = nouvelleInvitation(compte, acteur.adresseBase);

  const cree = await magasin.transaction([TABLE_COMPTES, TABLE_META, TABLE_JOURNAL], async (p) => {
    // Checked again under the transaction: a second press during the hashing must not make a twin.
    if (trouverCompte(await p.lireTout<Compte>(TABLE_COMPTES), identifiant)) return false;
    await p.ajouter(TABLE_COMPTES, compte);
    await ecrireInvitations(p, ajouterInvitation(await lireInvitations(p), invitation));
    await journaliser(p, {
      utilisateur: utilisateurJournal(acteur),
      action: ACTIONS_JOURNAL.ajoutCollaborateur,
      cible: identifiant,
      details: compte.role,
    });
    return true;
  });
  if (!cree) return refus(MESSAGES_EQUIPE.identifiantPris);
  return {
    ok: true,
    message: `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`,
    invitation,
    compte,
  };
}

/** A fresh 15-minute invitation for an existing collaborator; earlier ones stay as they are. */
export async function inviterCollaborateur(
  magasin: Magasin,
  acteur: Acteur,
  compteId: string,
): Promise<ResultatEquipe> {
  if (!peutGerer(acteur)) return refus(MESSAGES_EQUIPE.refusRole);
  return magasin.transaction([TABLE_COMPTES, TABLE_META], async (p) => {
    const compte = await p.lire<Compte>(TABLE_COMPTES, compteId);
    if (!compte) return refus(MESSAGES_EQUIPE.compteIntrouvable);
    const invitation = nouvelleInvitation(compte, acteur.adresseBase);
    await ecrireInvitations(p, ajouterInvitation(await lireInvitations(p), invitation));
    return {
      ok: true,
      message: `Nouvelle invitation 15 minutes générée pour ${compte.nom_complet} : code ${invitation.code}.`,
      invitation,
    };
  });
}

/** Revokes an active collaborator or reactivates a revoked one; the owner is never touched. */
export async function basculerAcces(magasin: Magasin, acteur: Acteur, compteId: string): Promise<ResultatEquipe> {
  if (!peutGerer(acteur)) return refus(MESSAGES_EQUIPE.refusRole);
  return magasin.transaction([TABLE_COMPTES, TABLE_JOURNAL], async (p) => {
    const compte = await p.lire<Compte>(TABLE_COMPTES, compteId);
    if (!compte) return refus(MESSAGES_EQUIPE.compteIntrouvable);
    if (compte.role === 'proprietaire') return refus(MESSAGES_EQUIPE.proprietaireIntouchable);
    const actif = compte.actif !== true;
    const modifie: Compte = { ...compte, actif };
    await p.mettre(TABLE_COMPTES, modifie);
    await journaliser(p, {
      utilisateur: utilisateurJournal(acteur),
      action: actif ? ACTIONS_JOURNAL.reactivationCollab : ACTIONS_JOURNAL.revocationCollab,
      cible: compte.identifiant,
      details: compte.role,
    });
    return {
      ok: true,
      message: actif
        ? `Compte ${compte.identifiant} réactivé.`
        : `Accès de ${compte.identifiant} révoqué immédiatement.`,
      compte: modifie,
    };
  });
}

/** Manual check of a code: the newest invitation with it decides; all with it are consumed. */
export async function verifierCodeInvitation(
  magasin: Magasin,
  acteur: Acteur,
  saisie: string,
  maintenantMs = Date.now(),
): Promise<ResultatEquipe> {
  if (!peutGerer(acteur)) return refus(MESSAGES_EQUIPE.refusRole);
  const code = saisie.trim();
  if (!/^[0-9]{6}$/.test(code)) return refus(MESSAGES_EQUIPE.codeMalForme);
  return magasin.transaction([TABLE_META, TABLE_JOURNAL], async (p) => {
    const liste = await lireInvitations(p);
    const invitation = liste.find((i) => i.code === code);
    if (!invitation) return refus(MESSAGES_EQUIPE.codeInconnu);
    const verdict = validerInvitation(invitation, code, maintenantMs);
    if (!verdict.valide) return refus(verdict.raison);
    await ecrireInvitations(
      p,
      liste.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i)),
    );
    await journaliser(p, {
      utilisateur: invitation.identifiant,
      action: ACTIONS_JOURNAL.invitationValidee,
      cible: code,
      details: '15min_ok',
    });
    return {
      ok: true,
      message: `Invitation ${code} vérifiée et validée pour ${invitation.nom_complet} (${invitation.identifiant}). Ce collaborateur peut se connecter.`,
    };
  });
}

/** The badges of the accounts table. */
export function lignesComptes(comptes: readonly Compte[]) {
  return comptes.map((c) => {
    const proprietaire = c.role === 'proprietaire';
    return {
      compte: c,
      proprietaire,
      role: libelleRole(c.role),
      premierAcces: proprietaire ? null : c.premier_acces === true ? 'À personnaliser' : 'Personnalisé',
      actif: c.actif === true,
    };
  });
}

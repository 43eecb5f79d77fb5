// Creating the owner account on first start, and the one way a PIN is ever checked.

import {
  ACTIONS_JOURNAL,
  type Magasin,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_PARAMETRES,
  empreinteSecret,
  journaliser,
  maintenantIso,
  nouveauSel,
  nouvelUuid,
} from '../core';
import type { Compte } from './comptes';
import type { Structure } from './structure';

export const CLE_STRUCTURE = 'structure';

/**
 * Hashes the PIN first (Web Crypto cannot run inside a store transaction), then writes the
 * account, the settings record and the journal entry together: a failure leaves none of them,
 * so a half-initialised device never ends up behind a lock screen without its settings.
 */
export async function creerProprietaire(
  magasin: Magasin,
  identifiant: string,
  pin: string,
  structure: Structure,
): Promise<Compte> {
  const sel_hex = nouveauSel();
  const pin_hash_hex = await empreinteSecret(pin, sel_hex);
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: structure.signataireNom || identifiant,
    role: 'proprietaire',
    sel_hex,
    pin_hash_hex,
    actif: true,
    cree_le: maintenantIso(),
  };
  await magasin.transaction([TABLE_COMPTES, TABLE_PARAMETRES, TABLE_JOURNAL], async (p) => {
    await p.mettre(TABLE_COMPTES, compte);
    await p.mettre(TABLE_PARAMETRES, { cle: CLE_STRUCTURE, valeur: structure });
    await journaliser(p, {
      utilisateur: identifiant,
      action: ACTIONS_JOURNAL.initialisation,
      cible: 'appareil_maitre',
      details: structure.nomOrganisme,
    });
  });
  return compte;
}

/** One hash with the account's salt, compared as exact text. */
export async function pinCorrect(compte: Compte, pin: string): Promise<boolean> {
  return (await empreinteSecret(pin, compte.sel_hex)) === compte.pin_hash_hex;
}

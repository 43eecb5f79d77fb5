// Account records of the table "comptes" and the look-ups the lock screen needs.

export interface Compte {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  role: string;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  premier_acces?: boolean;
  telephone_whatsapp?: string;
  cree_le: string;
}

export function comptesActifs(comptes: readonly Compte[]): Compte[] {
  return comptes.filter((c) => c.actif === true);
}

/** Identifiers compare trimmed and lower-cased; inactive accounts are found too (to be refused). */
export function trouverCompte(comptes: readonly Compte[], identifiant: string): Compte | undefined {
  const cherche = identifiant.trim().toLowerCase();
  return comptes.find((c) => c.identifiant.trim().toLowerCase() === cherche);
}

/**
 * Pre-filled identifier of the lock screen: the account last unlocked on this device while it is
 * still active (whoever locked is usually who comes back), else the first active one.
 */
export function identifiantInitial(comptes: readonly Compte[], dernierId: string | null = null): string {
  const dernier = comptes.find((c) => c.id === dernierId && c.actif === true);
  return (dernier ?? comptesActifs(comptes)[0] ?? comptes[0])?.identifiant ?? '';
}

// The one permission table every screen consults. Unknown or missing roles read as "lecteur",
// so a damaged or foreign account record can never gain rights.

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface DroitsRole {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
}

const TABLE: Record<Role, { libelle: string; droits: DroitsRole }> = {
  proprietaire: {
    libelle: 'Propriétaire',
    droits: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: true,
      peutGererParametres: true,
      peutVoirAudit: true,
    },
  },
  gestionnaire: {
    libelle: 'Gestionnaire',
    droits: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: true,
    },
  },
  operateur: {
    libelle: 'Opérateur',
    droits: {
      peutEcrire: true,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
  lecteur: {
    libelle: 'Lecteur',
    droits: {
      peutEcrire: false,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
};

function entree(role: unknown) {
  return typeof role === 'string' && Object.hasOwn(TABLE, role) ? TABLE[role as Role] : TABLE.lecteur;
}

export function droitsDuRole(role: unknown): DroitsRole {
  return { ...entree(role).droits };
}

export function libelleRole(role: unknown): string {
  return entree(role).libelle;
}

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

/** Screens behind a permission; a device joined over the Wi-Fi never reaches them. */
const ECRANS_PROTEGES: Record<string, keyof DroitsRole> = {
  equipe: 'peutGererEquipe',
  journal: 'peutVoirAudit',
  parametres: 'peutGererParametres',
};

/** Navigation guard: false means the request is ignored, silently. */
export function ecranAutorise(ecran: string, droits: DroitsRole, appareilRejoint: boolean): boolean {
  const droit = ECRANS_PROTEGES[ecran];
  if (droit === undefined) return true;
  return !appareilRejoint && droits[droit];
}

// The organisation settings record and the country table it is filled from. The first-run
// set-up writes the first record; the home screen reads country and currency from it.

export interface PaysDevise {
  nom: string;
  code: string;
  indicatif: string;
  devise: string;
  deviseAffichee: string;
}

export const PAYS_DEVISES: readonly PaysDevise[] = [
  { nom: 'Cameroun', code: 'CM', indicatif: '+237', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République centrafricaine', code: 'CF', indicatif: '+236', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République du Congo', code: 'CG', indicatif: '+242', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Gabon', code: 'GA', indicatif: '+241', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Tchad', code: 'TD', indicatif: '+235', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Bénin', code: 'BJ', indicatif: '+229', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Burkina Faso', code: 'BF', indicatif: '+226', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: "Côte d'Ivoire", code: 'CI', indicatif: '+225', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Mali', code: 'ML', indicatif: '+223', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Niger', code: 'NE', indicatif: '+227', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Sénégal', code: 'SN', indicatif: '+221', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Togo', code: 'TG', indicatif: '+228', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'République démocratique du Congo', code: 'CD', indicatif: '+243', devise: 'CDF', deviseAffichee: 'CDF' },
];

const PAYS_DEFAUT = 'CG';

/** Unknown or empty codes read as the Republic of the Congo. */
export function paysParCode(code: unknown): PaysDevise {
  const trouve = PAYS_DEVISES.find((p) => p.code === code);
  return trouve ?? (PAYS_DEVISES.find((p) => p.code === PAYS_DEFAUT) as PaysDevise);
}

export function libelleOptionPays(p: PaysDevise): string {
  return `${p.nom} (${p.indicatif} — ${p.deviseAffichee})`;
}

export function mentionsDuPays(p: PaysDevise): string {
  return `${p.nom}\nDevise : ${p.deviseAffichee} (${p.devise})`;
}

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  logoDataUrl?: string;
  apposerSignature: boolean;
  signatureDataUrl?: string;
  apposerCachet: boolean;
  cachetDataUrl?: string;
}

export function structureParDefaut(): Structure {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: PAYS_DEFAUT,
    devise: 'FCFA',
    mentionsDroite: mentionsDuPays(paysParCode(PAYS_DEFAUT)),
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/** Stored fields laid over the defaults one by one; anything not an object gives the defaults. */
export function fusionnerStructure(stockee: unknown): Structure {
  const defaut = structureParDefaut();
  if (!stockee || typeof stockee !== 'object' || Array.isArray(stockee)) return defaut;
  const resultat: Record<string, unknown> = { ...defaut };
  for (const [cle, valeur] of Object.entries(stockee)) if (valeur !== undefined) resultat[cle] = valeur;
  return resultat as unknown as Structure;
}

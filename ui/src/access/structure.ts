// The organisation settings record and the country table it is filled from. The first-run
// set-up writes the first record; the home screen reads country and currency from it.
import { CLE_BUDGETS, lireBudgets } from '../core';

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
  /** A monthly budget per outflow category, by category slug; absent when none is set. */
  budgets_categories?: Record<string, number>;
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

const TEXTES = [
  'nomOrganisme',
  'paysCode',
  'devise',
  'mentionsDroite',
  'villeSignature',
  'signataireTitre',
  'signataireNom',
  'signataireFonction',
] as const;
const DRAPEAUX = ['afficherLogo', 'apposerSignature', 'apposerCachet'] as const;
const IMAGES = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'] as const;

/**
 * Stored fields laid over the defaults one by one, each only when its type is the field's: a
 * backup, a package or a peer's snapshot may carry anything, and every document reads these
 * fields as they are typed. Anything not an object gives the defaults; unknown keys are dropped.
 */
export function fusionnerStructure(stockee: unknown): Structure {
  const resultat = structureParDefaut();
  if (!stockee || typeof stockee !== 'object' || Array.isArray(stockee)) return resultat;
  const s = stockee as Record<string, unknown>;
  for (const cle of TEXTES) {
    const v = s[cle];
    if (typeof v === 'string') resultat[cle] = v;
  }
  for (const cle of DRAPEAUX) {
    const v = s[cle];
    if (typeof v === 'boolean') resultat[cle] = v;
  }
  for (const cle of IMAGES) {
    const v = s[cle];
    if (typeof v === 'string' && v !== '') resultat[cle] = v;
  }
  // Header lines: the text entries of a list; other entries are not lines.
  if (Array.isArray(s.niveaux)) resultat.niveaux = s.niveaux.filter((n): n is string => typeof n === 'string');
  const budgets = lireBudgets(s[CLE_BUDGETS]);
  if (Object.keys(budgets).length > 0) resultat[CLE_BUDGETS] = budgets;
  return resultat;
}

// List logic of a module: which records are loaded, shown, in what order, and what the
// indicators and totals say about them.
import { estChampMontant } from './champs';
import { cleTriDate } from './dates';
import type { Magasin } from './magasin/magasin';
import { champParCle } from './modules';
import { correspondances, indexRecherche, normaliserRecherche } from './recherche';
import type { DefinitionModule, Fiche, SensTri } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

export const FILTRE_TOUS = 'TOUS';

export interface EtatListe {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SensTri;
  scrollY: number;
}

export interface IndicateurCalcule {
  libelle: string;
  estMontant: boolean;
  valeur: number;
}

export interface TotauxListe {
  /** First cell of the totals row: "Total (<number of shown records>)". */
  libelle: string;
  sommes: Record<string, number>;
}

function plusRecentDabord(a: Fiche, b: Fiche): number {
  const ma = texteValeur(a.modifie_le);
  const mb = texteValeur(b.modifie_le);
  return ma === mb ? 0 : ma < mb ? 1 : -1;
}

/**
 * The module's records of the current world (training or not), most recently modified first.
 * The list is frozen: the list logic caches per loaded list, so a change means loading again.
 * Its search index and indicator shares are built here, as part of the load, rather than on the
 * first keystroke.
 */
export async function chargerFiches(
  m: Pick<Magasin, 'lireTout'>,
  module: DefinitionModule,
  formation: boolean,
): Promise<readonly Fiche[]> {
  const toutes = await m.lireTout<Fiche>(module.table);
  const chargees = Object.freeze(toutes.filter((f) => (f.est_formation === true) === formation).sort(plusRecentDabord));
  indexRecherche(chargees);
  partsIndicateurs(chargees, module);
  return chargees;
}

const collationFrancaise = new Intl.Collator('fr');

type Cle = number | string;

interface OrdreColonne {
  extraire: (f: Fiche) => Cle;
  comparer: (a: Cle, b: Cle) => number;
}

const ordreTexte = (a: Cle, b: Cle) => (a === b ? 0 : a < b ? -1 : 1);

function ordreColonne(module: DefinitionModule, colonne: string): OrdreColonne {
  const champ = champParCle(module, colonne);
  if (champ && (estChampMontant(champ.cle, champ.type) || champ.type === 'entier')) {
    return { extraire: (f) => nombreOuZero(f[colonne]), comparer: (a, b) => (a as number) - (b as number) };
  }
  if (champ?.type === 'date') return { extraire: (f) => cleTriDate(texteValeur(f[colonne])), comparer: ordreTexte };
  return {
    extraire: (f) => texteValeur(f[colonne]),
    comparer: (a, b) => collationFrancaise.compare(a as string, b as string),
  };
}

// Sorting the loaded list once per column and direction, then filtering that order, gives the
// same list as filtering then sorting (the sort is stable and filtering keeps order), and a
// keystroke no longer pays for a sort. The order is kept as positions in the loaded list.
const triesParListe = new WeakMap<readonly Fiche[], Map<string, Int32Array>>();

function ordreTrie(fiches: readonly Fiche[], module: DefinitionModule, colonne: string, sens: SensTri): Int32Array {
  let tries = triesParListe.get(fiches);
  if (!tries) triesParListe.set(fiches, (tries = new Map()));
  const cle = `${module.id}|${colonne}|${sens}`;
  let ordre = tries.get(cle);
  if (!ordre) {
    const { extraire, comparer } = ordreColonne(module, colonne);
    const facteur = sens === 'asc' ? 1 : -1;
    const cles = fiches.map(extraire);
    ordre = Int32Array.from(fiches.keys()).sort((a, b) => facteur * comparer(cles[a] as Cle, cles[b] as Cle) || a - b);
    tries.set(cle, ordre);
  }
  return ordre;
}

// Where a shown list came from: its loaded list and the positions in it, so that the
// indicators can add per-record shares kept per loaded list instead of re-reading every record.
const origines = new WeakMap<readonly Fiche[], { chargees: readonly Fiche[]; positions: Int32Array }>();

/**
 * Loaded records that pass the status filter and the search, in the list's order. The loaded
 * list must not change afterwards (chargerFiches returns it frozen): sort orders and search
 * texts are cached per list. The result is frozen for the same reason.
 */
export function fichesAffichees(fiches: readonly Fiche[], etat: EtatListe, module: DefinitionModule): readonly Fiche[] {
  const recherche = normaliserRecherche(etat.recherche);
  const filtre = etat.filtreStatut;
  const trouvees = recherche === '' ? undefined : correspondances(fiches, recherche);
  const affichees: Fiche[] = [];
  const positions = new Int32Array(fiches.length);
  for (const i of ordreTrie(fiches, module, etat.triColonne, etat.triSens)) {
    const fiche = fiches[i] as Fiche;
    if (trouvees && trouvees[i] === 0) continue;
    if (filtre !== FILTRE_TOUS && texteValeur(fiche.statut) !== filtre) continue;
    positions[affichees.length] = i;
    affichees.push(fiche);
  }
  Object.freeze(affichees);
  origines.set(affichees, { chargees: fiches, positions: positions.subarray(0, affichees.length) });
  return affichees;
}

interface Parts {
  /** Row i: the shares of loaded record i, one per indicator. */
  valeurs: Float64Array;
  exemple: Uint8Array;
}

const partsParListe = new WeakMap<readonly Fiche[], Map<string, Parts>>();

function partsIndicateurs(chargees: readonly Fiche[], module: DefinitionModule): Parts {
  let parModule = partsParListe.get(chargees);
  if (!parModule) partsParListe.set(chargees, (parModule = new Map()));
  let parts = parModule.get(module.id);
  if (!parts) {
    const k = module.indicateurs.length;
    parts = { valeurs: new Float64Array(chargees.length * k), exemple: new Uint8Array(chargees.length) };
    for (const [i, f] of chargees.entries()) {
      parts.exemple[i] = f.est_exemple === true ? 1 : 0;
      for (const [j, ind] of module.indicateurs.entries()) parts.valeurs[i * k + j] = ind.parFiche(f);
    }
    parModule.set(module.id, parts);
  }
  return parts;
}

/** Sums of the shares over the shown positions: over the real records, or over all when none is real. */
function sommerParts(parts: Parts, positions: Int32Array, k: number): number[] {
  const tout = new Array<number>(k).fill(0);
  const reelles = new Array<number>(k).fill(0);
  let nbReelles = 0;
  for (const i of positions) {
    const reelle = parts.exemple[i] === 0;
    if (reelle) nbReelles++;
    for (let j = 0; j < k; j++) {
      const v = parts.valeurs[i * k + j] as number;
      tout[j] = (tout[j] as number) + v;
      if (reelle) reelles[j] = (reelles[j] as number) + v;
    }
  }
  return nbReelles > 0 ? reelles : tout;
}

/** The four indicators over the shown records; examples stop counting once a real record is shown. */
export function calculerIndicateurs(module: DefinitionModule, affichees: readonly Fiche[]): IndicateurCalcule[] {
  const origine = origines.get(affichees);
  let valeurs: number[];
  if (origine) {
    valeurs = sommerParts(partsIndicateurs(origine.chargees, module), origine.positions, module.indicateurs.length);
  } else {
    const reelles = affichees.filter((f) => f.est_exemple !== true);
    const base = reelles.length > 0 ? reelles : affichees;
    valeurs = module.indicateurs.map((i) => i.formule(base));
  }
  return module.indicateurs.map((i, j) => ({
    libelle: i.libelle,
    estMontant: i.estMontant === true,
    valeur: valeurs[j] ?? 0,
  }));
}

/** Header action: the sorted column flips direction, another column sorts ascending. */
export function basculerTri(etat: EtatListe, colonne: string): EtatListe {
  if (etat.triColonne === colonne) return { ...etat, triSens: etat.triSens === 'asc' ? 'desc' : 'asc' };
  return { ...etat, triColonne: colonne, triSens: 'asc' };
}

/** Shown columns (the first six) that hold amounts. */
export function colonnesMontant(module: DefinitionModule): string[] {
  return module.colonnes.slice(0, 6).filter((cle) => {
    const champ = champParCle(module, cle);
    return champ !== undefined && estChampMontant(champ.cle, champ.type);
  });
}

/** Per amount column, the sum of the finite numbers shown, to two decimals; null when there is nothing to total. */
export function calculerTotaux(affichees: readonly Fiche[], colonnes: readonly string[]): TotauxListe | null {
  if (affichees.length === 0 || colonnes.length === 0) return null;
  const sommes: Record<string, number> = {};
  for (const cle of colonnes) {
    let somme = 0;
    for (const f of affichees) {
      const v = f[cle] ?? 0;
      if (typeof v === 'number' && Number.isFinite(v)) somme += v;
    }
    sommes[cle] = Math.round(somme * 100) / 100;
  }
  return { libelle: `Total (${affichees.length})`, sommes };
}

// What the month report adds to the home panels' figures: the open debts and claims, and the
// month's budget entries per person who entered them. Pure functions over records already read
// (through `baseApercu`), like the panels' own.
import { arrondirMontant, indexMoisDeDate, jourDeDate, STATUT_SOLDE, type CleMois } from './apercu';
import { estActive, estEntree } from './formules';
import type { EntreeJournal, Fiche, Valeurs } from './types';
import { nombreOuZero, texteValeur } from './valeurs';

export interface DetteOuverte {
  id: string;
  reference: string;
  tiers: string;
  /** JJ/MM/AAAA as stored, or "". */
  datePromise: string;
  reste: number;
}

/** Debt and claim records not settled with something still due: the promised date first, the undated last. */
export function dettesOuvertes(fiches: readonly Fiche[]): { onMeDoit: DetteOuverte[]; jeDois: DetteOuverte[] } {
  const onMeDoit: (DetteOuverte & { jour: number })[] = [];
  const jeDois: (DetteOuverte & { jour: number })[] = [];
  for (const f of fiches) {
    if (!estActive(f) || texteValeur(f.statut) === STATUT_SOLDE) continue;
    const reste = arrondirMontant(Math.max(0, nombreOuZero(f.montant_attendu) - nombreOuZero(f.montant_verse)));
    if (reste <= 0) continue;
    const ligne = {
      id: f.id,
      reference: texteValeur(f.numero_dossier).trim() || f.id,
      tiers: texteValeur(f.nom_tiers).trim(),
      datePromise: texteValeur(f.date_promise).trim(),
      reste,
      jour: jourDeDate(f.date_promise) ?? Number.POSITIVE_INFINITY,
    };
    (estEntree(f) ? onMeDoit : jeDois).push(ligne);
  }
  const trier = (l: typeof onMeDoit): DetteOuverte[] =>
    l
      .sort((a, b) => a.jour - b.jour || b.reste - a.reste || a.reference.localeCompare(b.reference, 'fr'))
      .map(({ jour: _jour, ...d }) => d);
  return { onMeDoit: trier(onMeDoit), jeDois: trier(jeDois) };
}

/** Who created each record of `table`, from the journal's creation entries (the first one counts). */
export function auteursDesFiches(journal: readonly EntreeJournal[], table: string): Map<string, string> {
  const prefixe = `${table}:`;
  const auteurs = new Map<string, string>();
  const ordonnees = [...journal].sort((a, b) =>
    a.horodatage === b.horodatage ? (a.sequence ?? 0) - (b.sequence ?? 0) : a.horodatage < b.horodatage ? -1 : 1,
  );
  for (const e of ordonnees) {
    if (e.action !== 'CREATION' || typeof e.cible !== 'string' || !e.cible.startsWith(prefixe)) continue;
    const id = e.cible.slice(prefixe.length);
    if (!auteurs.has(id) && typeof e.utilisateur === 'string') auteurs.set(id, e.utilisateur);
  }
  return auteurs;
}

export const PERSONNE_INCONNUE = 'Non renseigné';

export interface SaisiesPersonne {
  personne: string;
  nombre: number;
  entrees: number;
  sorties: number;
}

/**
 * The month's active budget records (by operation date, as the month's figures count them) per
 * person who entered them, named through `noms` (identifier → full name); the most entries first.
 * Records with no known author (examples, packages from elsewhere) go under PERSONNE_INCONNUE.
 */
export function saisiesParPersonne(
  fiches: readonly Valeurs[],
  mois: CleMois,
  auteurs: ReadonlyMap<string, string>,
  noms: ReadonlyMap<string, string> = new Map(),
): SaisiesPersonne[] {
  const cible = Number(mois.slice(0, 4)) * 12 + Number(mois.slice(5, 7)) - 1;
  const parPersonne = new Map<string, { nombre: number; entrees: number; sorties: number }>();
  for (const f of fiches) {
    if (indexMoisDeDate(f.date_operation) !== cible || !estActive(f)) continue;
    const auteur = auteurs.get(texteValeur(f.id));
    const personne = auteur === undefined ? PERSONNE_INCONNUE : noms.get(auteur)?.trim() || auteur;
    const p = parPersonne.get(personne) ?? { nombre: 0, entrees: 0, sorties: 0 };
    p.nombre++;
    if (estEntree(f)) p.entrees += nombreOuZero(f.montant_mvt);
    else p.sorties += nombreOuZero(f.montant_mvt);
    parPersonne.set(personne, p);
  }
  return [...parPersonne]
    .map(([personne, p]) => ({
      personne,
      nombre: p.nombre,
      entrees: arrondirMontant(p.entrees),
      sorties: arrondirMontant(p.sorties),
    }))
    .sort((a, b) => b.nombre - a.nombre || a.personne.localeCompare(b.personne, 'fr'));
}

import { describe, expect, it } from 'vitest';
import { resumeBudget } from './apercu';
import { auteursDesFiches, dettesOuvertes, PERSONNE_INCONNUE, saisiesParPersonne } from './rapportMois';
import type { EntreeJournal, Fiche } from './types';

let n = 0;
const fiche = (valeurs: Record<string, unknown>): Fiche => ({
  id: `f${++n}`,
  op_uuid: `o${n}`,
  version_enregistrement: 1,
  cree_le: '',
  modifie_le: '',
  est_exemple: false,
  ...valeurs,
});
const CREANCE = 'Entrée — Créance (On me doit)';
const DETTE = 'Sortie — Dette (Je dois)';
const dossier = (ref: string, nature: string, attendu: number, verse: number, date: string, statut = 'En cours') =>
  fiche({
    numero_dossier: ref,
    type_mouvement: nature,
    nom_tiers: `Tiers ${ref}`,
    montant_attendu: attendu,
    montant_verse: verse,
    date_promise: date,
    statut,
  });

describe('open debts and claims', () => {
  it('keeps what is still due, claims and debts apart, the earliest promise first and the undated last', () => {
    const { onMeDoit, jeDois } = dettesOuvertes([
      dossier('C-TARD', CREANCE, 50000, 20000, '05/12/2026', 'Partiel'),
      dossier('C-TOT', CREANCE, 10000, 0, '25/11/2026'),
      dossier('C-SANS-DATE', CREANCE, 7000, 0, ''),
      dossier('C-SOLDE', CREANCE, 9000, 0, '01/11/2026', 'Soldé'),
      dossier('C-ANNULE', CREANCE, 9000, 0, '01/11/2026', 'Annulée'),
      // Paid in full though the status was not moved on: nothing left to claim.
      dossier('C-PAYE', CREANCE, 9000, 9000, '01/11/2026'),
      dossier('D-1', DETTE, 40000, 15000.4, '15/12/2026'),
    ]);
    expect(onMeDoit.map((d) => [d.reference, d.reste])).toEqual([
      ['C-TOT', 10000],
      ['C-TARD', 30000],
      ['C-SANS-DATE', 7000],
    ]);
    expect(jeDois).toEqual([
      { id: expect.any(String), reference: 'D-1', tiers: 'Tiers D-1', datePromise: '15/12/2026', reste: 25000 },
    ]);
  });
});

const entree = (horodatage: string, sequence: number, utilisateur: string, action: string, cible: string) =>
  ({ id: `${horodatage}${sequence}`, horodatage, sequence, utilisateur, action, cible, details: '' }) as EntreeJournal;

describe('month entries per person', () => {
  const T = 'budget_depenses_perso';
  const op = (date: string, sens: string, montant: number, statut = 'Validée') =>
    fiche({ date_operation: date, type_mouvement: sens, montant_mvt: montant, statut });
  const a = op('02/03/2027', 'Entrée', 250000);
  const b = op('10/03/2027', 'Sortie', 12000.5);
  const c = op('15/03/2027', 'Sortie', 18500);
  const d = op('20/03/2027', 'Sortie', 99999, 'Annulée');
  const e = op('28/02/2027', 'Sortie', 40000);
  const sansAuteur = op('31/03/2027', 'Sortie', 1000);
  const fiches = [a, b, c, d, e, sansAuteur];
  // Out of order on purpose; a later edit by someone else does not make them the author.
  const journal = [
    entree('2027-03-11T08:00:00.000Z', 0, 'kevin', 'MODIFICATION', `${T}:${a.id}`),
    entree('2027-03-10T08:00:00.000Z', 1, 'kevin', 'CREATION', `${T}:${b.id}`),
    entree('2027-03-10T08:00:00.000Z', 0, 'ana', 'CREATION', `${T}:${a.id}`),
    entree('2027-03-15T08:00:00.000Z', 0, 'ana', 'CREATION', `${T}:${c.id}`),
    entree('2027-03-20T08:00:00.000Z', 0, 'ana', 'CREATION', `${T}:${d.id}`),
    entree('2027-02-28T08:00:00.000Z', 0, 'kevin', 'CREATION', `${T}:${e.id}`),
    entree('2027-03-01T08:00:00.000Z', 0, 'kevin', 'CREATION', `epargne_perso:${sansAuteur.id}`),
  ];

  it('groups the active records of the month by their creator, named by account, unknown ones apart', () => {
    const auteurs = auteursDesFiches(journal, T);
    expect(auteurs.get(a.id)).toBe('ana');
    expect(auteurs.has(sansAuteur.id)).toBe(false);
    const saisies = saisiesParPersonne(fiches, '2027-03', auteurs, new Map([['ana', 'Ana Mabiala']]));
    expect(saisies).toEqual([
      { personne: 'Ana Mabiala', nombre: 2, entrees: 250000, sorties: 18500 },
      { personne: 'kevin', nombre: 1, entrees: 0, sorties: 12001 },
      { personne: PERSONNE_INCONNUE, nombre: 1, entrees: 0, sorties: 1000 },
    ]);
  });

  it('adds up to the month figures the home panel shows', () => {
    const saisies = saisiesParPersonne(fiches, '2027-03', auteursDesFiches(journal, T));
    const mois = resumeBudget(fiches, new Date(2027, 2, 31, 10));
    expect(saisies.reduce((s, p) => s + p.entrees, 0)).toBe(mois.entrees);
    // Each person's total is rounded on its own: half a franc may move, never more.
    expect(Math.abs(saisies.reduce((s, p) => s + p.sorties, 0) - mois.sorties)).toBeLessThanOrEqual(1);
  });
});

import { describe, expect, it } from 'vitest';
import {
  baseApercu,
  categorieRecente,
  decalerMois,
  echeancesAVenir,
  messageRappel,
  moisDeDate,
  progressionObjectifs,
  rappelPossible,
  resumeBudget,
  texteDelai,
  textePourcentage,
} from './apercu';
import { verifierDate } from './dates';
import { calculerIndicateurs, fichesAffichees } from './liste';
import { etatListeInitial } from './etatListe';
import { moduleParId } from './modules';
import {
  filtrerPeriode,
  MoisAuFil,
  moisDePeriode,
  moisPresents,
  PERIODE_MOIS_COURANT,
  PERIODE_MOIS_DERNIER,
} from './periode';
import type { DefinitionModule, Fiche, Valeurs } from './types';

let n = 0;
function fiche(valeurs: Valeurs): Fiche {
  n++;
  return {
    id: `f${n}`,
    op_uuid: `op${n}`,
    version_enregistrement: 1,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: `2026-01-01T00:00:${String(n % 60).padStart(2, '0')}.000Z`,
    est_exemple: false,
    ...valeurs,
  };
}

const op = (date: unknown, sens: string, montant: unknown, categorie = 'Alimentation & Marché', autre: Valeurs = {}) =>
  fiche({ date_operation: date, type_mouvement: sens, montant_mvt: montant, categorie, statut: 'Validée', ...autre });

// 31 March: the day a month counted in days (setMonth − 1) lands on 3 March instead of February.
const LE_31_MARS = new Date(2027, 2, 31, 23, 30);

describe('months', () => {
  it.each([
    ['2027-03', -1, '2027-02'],
    ['2027-01', -1, '2026-12'],
    ['2026-12', 1, '2027-01'],
    ['2027-03', -5, '2026-10'],
    ['2027-03', -15, '2025-12'],
  ])('%s moved by %i is %s', (cle, decalage, attendu) => expect(decalerMois(cle, decalage)).toBe(attendu));

  it.each([
    ['14/12/2026', '2026-12'],
    [' 01/02/2027 ', '2027-02'],
    ['', null],
    ['31/02/2027', null],
    ['2026-12-14', null],
    ['14/12/26', null],
    [undefined, null],
    [20261214, null],
  ])('date %j belongs to month %j', (date, mois) => expect(moisDeDate(date)).toBe(mois));

  it('reads a month exactly where the saving check accepts the date', () => {
    const ecarts: string[] = [];
    for (const annee of ['1899', '1900', '2000', '2024', '2027', '2100', '2101'])
      for (let m = 0; m <= 13; m++)
        for (let j = 0; j <= 32; j++) {
          const date = `${String(j).padStart(2, '0')}/${String(m).padStart(2, '0')}/${annee}`;
          const v = verifierDate(date);
          if (moisDeDate(date) !== (v.valide ? v.iso.slice(0, 7) : null)) ecarts.push(date);
        }
    expect(ecarts).toEqual([]);
  });

  it('this month and last month on the 31st and across a new year', () => {
    expect(moisDePeriode(PERIODE_MOIS_COURANT, LE_31_MARS)).toBe('2027-03');
    expect(moisDePeriode(PERIODE_MOIS_DERNIER, LE_31_MARS)).toBe('2027-02');
    expect(moisDePeriode(PERIODE_MOIS_DERNIER, new Date(2027, 0, 1, 0, 5))).toBe('2026-12');
    expect(moisDePeriode('2026-13', LE_31_MARS)).toBeNull();
    expect(moisDePeriode('TOUS', LE_31_MARS)).toBeNull();
  });
});

describe('month budget', () => {
  const fiches = [
    op('31/03/2027', 'Entrée', 100000, 'Revenu / Salaire / Activité'),
    op('01/03/2027', 'Sortie', 30000.4, 'Loyer / Eau / Électricité'),
    op('15/03/2027', 'SORTIE', '12000', 'Alimentation & Marché'),
    op('16/03/2027', 'Sortie', 8000, 'Alimentation & Marché'),
    op('16/03/2027', 'Sortie', 5000, ''),
    op('28/02/2027', 'Sortie', 7000), // last month
    op('01/04/2027', 'Entrée', 999999), // next month
    op('30/09/2026', 'Entrée', 1), // seven months ago: outside the chart
    op('01/10/2026', 'Entrée', 2000), // sixth month back: first bar
    op('', 'Sortie', 500000), // empty date: ignored
    op('31/02/2027', 'Sortie', 500000), // invalid date: ignored
    op('20/03/2027', 'Sortie', 500000, 'Alimentation & Marché', { statut: 'Annulée' }),
    op('20/03/2027', 'Entrée', 'abc'),
  ];
  const r = resumeBudget(fiches, LE_31_MARS);

  it('sums the current month only, active records only', () => {
    expect([r.mois, r.entrees, r.sorties, r.solde]).toEqual(['2027-03', 100000, 55000, 45000]);
  });

  it('draws the last six months oldest first, empty months at zero', () => {
    expect(r.serie).toEqual([
      { mois: '2026-10', entrees: 2000, sorties: 0 },
      { mois: '2026-11', entrees: 0, sorties: 0 },
      { mois: '2026-12', entrees: 0, sorties: 0 },
      { mois: '2027-01', entrees: 0, sorties: 0 },
      { mois: '2027-02', entrees: 0, sorties: 7000 },
      { mois: '2027-03', entrees: 100000, sorties: 55000 },
    ]);
  });

  it("splits the month's outflows by category, largest first", () => {
    expect(r.categories).toEqual([
      { categorie: 'Loyer / Eau / Électricité', montant: 30000 },
      { categorie: 'Alimentation & Marché', montant: 20000 },
      { categorie: 'Sans catégorie', montant: 5000 },
    ]);
  });

  it('rounds as the amount format does, the balance from the exact difference', () => {
    const demi = resumeBudget([op('02/03/2027', 'Entrée', 0.5), op('03/03/2027', 'Sortie', 0.4)], LE_31_MARS);
    // 0.5 → 1 (halves upwards), 0.4 → 0, 0.5 − 0.4 = 0.1 → 0 (not 1 − 0).
    expect([demi.entrees, demi.sorties, demi.solde]).toEqual([1, 0, 0]);
    const negatif = resumeBudget([op('02/03/2027', 'Sortie', 2.5)], LE_31_MARS);
    expect(negatif.solde).toBe(-2); // −2.5 → −2, as the amount format
  });

  it('agrees with the list indicators under the "this month" period', () => {
    const module1 = moduleParId('module1') as DefinitionModule;
    const charges = Object.freeze([...fiches]);
    const duMois = filtrerPeriode(charges, 'date_operation', PERIODE_MOIS_COURANT, LE_31_MARS);
    const ind = calculerIndicateurs(module1, fichesAffichees(duMois, etatListeInitial(module1), module1));
    expect(ind.slice(0, 3).map((i) => Math.round(i.valeur))).toEqual([r.entrees, r.sorties, r.solde]);
    expect(duMois).toHaveLength(7);
    expect(filtrerPeriode(charges, 'date_operation', 'TOUS', LE_31_MARS)).toBe(charges);
    expect(moisPresents(charges, 'date_operation')).toEqual(['2027-04', '2027-03', '2027-02', '2026-10', '2026-09']);
    // Gathered batch by batch while a list is read: the same choices for the complete list.
    const auFil = new MoisAuFil('date_operation');
    for (let i = 0; i < fiches.length; i += 3) auFil.ajouter(fiches.slice(i, i + 3));
    const lue = [...fiches];
    auFil.retenir(lue);
    expect(moisPresents(lue, 'date_operation')).toEqual(moisPresents(charges, 'date_operation'));
  });

  it('reads examples only while no real record exists, and never training records', () => {
    const ex = op('01/03/2027', 'Entrée', 10, '', { est_exemple: true });
    const reelle = op('01/03/2027', 'Entrée', 20);
    const formation = op('01/03/2027', 'Entrée', 40, '', { est_formation: true });
    expect(baseApercu([ex, formation])).toEqual([ex]);
    expect(baseApercu([ex, reelle, formation])).toEqual([reelle]);
  });

  it('quick add takes the category last changed for that direction', () => {
    const a = op('01/03/2027', 'Sortie', 1, 'Transport & Téléphone', { modifie_le: '2027-03-02T00:00:00.000Z' });
    const b = op('01/03/2027', 'Sortie', 1, 'Santé / Scolarité / Divers', { modifie_le: '2027-03-05T00:00:00.000Z' });
    const c = op('01/03/2027', 'Entrée', 1, 'Tontine & Cotisation', { modifie_le: '2027-03-09T00:00:00.000Z' });
    expect(categorieRecente([a, b, c], false)).toBe('Santé / Scolarité / Divers');
    expect(categorieRecente([a, b, c], true)).toBe('Tontine & Cotisation');
    expect(categorieRecente([a, b], true)).toBeNull();
  });
});

describe('due dates', () => {
  const aujourdhui = new Date(2027, 2, 31, 8, 0);
  const credit = (date: unknown, statut = 'À jour', autre: Valeurs = {}) =>
    fiche({
      numero_credit: `CRD-${date}`,
      date_prochaine: date,
      organisme_preteur: 'Banque',
      quantite: 10,
      prix_unitaire: 45000,
      montant_verse: 0,
      statut,
      ...autre,
    });
  const dossier = (date: unknown, nature: string, statut = 'En cours', autre: Valeurs = {}) =>
    fiche({
      numero_dossier: `DOS-${date}`,
      date_promise: date,
      type_mouvement: nature,
      nom_tiers: 'Maman Odile (Cliente marché)',
      telephone: '+242 05 000 00 02',
      montant_attendu: 35000,
      montant_verse: 10000,
      statut,
      ...autre,
    });
  const CREANCE = 'Entrée — Créance (On me doit)';
  const DETTE = 'Sortie — Dette (Je dois)';

  const liste = echeancesAVenir(
    [
      credit('02/04/2027'),
      credit('30/04/2027'), // day 30: still in
      credit('01/05/2027'), // day 31: out
      credit('29/03/2027', 'En retard'),
      credit('05/04/2027', 'Soldé'),
      credit('', 'À jour'),
      credit('31/04/2027', 'À jour'),
      credit('03/04/2027', 'À jour', { quantite: 10, montant_verse: 430000 }), // last instalment: 20 000 left
    ],
    [
      dossier('31/03/2027', CREANCE),
      dossier('15/01/2027', DETTE),
      dossier('02/04/2027', CREANCE, 'Partiel', { montant_attendu: 90000 }),
      dossier('20/03/2027', CREANCE, 'Soldé'),
    ],
    aujourdhui,
  );

  it('keeps what is due within 30 days or overdue and not settled, overdue first, oldest first', () => {
    expect(liste.map((e) => [e.date, e.jours, e.enRetard])).toEqual([
      ['15/01/2027', -75, true],
      ['29/03/2027', -2, true],
      ['31/03/2027', 0, false],
      ['02/04/2027', 2, false], // the larger amount first on the same day
      ['02/04/2027', 2, false],
      ['03/04/2027', 3, false],
      ['30/04/2027', 30, false],
    ]);
    expect(liste[3]).toMatchObject({ moduleId: 'module5', nature: 'creance', montant: 80000 });
    expect(liste[4]).toMatchObject({ moduleId: 'module4', nature: 'credit', montant: 45000 });
  });

  it('shows the instalment for a credit (the remainder when smaller) and what is left for a debt or claim', () => {
    expect(liste.find((e) => e.date === '03/04/2027')?.montant).toBe(20000);
    expect(liste.find((e) => e.date === '15/01/2027')).toMatchObject({ nature: 'dette', montant: 25000 });
  });

  it.each([
    [0, "aujourd'hui"],
    [1, 'demain'],
    [3, 'dans 3 jours'],
    [-1, 'en retard de 1 jour'],
    [-12, 'en retard de 12 jours'],
  ])('%i days reads "%s"', (jours, texte) => expect(texteDelai(jours)).toBe(texte));

  it('offers a WhatsApp reminder for claims with a number only, with the amount still due', () => {
    const possibles = liste.filter(rappelPossible).map((e) => e.date);
    expect(possibles).toEqual(['31/03/2027', '02/04/2027']);
    const sansNumero = echeancesAVenir(
      [],
      [dossier('01/04/2027', CREANCE, 'En cours', { telephone: 'néant' })],
      aujourdhui,
    );
    expect(sansNumero.filter(rappelPossible)).toEqual([]);
    const message = messageRappel(liste[2]!, 'Foyer Mabiala', 'FCFA');
    expect(message).toBe(
      [
        'Bonjour Maman Odile,',
        "J'espère que vous allez bien. Petit rappel amical au sujet de notre arrangement (dossier DOS-31/03/2027) : il reste 25 000 FCFA à régler, convenu pour le 31/03/2027.",
        "Merci d'avance pour votre règlement, et belle journée.",
        'Foyer Mabiala',
      ].join('\n'),
    );
  });
});

describe('goals', () => {
  const but = (libelle: string, quantite: unknown, prix: unknown, verse: unknown, statut = 'En cours') =>
    fiche({ intitule_reserve: libelle, quantite, prix_unitaire: prix, montant_verse: verse, statut });

  it('one bar per open goal, capped at 100 %, with what is left, the closest first', () => {
    const r = progressionObjectifs(
      [
        but('Matelas', 12, 25000, 175000),
        but('Dépassé', 10, 1000, 15000),
        but('Atteint', 10, 1000, 10000, 'Objectif atteint'),
        but('Annulé', 10, 1000, 0, 'Annulée'),
        but('Sans cible', '', 5000, 0),
        but('Presque', 3, 1000, 2999),
      ],
      'intitule_reserve',
    );
    expect(r.map((o) => [o.libelle, textePourcentage(o.pourcentage), o.verse, o.cible, o.reste])).toEqual([
      ['Dépassé', '100\u00a0%', 15000, 10000, 0],
      ['Presque', '99\u00a0%', 2999, 3000, 1],
      ['Matelas', '58\u00a0%', 175000, 300000, 125000],
      ['Sans cible', '0\u00a0%', 0, 0, 0],
    ]);
  });
});

import { describe, expect, it } from 'vitest';
import { moduleParId } from './modules';
import {
  ignoresAvec,
  jourRecurrence,
  moisIgnores,
  moisSuivant,
  propositionsDuMois,
  valeursDepuisRegle,
} from './recurrences';
import type { DefinitionModule, Fiche, Valeurs } from './types';

let n = 0;
function fiche(valeurs: Valeurs): Fiche {
  n++;
  return {
    id: `f${n}`,
    op_uuid: `op${n}`,
    version_enregistrement: 3,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: '2026-01-01T00:00:00.000Z',
    est_exemple: false,
    ...valeurs,
  };
}

const regle = (libelle: string, jour: unknown, autre: Valeurs = {}) =>
  fiche({
    numero_mvt: 'CAI-2026-0001',
    date_operation: '05/01/2027',
    type_mouvement: 'Sortie',
    categorie: 'Loyer / Eau / Électricité',
    libelle_operation: libelle,
    montant_mvt: 60_000,
    mode_paiement: 'Espèces',
    statut: 'Charge fixe',
    observations: 'Bail signé',
    recurrence_jour: jour,
    ...autre,
  });

const credit = (autre: Valeurs = {}) =>
  fiche({
    numero_credit: 'CRE-1',
    date_prochaine: '10/04/2027',
    organisme_preteur: 'Mutuelle',
    quantite: 12,
    prix_unitaire: 45_000,
    montant_verse: 270_000,
    statut: 'À jour',
    ...autre,
  });

const LE_15_AVRIL = new Date(2027, 3, 15, 9, 0);

describe('propositionsDuMois', () => {
  it.each([
    ['the 31st in April (30 days)', new Date(2027, 3, 2), '30/04/2027'],
    ['the 31st in February', new Date(2027, 1, 2), '28/02/2027'],
    ['the 31st in a leap February', new Date(2028, 1, 2), '29/02/2028'],
    ['the 31st in May', new Date(2027, 4, 2), '31/05/2027'],
  ])('asks for %s on the last day the month has', (_cas, maintenant, date) => {
    const [p] = propositionsDuMois([regle('Loyer', 31)], [], maintenant);
    expect(p?.date).toBe(date);
    expect(p?.enRetard).toBe(false);
  });

  it('leaves out a rule entered this month, skipped this month, or whose own entry is this month', () => {
    const entree = regle('Loyer', 5);
    const ignoree = regle('Scolarité', 8, { recurrence_ignores: '2027-03 2027-04' });
    const duMois = regle('Internet', 20, { date_operation: '02/04/2027' });
    const aVenir = regle('Assurance', 20, { date_operation: '02/05/2027' });
    const restante = regle('Tontine', 25, { recurrence_ignores: '2027-03' });
    const faite = fiche({ date_operation: '06/04/2027', recurrence_de: entree.id, montant_mvt: 60_000 });
    // Made from the rule last month: April is still to enter.
    const ancienne = fiche({ date_operation: '06/03/2027', recurrence_de: restante.id });
    const ps = propositionsDuMois([entree, ignoree, duMois, aVenir, restante, faite, ancienne], [], LE_15_AVRIL);
    expect(ps.map((p) => p.libelle)).toEqual(['Tontine']);
  });

  it('puts the overdue first, then by date, rules and credits together', () => {
    const ps = propositionsDuMois(
      [regle('Loyer', 5), regle('Tontine', 25), regle('Salaire', 28, { type_mouvement: 'Entrée' })],
      [credit({ date_prochaine: '10/03/2027' }), credit({ organisme_preteur: 'Banque', date_prochaine: '20/04/2027' })],
      LE_15_AVRIL,
    );
    expect(ps.map((p) => [p.libelle, p.date, p.enRetard, p.jours])).toEqual([
      ['Mutuelle', '10/03/2027', true, -36],
      ['Loyer', '05/04/2027', true, -10],
      ['Banque', '20/04/2027', false, 5],
      ['Tontine', '25/04/2027', false, 10],
      ['Salaire', '28/04/2027', false, 13],
    ]);
    expect(ps.find((p) => p.libelle === 'Salaire')?.entree).toBe(true);
    expect(ps.find((p) => p.libelle === 'Loyer')).toMatchObject({ montant: 60_000, version: 3, nature: 'regle' });
  });

  it('asks a credit for its instalment, the last one smaller, until it is paid or moved past the month', () => {
    const ps = propositionsDuMois(
      [],
      [
        credit({ organisme_preteur: 'Dernière', montant_verse: 520_000 }),
        credit({ organisme_preteur: 'Suivante', date_prochaine: '10/05/2027' }),
        credit({ organisme_preteur: 'Soldée', statut: 'Soldé' }),
        credit({ organisme_preteur: 'Payée', montant_verse: 540_000 }),
        credit({ organisme_preteur: 'Sans mensualité', prix_unitaire: 0 }),
        credit({ organisme_preteur: 'Sans date', date_prochaine: '' }),
        credit({ organisme_preteur: 'Exemple', est_exemple: true }),
      ],
      LE_15_AVRIL,
    );
    expect(ps.map((p) => [p.libelle, p.montant, p.nature])).toEqual([['Dernière', 20_000, 'credit']]);
  });

  it('reads hostile rule properties as no rule or no skip, and an example or a cancelled entry as none', () => {
    const ps = propositionsDuMois(
      [
        regle('Zéro', 0),
        regle('Trente-deux', 32),
        regle('Fraction', 4.5),
        regle('Texte', 'le 5'),
        regle('Objet', { jour: 5 }),
        regle('Texte chiffré', '12'),
        regle('Ignorés faux', 3, { recurrence_ignores: ['2027-04'] }),
        regle('Mois mal écrit', 3, { recurrence_ignores: '2027-4 04-2027' }),
        regle('Annulée', 3, { statut: 'Annulée' }),
        regle('Exemple', 3, { est_exemple: true }),
      ],
      [],
      LE_15_AVRIL,
    );
    expect(ps.map((p) => p.libelle)).toEqual(['Ignorés faux', 'Mois mal écrit', 'Texte chiffré']);
  });
});

describe('rule values', () => {
  it.each([
    [5, 5],
    ['31', 31],
    [31.0, 31],
    [-1, null],
    [null, null],
    ['', null],
  ])('day %j reads as %j', (valeur, jour) => expect(jourRecurrence(valeur)).toBe(jour));

  it('keeps the latest skipped months, well formed and once each, as one flat text', () => {
    const beaucoup = Array.from({ length: 20 }, (_, i) => `2026-${String((i % 12) + 1).padStart(2, '0')}`).join(' ');
    expect(moisIgnores(`${beaucoup} 2027-13 7 2027-1`)).toHaveLength(12);
    expect(moisIgnores(['2027-02'])).toEqual([]);
    expect(ignoresAvec({ recurrence_ignores: '2027-02 x,2027-02' }, '2027-04')).toBe('2027-02 2027-04');
    expect(ignoresAvec({}, '2027-04')).toBe('2027-04');
    const plein = Array.from({ length: 12 }, (_, i) => `2026-${String(i + 1).padStart(2, '0')}`);
    expect(ignoresAvec({ recurrence_ignores: plein.join(' ') }, '2027-01')).toBe(
      [...plein.slice(1), '2027-01'].join(' '),
    );
  });

  it.each([
    ['31/01/2027', '28/02/2027'],
    ['31/01/2028', '29/02/2028'],
    ['15/12/2026', '15/01/2027'],
    ['30/04/2027', '30/05/2027'],
    ['31/02/2027', null],
    ['', null],
  ])('the instalment after %j falls on %j', (date, suivante) => expect(moisSuivant(date)).toBe(suivante));

  it("makes an entry dated today from a rule's values, remembering the rule but not repeating itself", () => {
    const module = moduleParId('module1') as DefinitionModule;
    const r = regle('Loyer', 5, { recurrence_ignores: '2027-03', est_exemple: true });
    const v = valeursDepuisRegle(module, r, LE_15_AVRIL);
    expect(v).toMatchObject({
      date_operation: '15/04/2027',
      type_mouvement: 'Sortie',
      categorie: 'Loyer / Eau / Électricité',
      libelle_operation: 'Loyer',
      montant_mvt: 60_000,
      mode_paiement: 'Espèces',
      statut: 'Charge fixe',
      observations: 'Bail signé',
      recurrence_de: r.id,
    });
    expect(v.numero_mvt).toMatch(/^CAI-2027-\d{4}$/);
    for (const cle of [
      'recurrence_jour',
      'recurrence_ignores',
      'id',
      'op_uuid',
      'est_exemple',
      'version_enregistrement',
    ])
      expect(v).not.toHaveProperty(cle);
  });
});

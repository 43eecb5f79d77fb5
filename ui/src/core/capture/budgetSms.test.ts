import { describe, expect, it } from 'vitest';
import { catalogueModules } from '../catalogue';
import { validerFiche } from '../champs';
import type { DefinitionModule } from '../types';
import { preparerAjoutSms } from './budgetSms';
import { lireMessageSms, type OperationSms } from './smsMobileMoney';

const budget = catalogueModules[0] as DefinitionModule;
const MAINTENANT = new Date(2027, 4, 25, 10, 0, 0, 0);

function lu(texte: string): OperationSms {
  const op = lireMessageSms(texte);
  if (!op) throw new Error(`unread: ${texte}`);
  return op;
}

const ENVOI = lu(
  'MTN MoMo: Transfert de 15 000 F CFA à Mireille Nkounkou réussi le 2027-05-13 08:05. Frais 150 F CFA. Trans ID: MP270513.0805.B21543',
);
const RECU = lu('Wave: Vous avez reçu 2 000F de Cheikh Ndiaye le 19/05/2027. ID: T_1QA2WS3ED4');

const CHAMPS = [
  'date_operation',
  'type_mouvement',
  'categorie',
  'libelle_operation',
  'montant_mvt',
  'mode_paiement',
  'statut',
  'observations',
] as const;

describe('preparerAjoutSms', () => {
  it('makes one entry per operation and a separate outflow for its fees, each with the transaction id in its notes', () => {
    const r = preparerAjoutSms(budget, [ENVOI, RECU], [], MAINTENANT);
    expect([r.ajoutees, r.presentes, r.refusees]).toEqual([2, 0, 0]);
    expect(r.lot.map((f) => CHAMPS.map((c) => f[c]))).toEqual([
      [
        '13/05/2027',
        'Sortie',
        'Santé / Scolarité / Divers',
        'Envoi à Mireille Nkounkou',
        15000,
        'MTN Mobile Money',
        'Validée',
        'SMS MTN Mobile Money du 13/05/2027 à 08:05 — ID transaction : MP270513.0805.B21543 — frais de 150 FCFA en opération séparée',
      ],
      [
        '13/05/2027',
        'Sortie',
        'Transport & Téléphone',
        'Frais MTN Mobile Money — Envoi à Mireille Nkounkou',
        150,
        'MTN Mobile Money',
        'Validée',
        "Frais de l'opération MTN Mobile Money — ID transaction : MP270513.0805.B21543",
      ],
      [
        '19/05/2027',
        'Entrée',
        'Revenu / Salaire / Activité',
        'Reçu de Cheikh Ndiaye',
        2000,
        'Wave',
        'Validée',
        'SMS Wave du 19/05/2027 — ID transaction : T_1QA2WS3ED4',
      ],
    ]);
    // The form's own checks pass, and no two records of a batch share a reference.
    for (const f of r.lot) expect(validerFiche(budget, f)).toEqual({});
    expect(new Set(r.lot.map((f) => f.numero_mvt)).size).toBe(3);
  });

  it('counts as present an id already in stored notes, whatever its case, and an id twice in the same paste', () => {
    const stockees = [
      { observations: 'Payé à Mireille, réf mp270513.0805.b21543 ; à rembourser' },
      { observations: 'T_1QA2WS3ED' },
    ];
    const r = preparerAjoutSms(budget, [ENVOI, RECU, RECU], stockees, MAINTENANT);
    expect([r.ajoutees, r.presentes, r.refusees]).toEqual([1, 2, 0]);
    expect(r.lot.map((f) => f.observations)).toEqual(['SMS Wave du 19/05/2027 — ID transaction : T_1QA2WS3ED4']);
  });

  it('adds nothing for a module without capture fields, nor for a channel the module does not offer', () => {
    const sansCapture = catalogueModules[1] as DefinitionModule;
    expect(preparerAjoutSms(sansCapture, [RECU], [], MAINTENANT)).toEqual({
      lot: [],
      ajoutees: 0,
      presentes: 0,
      refusees: 1,
    });
    const sansWave: DefinitionModule = {
      ...budget,
      champs: budget.champs.map((c) =>
        c.cle === 'mode_paiement' ? { ...c, options: c.options?.filter((o) => o !== 'Wave') } : c,
      ),
    };
    const r = preparerAjoutSms(sansWave, [ENVOI, RECU, RECU], [], MAINTENANT);
    expect([r.ajoutees, r.presentes, r.refusees, r.lot.length]).toEqual([1, 0, 2, 2]);
  });

  it('fills fields and categories the module has', () => {
    const c = budget.captureSms;
    expect(c).toBeDefined();
    if (!c) return;
    const cles = budget.champs.map((ch) => ch.cle);
    for (const cle of [c.date, c.sens, c.montant, c.canal, c.motif, c.categorie, c.notes]) expect(cles).toContain(cle);
    const categories = budget.champs.find((ch) => ch.cle === c.categorie)?.options;
    expect(categories).toEqual(expect.arrayContaining(Object.values(c.categories)));
  });
});

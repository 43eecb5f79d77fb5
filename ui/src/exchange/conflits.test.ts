import { describe, expect, it } from 'vitest';
import type { Fiche } from '../core';
import { lignesComparaison } from './conflits';

const fiche = (v: Record<string, unknown>) => v as unknown as Fiche;

describe('rows of the conflict dialog', () => {
  it('shows every field that differs, a record turned into an example included, not the bookkeeping', () => {
    const local = fiche({
      id: 'r1',
      libelle_operation: 'Marché',
      montant_mvt: 5000,
      op_uuid: 'op-a',
      version_enregistrement: 3,
      cree_le: '2026-12-01T08:00:00.000Z',
      modifie_le: '2026-12-02T08:00:00.000Z',
      est_exemple: false,
      est_formation: false,
    });
    const distant = fiche({
      ...local,
      montant_mvt: 6000,
      op_uuid: 'op-b',
      version_enregistrement: 4,
      modifie_le: '2026-12-03T08:00:00.000Z',
      est_exemple: true,
      note_hors_formulaire: 'ajoutée ailleurs',
    });
    expect(lignesComparaison({ table: 'budget_depenses_perso', id: 'r1', local, distant, source: 'wifi' })).toEqual([
      {
        cle: 'libelle_operation',
        libelle: 'Motif / Description',
        local: 'Marché',
        distant: 'Marché',
        differente: false,
      },
      { cle: 'montant_mvt', libelle: 'Montant', local: '5000', distant: '6000', differente: true },
      { cle: 'est_exemple', libelle: "Fiche d'exemple", local: 'Non', distant: 'Oui', differente: true },
      {
        cle: 'note_hors_formulaire',
        libelle: 'note_hors_formulaire',
        local: '—',
        distant: 'ajoutée ailleurs',
        differente: true,
      },
    ]);
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>, string[]]>([
    ['a missing flag is false', { est_exemple: false }, {}, []],
    ['a training record on one side', {}, { est_formation: true }, ['Fiche de formation']],
    ['creation dates that differ', { cree_le: 'a' }, { cree_le: 'b' }, ['Créée le']],
    ['a creation date on one side only', { cree_le: 'a' }, {}, []],
  ])('%s', (_nom, l, d, attendues) => {
    const item = {
      table: 'budget_depenses_perso',
      id: 'r1',
      local: fiche({ id: 'r1', ...l }),
      distant: fiche({ id: 'r1', ...d }),
      source: 'paquet' as const,
    };
    expect(lignesComparaison(item).map((x) => x.libelle)).toEqual(attendues);
  });
});

import { describe, expect, it } from 'vitest';
import { droitsDuRole, libelleRole } from './roles';

describe('droitsDuRole / libelleRole', () => {
  it.each([
    ['proprietaire', 'Propriétaire', [true, true, true, true, true]],
    ['gestionnaire', 'Gestionnaire', [true, true, false, false, true]],
    ['operateur', 'Opérateur', [true, false, false, false, false]],
    ['lecteur', 'Lecteur', [false, false, false, false, false]],
    ['Proprietaire', 'Lecteur', [false, false, false, false, false]],
    ['toString', 'Lecteur', [false, false, false, false, false]],
    [undefined, 'Lecteur', [false, false, false, false, false]],
  ])('role %s', (role, libelle, attendus) => {
    const d = droitsDuRole(role);
    expect([d.peutEcrire, d.peutSupprimer, d.peutGererEquipe, d.peutGererParametres, d.peutVoirAudit]).toEqual(
      attendus,
    );
    expect(libelleRole(role)).toBe(libelle);
  });

  it('hands out a copy the caller cannot use to widen the table', () => {
    droitsDuRole('lecteur').peutEcrire = true;
    expect(droitsDuRole('lecteur').peutEcrire).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import type { Compte } from '../../access/comptes';
import { type Invitation, ecrireInvitations, nouvelleInvitation } from '../../access/equipe/invitations';
import { TABLE_META, enregistrerFiche } from '../../core';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { construireInstantane } from './instantane';

describe('construireInstantane', () => {
  it('hands the server real records only, and each invitation with its expiry in milliseconds', async () => {
    const m = await magasinEssai();
    await enregistrerFiche(m, 'budget_depenses_perso', { id: 'reelle', libelle_operation: 'Marché' }, 'maman');
    await enregistrerFiche(m, 'budget_depenses_perso', { id: 'essai', libelle_operation: 'Exercice' }, 'maman', true);
    const awa = { id: 'c-awa', identifiant: 'awa', nom_complet: 'Awa Diallo' } as Compte;
    const invitation = nouvelleInvitation(awa, 'http://192.168.1.20:47821', Date.UTC(2026, 11, 14, 10, 0));
    // An invitation stored before the milliseconds were kept beside the ISO text.
    const { expire_le_ms: _omis, ...ancienne } = invitation;
    await m.transaction([TABLE_META], (p) => ecrireInvitations(p, [ancienne as Invitation]));

    const instantane = JSON.parse(await construireInstantane(m));
    expect(instantane.tables.budget_depenses_perso.map((f: { id: string }) => f.id)).toEqual(['reelle']);
    expect(instantane.invitations).toHaveLength(1);
    expect(instantane.invitations[0].expire_le_ms).toBe(Date.parse(invitation.expire_le));
    expect(instantane.invitations[0].expire_le_ms).toBe(Date.UTC(2026, 11, 14, 10, 15));
  });
});

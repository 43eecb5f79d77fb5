import { describe, expect, it } from 'vitest';
import type { Compte } from '../comptes';
import { magasinEssai } from '../../core/magasin/magasinEssai';
import { chargerInvitations, invitationsChargees, remplacerInvitations } from './depotInvitations';
import { ecrireInvitations, lireInvitations, nouvelleInvitation } from './invitations';

const compte = { id: 'c1', identifiant: 'grace', nom_complet: 'Grâce', telephone_whatsapp: '' } as Compte;

describe('depotInvitations', () => {
  it('loads the stored list at start and takes a list from the server, dropping foreign entries', async () => {
    const m = await magasinEssai();
    const a = nouvelleInvitation(compte, 'http://h');
    await m.transaction(['meta'], (p) => ecrireInvitations(p, [a]));
    expect(await chargerInvitations(m)).toEqual([a]);
    expect(invitationsChargees()).toEqual([a]);

    const b = { ...nouvelleInvitation(compte, 'http://h'), statut: 'reservee' };
    await remplacerInvitations(m, [b, { code: 12 }, 'x', null, a]);
    expect(invitationsChargees()).toEqual([b, a]);
    expect(await lireInvitations(m)).toEqual([b, a]);

    const longue = Array.from({ length: 35 }, (_, n) => ({ ...a, code: String(n).padStart(6, '0') }));
    await remplacerInvitations(m, longue);
    expect((await lireInvitations(m)).map((i) => i.code)).toEqual(longue.slice(0, 30).map((i) => i.code));

    await remplacerInvitations(m, 'pas une liste');
    expect(await lireInvitations(m)).toEqual([]);
  });
});

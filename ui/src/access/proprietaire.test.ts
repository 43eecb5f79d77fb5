import { describe, expect, it } from 'vitest';
import { TABLE_COMPTES, TABLE_JOURNAL, TABLE_PARAMETRES, type Magasin, verifierJournal } from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import { construireStructure, formulaireParDefaut } from './initialisation';
import { creerProprietaire, pinCorrect } from './proprietaire';

const structure = { ...construireStructure(formulaireParDefaut()), signataireNom: 'Ana Mabiala' };

describe('creerProprietaire', () => {
  it('stores the account, the settings and a verifiable INITIALISATION entry', async () => {
    const m = await magasinEssai();
    const compte = await creerProprietaire(m, 'Ana', '000000', structure);
    expect(compte).toMatchObject({
      identifiant: 'Ana',
      nom_affiche: 'Ana',
      nom_complet: 'Ana Mabiala',
      role: 'proprietaire',
      actif: true,
    });
    expect(Object.keys(compte)).not.toContain('premier_acces');
    expect(await m.lireTout(TABLE_COMPTES)).toEqual([compte]);
    expect(await m.lire(TABLE_PARAMETRES, 'structure')).toEqual({ cle: 'structure', valeur: structure });
    const [entree] = await m.lireTout<Record<string, string>>(TABLE_JOURNAL);
    expect(entree).toMatchObject({
      utilisateur: 'Ana',
      action: 'INITIALISATION',
      cible: 'appareil_maitre',
      details: 'Mon Entreprise',
    });
    expect(await verifierJournal(m)).toEqual({ intact: true, total: 1 });
  });

  it('accepts the PIN it was created with and nothing else; equal PINs hash apart', async () => {
    const m = await magasinEssai();
    const a = await creerProprietaire(m, 'a', '123456', structure);
    const b = await creerProprietaire(await magasinEssai(), 'b', '123456', structure);
    expect(await pinCorrect(a, '123456')).toBe(true);
    expect(await pinCorrect(a, '123457')).toBe(false);
    expect(a.pin_hash_hex).not.toBe(b.pin_hash_hex);
  });

  it('keeps nothing when one of its writes fails', async () => {
    const m = await magasinEssai();
    // The journal insert fails inside the transaction, as a full or broken store would.
    const panne: Magasin = {
      ...m,
      lireTout: m.lireTout.bind(m),
      transaction: (tables, travail) =>
        m.transaction(tables, (p) =>
          travail({
            ...p,
            lire: p.lire.bind(p),
            mettre: p.mettre.bind(p),
            dernierSelonIndex: p.dernierSelonIndex.bind(p),
            ajouter: async () => {
              throw new Error('écriture refusée');
            },
          }),
        ),
    };
    await expect(creerProprietaire(panne, 'Ana', '000000', structure)).rejects.toThrow('écriture refusée');
    expect(await m.lireTout(TABLE_COMPTES)).toEqual([]);
    expect(await m.lireTout(TABLE_PARAMETRES)).toEqual([]);
    expect(await m.lireTout(TABLE_JOURNAL)).toEqual([]);
  });
});

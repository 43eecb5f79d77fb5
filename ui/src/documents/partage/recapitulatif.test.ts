import { afterEach, describe, expect, it, vi } from 'vitest';
import { catalogueModules, type DefinitionModule } from '../../core';
import { partagerRecapitulatif, texteRecapitulatif } from './recapitulatif';

const module = (id: string) => catalogueModules.find((m) => m.id === id) as DefinitionModule;

afterEach(() => vi.unstubAllGlobals());

describe('récapitulatif WhatsApp d’une fiche', () => {
  it('titre en gras, champs remplis dans l’ordre, montants et calculés formatés avec la devise', () => {
    const texte = texteRecapitulatif(
      module('module2'),
      {
        code_cagnotte: 'EPA-2026-0001',
        intitule_reserve: '   ',
        quantite: 12,
        prix_unitaire: 25000,
        montant_total: 300000,
        montant_verse: 0,
        statut: 'En cours',
        id: 'caché',
      },
      { nomOrganisme: 'Famille Mavoungou', devise: 'CDF' },
    );
    expect(texte).toBe(
      [
        '*Famille Mavoungou — Réserve épargne*',
        '- N° réserve : EPA-2026-0001',
        '- Nb mois cible : 12',
        '- Effort / mois : 25 000 CDF',
        '- Objectif cible : 300 000 CDF',
        '- Déjà épargné : 0 CDF',
        '- Statut : En cours',
      ].join('\n'),
    );
  });

  it('ouvre WhatsApp vers le numéro de l’éditeur et annonce le récapitulatif', async () => {
    const ouvertures: unknown[][] = [];
    vi.stubGlobal('window', { open: (...a: unknown[]) => ouvertures.push(a) });
    const r = await partagerRecapitulatif(
      module('module1'),
      { montant_mvt: 25000 },
      {
        nomOrganisme: 'Mon Entreprise',
        devise: 'FCFA',
      },
    );
    expect(r.message).toBe('WhatsApp ouvert avec le récapitulatif de la fiche.');
    expect(decodeURIComponent(r.url.split('?text=')[1] ?? '')).toBe(
      '*Mon Entreprise — Opération budget*\n- Montant : 25 000 FCFA',
    );
    expect(ouvertures).toEqual([[r.url, '_blank', 'noopener,noreferrer']]);
  });
});

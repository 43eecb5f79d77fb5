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

  it.each([
    ['module1', { montant_mvt: 25000 }, 'https://wa.me/?text='],
    ['module5', { telephone: '+242 ', montant_attendu: 1 }, 'https://wa.me/?text='],
    ['module5', { telephone: '06 000 00 01', montant_attendu: 1 }, 'https://wa.me/242060000001?text='],
    // A stray value under that key in a module without the field names nobody.
    ['module1', { telephone: '06 000 00 01' }, 'https://wa.me/?text='],
  ])('%s %j : destinataire du lien %s', async (id, fiche, debut) => {
    const ouvertures: unknown[][] = [];
    vi.stubGlobal('window', { open: (...a: unknown[]) => ouvertures.push(a) });
    const r = await partagerRecapitulatif(module(id), fiche, {
      nomOrganisme: 'Mon Entreprise',
      devise: 'FCFA',
      paysCode: 'CG',
    });
    expect(r.message).toBe('WhatsApp ouvert avec le récapitulatif de la fiche.');
    expect(r.url.startsWith(debut)).toBe(true);
    expect(decodeURIComponent(r.url.slice(debut.length))).toContain('*Mon Entreprise — ');
    expect(ouvertures).toEqual([[r.url, '_blank', 'noopener,noreferrer']]);
  });
});

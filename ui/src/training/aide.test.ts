import { describe, expect, it } from 'vitest';
import { catalogueModules } from '../core';
import { champsAMentionner, sujetModule, texteBrut } from './aide';

describe('help topics from the catalogue', () => {
  it('module 1 names its managed object and its document', () => {
    const sujet = sujetModule(catalogueModules[0]!);
    expect(texteBrut(sujet.objet)).toBe(
      'Objet géré : Opération budget · Document associé : Relevé officiel du budget personnel et dépenses du foyer A4.',
    );
    expect(sujet.objet.filter((s) => s.gras).map((s) => s.texte)).toEqual([
      'Opération budget',
      'Relevé officiel du budget personnel et dépenses du foyer A4',
    ]);
    expect(sujet.bouton).toBe(`Ouvrir ${catalogueModules[0]!.nom}`);
  });

  it('step 2 lists the required fields, or the first four when none is required', () => {
    const m = catalogueModules[1]!;
    const obligatoires = m.champs.filter((c) => c.obligatoire).map((c) => c.libelle);
    expect(obligatoires.length).toBeGreaterThan(0);
    expect(texteBrut(sujetModule(m).etapes[1]!)).toBe(
      `Renseignez les champs obligatoires : ${obligatoires.join(', ')}.`,
    );
    const libre = { ...m, champs: m.champs.map((c) => ({ ...c, obligatoire: false })), documents: [] };
    expect(champsAMentionner(libre)).toEqual(m.champs.slice(0, 4).map((c) => c.libelle));
    expect(texteBrut(sujetModule(libre).objet)).toBe(
      `Objet géré : ${m.objetCentral} · Document associé : Document A4.`,
    );
  });
});

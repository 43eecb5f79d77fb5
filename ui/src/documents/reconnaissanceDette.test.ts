// The debt acknowledgement as a real PDF, read back with poppler's tools and rendered to PNG.
import { describe, expect, it, vi } from 'vitest';
import { structureParDefaut, type Structure } from '../access/structure';
import type { Valeurs } from '../core';
import { rendreDefinitionOctets } from './pdf';
import { dossierEssai, lirePdf, premierePagePng } from './pdfEssai';
import {
  decrireReconnaissance,
  definitionReconnaissance,
  nomFichierReconnaissance,
  type VersementPapier,
} from './reconnaissanceDette';

vi.setConfig({ testTimeout: 120_000 });

const dossier = dossierEssai('korvel-reconnaissance-');
const QUAND = new Date(2026, 10, 20, 10, 0, 0);

const creance: Valeurs = {
  id: 'f5-0001',
  numero_dossier: 'CRE-PCL-001',
  date_promise: '05/12/2026',
  type_mouvement: 'Entrée — Créance (On me doit)',
  nom_tiers: 'Roger Mabiala',
  telephone: '+242 06 000 00 01',
  montant_attendu: 50000,
  montant_verse: 20000,
  statut: 'Partiel',
};

async function produire(nom: string, fiche: Valeurs, s: Structure, versements: readonly VersementPapier[] | null) {
  const r = decrireReconnaissance(fiche, s, 'Ana Mabiala', versements, QUAND);
  return { r, ...lirePdf(dossier, nom, await rendreDefinitionOctets(s, (x) => definitionReconnaissance(r, x))) };
}

describe('debt acknowledgement PDF', () => {
  it('a claim: the signatory lends, the person owes; amount in words, payments listed, three signatures', async () => {
    const structure = { ...structureParDefaut(), signataireTitre: 'M.', signataireNom: 'Jean Okemba' };
    const { info, texte, plat, fichier, r } = await produire('reconnaissance-creance', creance, structure, [
      { date: '10/11/2026', montant: 12000 },
      { date: '15/11/2026', montant: 8000 },
    ]);
    expect(info).toMatch(/Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    expect(info).toMatch(/Pages:\s+1\n/);
    expect(plat).toContain('RECONNAISSANCE DE DETTE');
    expect(plat).toContain('Mon Entreprise');
    expect(plat).toContain('Réf. : CRE-PCL-001');
    expect(texte).toMatch(/Le créancier\s+M\. Jean Okemba/);
    expect(texte).toMatch(/Le débiteur\s+Roger Mabiala — \+242 06 000 00 01/);
    expect(plat).toContain(
      'Je soussigné(e) Roger Mabiala reconnais devoir à M. Jean Okemba la somme de cinquante mille francs CFA (50 000 FCFA)',
    );
    expect(texte).toMatch(/Montant en lettres\s+cinquante mille francs CFA/);
    expect(texte).toMatch(/Date promise\s+05\/12\/2026/);
    expect(texte).toMatch(/10\/11\/2026\s+12 000 FCFA/);
    expect(texte).toMatch(/15\/11\/2026\s+8 000 FCFA/);
    expect(texte).toMatch(/Déjà réglé\s+20 000 FCFA/);
    expect(texte).toMatch(/Reste dû\s+30 000 FCFA/);
    expect(plat).toContain('Fait à Brazzaville, le 20/11/2026');
    expect(texte).toMatch(/Le créancier\s+Le débiteur\s+Le témoin/);
    expect(plat).toContain('Page 1 sur 1');
    expect(nomFichierReconnaissance(r)).toBe('reconnaissance-dette-CRE-PCL-001.pdf');
    premierePagePng(dossier, fichier, 'reconnaissance-creance', 60);
  });

  it('a debt: the person lends, the owner owes; without a payment history the paid total stands', async () => {
    const structure = { ...structureParDefaut(), villeSignature: 'Pointe-Noire' };
    const dette = { ...creance, type_mouvement: 'Sortie — Dette (Je dois)', nom_tiers: 'Boutique Ouenze' };
    const { plat, texte } = await produire('reconnaissance-dette', dette, structure, null);
    expect(texte).toMatch(/Le créancier\s+Boutique Ouenze\n/);
    expect(texte).toMatch(/Le débiteur\s+Ana Mabiala\n/);
    expect(plat).toContain('Je soussigné(e) Ana Mabiala reconnais devoir à Boutique Ouenze');
    expect(plat).toContain('Versements effectués Déjà réglé : 20 000 FCFA');
    expect(plat).toContain('Fait à Pointe-Noire, le 20/11/2026');
  });

  it('payments kept after part was paid: the part paid before shows on its own line, the total unchanged', async () => {
    const { texte } = await produire('reconnaissance-anterieur', creance, structureParDefaut(), [
      { date: '15/11/2026', montant: 5000 },
    ]);
    expect(texte).toMatch(/15\/11\/2026\s+5 000 FCFA/);
    expect(texte).toMatch(/Versements antérieurs\s+15 000 FCFA/);
    expect(texte).toMatch(/Déjà réglé\s+20 000 FCFA\n(?![\s\S]*Aucun versement)/);
  });

  it.each([
    [21, 'vingt et un francs CFA (21 FCFA)'],
    [80, 'quatre-vingts francs CFA (80 FCFA)'],
    [201, 'deux cent un francs CFA (201 FCFA)'],
    [2_000_000, 'deux millions de francs CFA (2 000 000 FCFA)'],
    // Beyond words: the figures alone, once.
    [1e15, 'la somme de 1 000 000 000 000 000 FCFA, que'],
  ])('%d written out as %s', async (montant, attendu) => {
    const fiche = { ...creance, montant_attendu: montant, montant_verse: 0 };
    const { plat } = await produire(`reconnaissance-${montant}`, fiche, structureParDefaut(), []);
    expect(plat).toContain(attendu);
    expect(plat).toContain('Aucun versement à ce jour.');
  });
});

// The month report as a real PDF on a known data set, read back with poppler's tools, rendered to PNG.
import { describe, expect, it, vi } from 'vitest';
import { structureParDefaut } from '../access/structure';
import {
  dettesOuvertes,
  echeancesAVenir,
  progressionObjectifs,
  resumeBudget,
  saisiesParPersonne,
  type Fiche,
} from '../core';
import {
  LIGNES_MAX,
  definitionRapportMois,
  nomFichierRapportMois,
  rendreRapportMois,
  type DonneesRapportMois,
} from './rapportMois';
import { dossierEssai, lirePdf, premierePagePng } from './pdfEssai';

vi.setConfig({ testTimeout: 120_000 });

const dossier = dossierEssai('korvel-rapport-');
const MAINTENANT = new Date(2027, 2, 31, 10, 0, 0);

let n = 0;
const fiche = (v: Record<string, unknown>): Fiche => ({
  id: `r${++n}`,
  op_uuid: `o${n}`,
  version_enregistrement: 1,
  cree_le: '',
  modifie_le: '',
  est_exemple: false,
  ...v,
});
const op = (date: string, sens: string, montant: number, categorie: string) =>
  fiche({ date_operation: date, type_mouvement: sens, montant_mvt: montant, categorie, statut: 'Validée' });
const CREANCE = 'Entrée — Créance (On me doit)';
const DETTE = 'Sortie — Dette (Je dois)';
const m5 = (ref: string, nature: string, tiers: string, attendu: number, verse: number, date: string) =>
  fiche({
    numero_dossier: ref,
    type_mouvement: nature,
    nom_tiers: tiers,
    montant_attendu: attendu,
    montant_verse: verse,
    date_promise: date,
    statut: 'En cours',
  });

/** The same functions the home panels call, over the same records. */
function donnees(budget: Fiche[], dettes: Fiche[], epargne: Fiche[], auteurs: Map<string, string>): DonneesRapportMois {
  const resume = resumeBudget(budget, MAINTENANT);
  return {
    budget: resume,
    budgets: { 'alimentation-marche': 25000, 'loyer-eau-electricite': 80000 },
    epargne: progressionObjectifs(epargne, 'intitule_reserve'),
    projets: [],
    echeances: echeancesAVenir([], dettes, MAINTENANT),
    ...dettesOuvertes(dettes),
    saisies: saisiesParPersonne(budget, resume.mois, auteurs, new Map([['ana', 'Ana Mabiala']])),
    devise: 'FCFA',
    maintenant: MAINTENANT,
  };
}

async function produire(nom: string, d: DonneesRapportMois) {
  const lu = lirePdf(dossier, nom, await rendreRapportMois(d, structureParDefaut()));
  premierePagePng(dossier, lu.fichier, nom, 70);
  return lu;
}

describe('month report PDF', () => {
  it('one A4 page: title, the panel figures, chart months, categories against budgets, owed both ways, persons', async () => {
    const marche1 = op('10/03/2027', 'Sortie', 12000, 'Alimentation & Marché');
    const marche2 = op('15/03/2027', 'Sortie', 18500.5, 'Alimentation & Marché');
    const salaire = op('31/03/2027', 'Entrée', 250000, 'Revenu / Salaire / Activité');
    const budget = [
      salaire,
      marche1,
      marche2,
      op('02/03/2027', 'Sortie', 60000, 'Loyer / Eau / Électricité'),
      op('28/02/2027', 'Sortie', 40000, 'Alimentation & Marché'),
      op('15/10/2026', 'Sortie', 5000, 'Transport & Téléphone'),
    ];
    const dettes = [
      m5('CRE-1', CREANCE, 'Roger Mabiala', 50000, 20000, '05/04/2027'),
      m5('CRE-2', CREANCE, 'Maman Odile', 35000, 10000, '25/03/2027'),
      m5('DET-1', DETTE, 'Boutique Ouenze', 40000, 15000, '15/04/2027'),
    ];
    const epargne = [
      fiche({ intitule_reserve: 'Rentrée scolaire', quantite: 1, prix_unitaire: 200000, montant_verse: 50000 }),
    ];
    const auteurs = new Map([
      [salaire.id, 'ana'],
      [marche1.id, 'kevin'],
      [marche2.id, 'ana'],
    ]);
    const d = donnees(budget, dettes, epargne, auteurs);
    // What the home's month panel shows for this data set.
    expect([d.budget.entrees, d.budget.sorties, d.budget.solde]).toEqual([250000, 90501, 159500]);
    expect(nomFichierRapportMois(d.budget.mois)).toBe('rapport-mois-2027-03.pdf');

    const { info, texte, plat } = await produire('rapport-mois', d);
    expect(info).toMatch(/Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    expect(info).toMatch(/Pages:\s+1\n/);
    expect(info).toContain('Title:           RAPPORT DU MOIS — MARS 2027');
    expect(plat).toContain('Mon Entreprise');
    expect(plat).toContain('RAPPORT DU MOIS — MARS 2027');
    expect(texte).toMatch(/Entrées\s+Sorties\s+Solde\n\s*250 000 FCFA\s+90 501 FCFA\s+159 500 FCFA/);
    expect(texte).toMatch(/oct\.\s+nov\.\s+déc\.\s+janv\.\s+févr\.\s+mars/);
    // Over its budget, under its budget, no budget set.
    expect(texte).toMatch(/Alimentation & Marché\s+30 501 FCFA\s+25 000 FCFA/);
    expect(texte).toMatch(/Loyer \/ Eau \/ Électricité\s+60 000 FCFA\s+80 000 FCFA/);
    expect(texte).toMatch(/Rentrée scolaire\s+25\s%\s+150 000 FCFA/);
    expect(texte).toMatch(
      /On me doit[\s\S]*Maman Odile\s+25\/03\/2027\s+25 000 FCFA[\s\S]*Roger Mabiala\s+05\/04\/2027\s+30 000 FCFA[\s\S]*Total\s+55 000 FCFA/,
    );
    expect(texte).toMatch(/Je dois[\s\S]*Boutique Ouenze\s+15\/04\/2027\s+25 000 FCFA[\s\S]*Total\s+25 000 FCFA/);
    expect(texte).toMatch(
      /Prochaines échéances[\s\S]*Maman Odile\s+25\/03\/2027 \(en retard de 6 jours\)\s+25 000 FCFA/,
    );
    expect(texte).toMatch(/Ana Mabiala\s+2\s+250 000 FCFA\s+18 501 FCFA/);
    expect(texte).toMatch(/kevin\s+1\s+0 FCFA\s+12 000 FCFA/);
    expect(texte).toMatch(/Non renseigné\s+1\s+0 FCFA\s+60 000 FCFA/);
    expect(plat).toContain('Page 1 sur 1');
  });

  it('long lists are cut with a count of the rest, and the report stays one page', async () => {
    // Names far longer than a line of their column, as a file or a peer may bring them.
    const long = 'Nom très long '.repeat(20);
    const budget = Array.from({ length: 40 }, (_, i) => op('05/03/2027', 'Sortie', 1000 + i, `${long}${i}`));
    const dettes = Array.from({ length: 30 }, (_, i) =>
      m5(`C-${i}`, i % 2 ? DETTE : CREANCE, `${i < 4 ? long : ''}Tiers ${i}`, 10000, 0, '10/04/2027'),
    );
    const epargne = Array.from({ length: 20 }, (_, i) =>
      fiche({ intitule_reserve: `${long}${i}`, quantite: 1, prix_unitaire: 1000, montant_verse: i }),
    );
    const auteurs = new Map(budget.map((f, i) => [f.id, `${long}${i % 15}`]));
    const d = donnees(budget, dettes, epargne, auteurs);
    const { info, plat } = await produire('rapport-mois-long', d);
    expect(info).toMatch(/Pages:\s+1\n/);
    expect(plat).toContain(`… et ${40 - LIGNES_MAX.categories} autres`);
    expect(plat).toContain(`… et ${20 - LIGNES_MAX.objectifs} autres`);
    expect(plat).toContain(`… et ${15 - LIGNES_MAX.tiers} autres`);
    expect(plat).toContain(`… et ${30 - LIGNES_MAX.echeances} autres`);
    expect(plat).toContain(`… et ${15 - LIGNES_MAX.saisies} autres`);
    expect(plat).toContain('Total 150 000 FCFA');
  });

  it('an empty month says so in each part', async () => {
    const d = donnees([], [], [], new Map());
    const contenu = JSON.stringify(definitionRapportMois(d, structureParDefaut()).content);
    for (const texte of [
      'Aucune sortie ce mois-ci.',
      'Aucun objectif en cours.',
      'Rien en cours.',
      'Aucune échéance dans les 30 jours.',
      'Aucune opération saisie ce mois-ci.',
    ])
      expect(contenu).toContain(texte);
  });
});

import { describe, expect, it } from 'vitest';
import { catalogueModules, type DefinitionModule } from '../core';
import { magasinEssai } from '../core/magasin/magasinEssai';
import { MESSAGE_QUIZ_INCOMPLET, noterQuiz, questionsQuiz, referenceCertificat, referenceDiplome } from './quiz';
import { enregistrerEvaluation, lireResultats, modulesReussis } from './resultats';

const module3 = catalogueModules[2]!;

/** Answers with the first `bonnes` questions right and the others wrong. */
function reponses(module: DefinitionModule, bonnes: number): Record<string, number> {
  return Object.fromEntries(questionsQuiz(module).map((q, i) => [q.id, i < bonnes ? q.bonne : (q.bonne + 1) % 3]));
}

const LE_2_MARS = new Date(2026, 2, 2, 10, 0, 0, 4821);

describe('questions built from the module definition', () => {
  it('puts the right answer where the course expects it, from the catalogue', () => {
    const m = catalogueModules[0]!;
    const q = questionsQuiz(m);
    expect(q.map((x) => x.options[x.bonne])).toEqual([
      'Opération budget',
      m.champs.find((c) => c.obligatoire)!.libelle,
      'Relevé officiel du budget personnel et dépenses du foyer A4',
      "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
      "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
    ]);
    expect(q[0]!.intitule).toBe(`Quel objet métier principal gère le module « ${m.nom} » ?`);
  });

  it('falls back to the first field, then "Référence", and to a named document', () => {
    const sansObligatoire = {
      ...module3,
      champs: module3.champs.map((c) => ({ ...c, obligatoire: false })),
      documents: [],
    };
    const q = questionsQuiz(sansObligatoire);
    expect(q[1]!.options[1]).toBe(module3.champs[0]!.libelle);
    expect(q[2]!.options[1]).toBe(`Document ${module3.nom} A4`);
    expect(questionsQuiz({ ...module3, champs: [] })[1]!.options[1]).toBe('Référence');
  });
});

describe('marking', () => {
  it.each([
    [0, 0, 'en_cours'],
    [3, 12, 'en_cours'],
    [4, 16, 'reussi'],
    [5, 20, 'reussi'],
  ])('%i right answers give %i/20 and %s', (bonnes, note, etat) => {
    const issue = noterQuiz(module3, 'Ana', reponses(module3, bonnes), undefined, LE_2_MARS);
    if (!issue.complet) throw new Error('refusé');
    expect(issue.ligne).toMatchObject({ id: 'Ana::module3', apprenant_id: 'Ana', module_id: 'module3', note, etat });
    expect(issue.ligne.reference).toBe('CERT-PCL-MODULE3-4821');
    if (etat === 'reussi') {
      expect(issue.ligne.date_reussite).toBe('02/03/2026');
      expect(issue.ligne.date_delivrance).toBe('02/03/2026');
      expect(issue.message).toBe(
        `Évaluation réussie pour « ${module3.nom} » : ${note}/20 (${bonnes}/5 bonnes réponses). Certificat officiel débloqué !`,
      );
    } else {
      expect(issue.ligne).not.toHaveProperty('date_reussite');
      expect(issue.message).toBe(
        `Note obtenue : ${note}/20 (${bonnes}/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.`,
      );
    }
  });

  it('refuses a quiz with an unanswered question', () => {
    const r = reponses(module3, 5);
    delete r.q4;
    expect(noterQuiz(module3, 'Ana', r, undefined, LE_2_MARS)).toEqual({
      complet: false,
      message: MESSAGE_QUIZ_INCOMPLET,
    });
  });

  it('a failed attempt first, then a pass: the first reference stays and the pass dates arrive', () => {
    const echec = noterQuiz(module3, 'Ana', reponses(module3, 2), undefined, LE_2_MARS);
    if (!echec.complet) throw new Error('refusé');
    const plusTard = new Date(2026, 3, 9, 8, 0, 0, 17);
    const reussite = noterQuiz(module3, 'Ana', reponses(module3, 4), echec.ligne, plusTard);
    if (!reussite.complet) throw new Error('refusé');
    expect(reussite.ligne).toMatchObject({ note: 16, etat: 'reussi', reference: 'CERT-PCL-MODULE3-4821' });
    expect(reussite.ligne.date_reussite).toBe('09/04/2026');
  });
});

describe('results in the store', () => {
  it('a later 8/20 keeps 20/20, the first reference and dates, and says 8/20', async () => {
    const m = await magasinEssai();
    await enregistrerEvaluation(m, module3, 'Ana', reponses(module3, 5), LE_2_MARS);
    const issue = await enregistrerEvaluation(
      m,
      module3,
      'Ana',
      reponses(module3, 2),
      new Date(2026, 5, 1, 9, 0, 0, 999),
    );
    expect(issue.message).toBe(
      'Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.',
    );
    const ligne = (await lireResultats(m, 'Ana')).get('module3');
    expect(ligne).toEqual({
      id: 'Ana::module3',
      apprenant_id: 'Ana',
      module_id: 'module3',
      etat: 'reussi',
      note: 20,
      reference: 'CERT-PCL-MODULE3-4821',
      date_reussite: '02/03/2026',
      date_delivrance: '02/03/2026',
    });
  });

  it('learners are told apart by full name only: the same name shares, another name does not', async () => {
    const m = await magasinEssai();
    await enregistrerEvaluation(m, module3, 'Awa Mbemba', reponses(module3, 4), LE_2_MARS);
    await enregistrerEvaluation(m, catalogueModules[0]!, 'Awa Mbemba', reponses(catalogueModules[0]!, 1), LE_2_MARS);
    // A second account whose nom_complet is the same sees both rows; another learner sees none.
    const memeNom = await lireResultats(m, 'Awa Mbemba');
    expect([...memeNom.keys()].sort()).toEqual(['module1', 'module3']);
    expect(modulesReussis(memeNom)).toBe(1);
    expect((await lireResultats(m, 'Jean Mbemba')).size).toBe(0);
  });
});

describe('references', () => {
  it('a certificate without a stored row has no digits; diploma references follow the clock', () => {
    expect(referenceCertificat('module5')).toBe('CERT-PCL-MODULE5');
    const a = referenceDiplome(new Date(1_700_000_001_234));
    const b = referenceDiplome(new Date(1_700_000_001_235));
    expect([a, b]).toEqual(['DIPL-PCL-1234', 'DIPL-PCL-1235']);
  });
});

import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../core';
import {
  type EtatFormulaire,
  type EtatModule,
  type EvenementModule,
  dialogueOuvert,
  etatModuleInitial,
  retourModule,
  transitionModule,
} from './etatModule';

const fiche = (id: string) => ({ id }) as unknown as Fiche;
const formulaire = (p: Partial<EtatFormulaire> = {}): EtatFormulaire => ({
  valeurs: {},
  editionId: null,
  versionBase: 1,
  erreurs: {},
  modifie: false,
  dialogueQuitter: false,
  ...p,
});
const suite = (...evs: EvenementModule[]): EtatModule => evs.reduce(transitionModule, etatModuleInitial());

describe('views', () => {
  it('a save comes back to the list holding the saved record, with the sheet remembering it', () => {
    const etat = suite(
      { type: 'fiches-lues', fiches: [fiche('a')] },
      { type: 'formulaire-ouvert', formulaire: formulaire() },
      { type: 'valeurs-changees', valeurs: { libelle: 'x' } },
      { type: 'enregistre', fiche: fiche('b'), fiches: [fiche('a'), fiche('b')], message: 'ok' },
    );
    expect(etat).toMatchObject({ vue: 'liste', formulaire: null, ficheOuverte: { id: 'b' }, message: 'ok' });
    expect(etat.fiches?.map((f) => f.id)).toEqual(['a', 'b']);
  });

  it('keeps the records it had when the reread after a save failed', () => {
    const etat = suite(
      { type: 'fiches-lues', fiches: [fiche('a')] },
      { type: 'formulaire-ouvert', formulaire: formulaire() },
      { type: 'enregistre', fiche: fiche('b'), fiches: null, message: 'ok' },
    );
    expect(etat.fiches?.map((f) => f.id)).toEqual(['a']);
  });

  it('a refused save keeps the form and its values open, closing the leave dialog', () => {
    const ouvert = suite(
      { type: 'formulaire-ouvert', formulaire: formulaire({ modifie: true, valeurs: { a: 1 } }) },
      { type: 'dialogue-quitter', ouvert: true },
    );
    const etat = transitionModule(ouvert, { type: 'enregistrement-refuse', message: 'disque plein' });
    expect(etat).toMatchObject({ vue: 'formulaire', message: 'disque plein' });
    expect(etat.formulaire).toMatchObject({ valeurs: { a: 1 }, modifie: true, dialogueQuitter: false });
  });

  it('a typed value marks the form dirty; events for a form that is not open change nothing', () => {
    expect(
      suite({ type: 'formulaire-ouvert', formulaire: formulaire() }, { type: 'valeurs-changees', valeurs: {} })
        .formulaire?.modifie,
    ).toBe(true);
    const liste = etatModuleInitial();
    expect(transitionModule(liste, { type: 'valeurs-changees', valeurs: {} })).toBe(liste);
    expect(transitionModule(liste, { type: 'dialogue-quitter', ouvert: true })).toBe(liste);
  });
});

describe('the message box belongs to the view and the action that filled it', () => {
  const avecMessage = (...evs: EvenementModule[]) => suite(...evs, { type: 'message', texte: 'Fiche créée.' });
  it.each<[string, EtatModule, EvenementModule, string]>([
    ['list → sheet', avecMessage(), { type: 'fiche-ouverte', fiche: fiche('a') }, ''],
    ['list → form', avecMessage(), { type: 'formulaire-ouvert', formulaire: formulaire() }, ''],
    ['sheet → list', avecMessage({ type: 'fiche-ouverte', fiche: fiche('a') }), { type: 'liste' }, ''],
    [
      'sheet → another record',
      avecMessage({ type: 'fiche-ouverte', fiche: fiche('a') }),
      { type: 'fiche-ouverte', fiche: fiche('b') },
      '',
    ],
    [
      'the open record read again',
      avecMessage({ type: 'fiche-ouverte', fiche: fiche('a') }),
      { type: 'fiche-ouverte', fiche: fiche('a') },
      'Fiche créée.',
    ],
    ['list → list', avecMessage(), { type: 'liste' }, 'Fiche créée.'],
    ['an action sheet over the list', avecMessage(), { type: 'feuille', fiche: fiche('a') }, 'Fiche créée.'],
    [
      'a save brings its own to the list',
      avecMessage({ type: 'formulaire-ouvert', formulaire: formulaire() }),
      { type: 'enregistre', fiche: fiche('b'), fiches: null, message: 'Enregistré.' },
      'Enregistré.',
    ],
  ])('%s', (_cas, avant, ev, attendu) => {
    expect(transitionModule(avant, ev).message).toBe(attendu);
  });
});

describe('deletion', () => {
  const avecFiche = suite(
    { type: 'fiches-lues', fiches: [fiche('a'), fiche('b')] },
    { type: 'selection', selection: new Set(['a', 'b']) },
    { type: 'fiche-ouverte', fiche: fiche('a') },
    { type: 'suppression-demandee', ids: ['a'], libelle: 'cette fiche' },
    { type: 'suppression-lancee' },
  );

  it('shows the dialog busy until the store answers, then drops the deleted ids from the selection', () => {
    expect(avecFiche.suppression).toEqual({ ids: ['a'], libelle: 'cette fiche', enCours: true });
    const etat = transitionModule(avecFiche, { type: 'supprime', ids: ['a'], fiches: [fiche('b')], message: '1' });
    expect(etat.suppression).toBeNull();
    expect([...etat.selection]).toEqual(['b']);
    // The open sheet showed a deleted record: back to the list.
    expect(etat.vue).toBe('liste');
  });

  it('stays on a sheet whose record was not deleted', () => {
    const etat = transitionModule(avecFiche, { type: 'supprime', ids: ['b'], fiches: [fiche('a')], message: '1' });
    expect(etat.vue).toBe('fiche');
  });

  it('a failure closes the dialog and says why', () => {
    const etat = transitionModule(avecFiche, { type: 'suppression-echouee', message: 'refus' });
    expect([etat.suppression, etat.message, etat.selection.size]).toEqual([null, 'refus', 2]);
  });
});

describe('Back on the module screen, in order', () => {
  const plein = suite(
    { type: 'formulaire-ouvert', formulaire: formulaire({ modifie: true }) },
    { type: 'dialogue-quitter', ouvert: true },
    { type: 'suppression-demandee', ids: ['a'], libelle: 'x' },
    { type: 'feuille', fiche: fiche('a') },
  );

  it('closes the leave dialog, then deletion, then the action sheet, then leaves the form', () => {
    const vus: string[] = [];
    let etat = plein;
    for (let i = 0; i < 4; i++) {
      const r = retourModule(etat);
      if (!r.pris) break;
      vus.push(r.quitterFormulaire ? 'quitter-formulaire' : `${dialogueOuvert(r.etat)}`);
      etat = r.etat;
    }
    expect(vus).toEqual(['true', 'true', 'false', 'quitter-formulaire']);
    expect(etat.formulaire?.dialogueQuitter).toBe(false);
  });

  it('goes from the sheet to the list, and leaves Back to the frame on the list', () => {
    const r = retourModule(suite({ type: 'fiche-ouverte', fiche: fiche('a') }));
    expect(r).toMatchObject({ pris: true, versListe: true });
    expect(retourModule(etatModuleInitial())).toEqual({ pris: false });
  });
});

describe('first screenful, then the whole list', () => {
  const premieres = [fiche('c'), fiche('b')];
  const toutes = [fiche('c'), fiche('b'), fiche('a')];

  it('draws the newest records as a partial list, which the full read replaces', () => {
    const partiel = suite({ type: 'premieres-lues', fiches: premieres });
    expect(partiel).toMatchObject({ fiches: premieres, chargement: 'partiel' });
    // A write applied meanwhile shows on the partial list, which stays partial.
    const ecrite = [fiche('d'), ...premieres];
    expect(transitionModule(partiel, { type: 'liste-changee', fiches: ecrite })).toMatchObject({
      fiches: ecrite,
      chargement: 'partiel',
    });
    // Those drawn from the last opening give way to the read's own.
    const relues = [fiche('e'), fiche('c')];
    expect(transitionModule(partiel, { type: 'premieres-lues', fiches: relues })).toMatchObject({
      fiches: relues,
      chargement: 'partiel',
    });
    expect(transitionModule(partiel, { type: 'fiches-lues', fiches: toutes })).toMatchObject({
      fiches: toutes,
      chargement: 'complet',
    });
  });

  it.each<[string, EvenementModule]>([
    ['the full list', { type: 'fiches-lues', fiches: toutes }],
    ['a failed read', { type: 'lecture-echouee', message: 'Lecture impossible' }],
  ])('ignores a first screenful that arrives after %s', (_, avant) => {
    const etat = suite(avant, { type: 'premieres-lues', fiches: premieres });
    expect(etat.chargement).toBe('complet');
    expect(etat.fiches).toEqual(avant.type === 'fiches-lues' ? toutes : []);
  });

  it('ends the partial state when the read fails', () => {
    const etat = suite(
      { type: 'premieres-lues', fiches: premieres },
      { type: 'lecture-echouee', message: 'Lecture impossible' },
    );
    expect(etat).toMatchObject({ fiches: [], chargement: 'complet', message: 'Lecture impossible' });
  });
});

// @vitest-environment jsdom
// A stored organisation record comes from backups, packages and peers' snapshots: whatever its
// fields hold, the record every screen reads is well typed and every document still builds.
import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { fusionnerStructure, structureParDefaut, type Structure } from '../access/structure';
import { moduleParId } from '../core';
import { construireDescription, titreEtat, titreVierge } from './description';
import { FeuilleA4 } from './FeuilleA4';
import { documentImpression } from './impression';
import { texteRecapitulatif } from './partage/recapitulatif';
import { definitionPdf } from './pdf';
import type { TypeDocument } from './orientation';

const module1 = moduleParId('module1')!;
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';
const fiche = { id: 'f1', numero_mvt: 'CAI-1', montant_mvt: 1500, libelle_operation: 'Marché' };

/** Every document path of one structure: PDF definition, print HTML, viewer page, shared text. */
function documents(structure: Structure): string[] {
  const sorties: string[] = [];
  for (const [type, fiches] of [
    ['fiche', [fiche]],
    ['liste', [fiche, { ...fiche, id: 'f2' }]],
    ['vierge', []],
  ] as [TypeDocument, (typeof fiche)[]][]) {
    const d = construireDescription({
      module: module1,
      fiches,
      titre: type === 'vierge' ? titreVierge(module1) : titreEtat(module1),
      orientation: 'portrait',
      type,
      structure,
      signable: type !== 'vierge',
      maintenant: new Date(2026, 10, 20),
    });
    sorties.push(JSON.stringify(definitionPdf(d)));
    sorties.push(documentImpression(d));
    const hote = document.createElement('div');
    render(<FeuilleA4 description={d} debut={0} fin={d.lignes.length} page={1} total={1} />, hote);
    sorties.push(hote.textContent ?? '');
    render(null, hote);
  }
  sorties.push(texteRecapitulatif(module1, fiche, structure));
  return sorties;
}

/** A PNG's signature and header claiming this size: what a check before decoding reads. */
function entetePng(largeur: number, hauteur: number): string {
  const o = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]).copy(o);
  o.write('IHDR', 12, 'latin1');
  o.writeUInt32BE(largeur, 16);
  o.writeUInt32BE(hauteur, 20);
  o[24] = 8;
  o[25] = 6;
  return `data:image/png;base64,${o.toString('base64')}`;
}

describe('images stockées sans passer par l’import', () => {
  // A restored backup or a peer's snapshot brings its images as they are.
  it.each([
    ['15 000 × 15 000 pixels', entetePng(15000, 15000)],
    ['en-tête sans dimensions', 'data:image/png;base64,iVBORw0KGgo='],
    ['texte déclaré PNG', `data:image/png;base64,${btoa('<script>x()</script>')}`],
    ['WebP (le moteur PDF ne le lit pas)', 'data:image/webp;base64,UklGRg=='],
  ])('%s : laissée hors de chaque document, qui se construit', (_cas, image) => {
    const s = fusionnerStructure({
      afficherLogo: true,
      logoDataUrl: image,
      apposerSignature: true,
      signatureDataUrl: image,
      apposerCachet: true,
      cachetDataUrl: image,
    });
    for (const sortie of documents(s)) expect(sortie).not.toContain(image);
  });

  it('une image de taille raisonnable est bien reprise partout', () => {
    const s = fusionnerStructure({ afficherLogo: true, logoDataUrl: entetePng(600, 300) });
    const [pdf, impression] = documents(s);
    expect(pdf).toContain(entetePng(600, 300));
    expect(impression).toContain(entetePng(600, 300));
  });
});

describe('structure stockée mal typée', () => {
  const defaut = structureParDefaut();
  it.each<[string, Partial<Record<keyof Structure, unknown>>, Partial<Structure>]>([
    ['niveaux null', { niveaux: null }, { niveaux: [] }],
    ['niveaux en texte', { niveaux: 'Direction' }, { niveaux: [] }],
    ['niveaux en objet', { niveaux: { 0: 'Direction' } }, { niveaux: [] }],
    ['niveaux mêlés', { niveaux: ['Direction', 3, null, { a: 1 }, 'Service'] }, { niveaux: ['Direction', 'Service'] }],
    ['ville en nombre', { villeSignature: 42 }, { villeSignature: 'Brazzaville' }],
    ['nom null', { nomOrganisme: null }, { nomOrganisme: 'Mon Entreprise' }],
    ['devise en objet', { devise: { code: 'XAF' } }, { devise: 'FCFA' }],
    ['mentions en liste', { mentionsDroite: ['a', 'b'] }, { mentionsDroite: defaut.mentionsDroite }],
    ['fonction en nombre', { signataireFonction: 7 }, { signataireFonction: 'Le Responsable' }],
    [
      'titre et nom du signataire',
      { signataireTitre: true, signataireNom: 12 },
      { signataireTitre: '', signataireNom: '' },
    ],
    ['pays en nombre', { paysCode: 242 }, { paysCode: 'CG' }],
    ['drapeaux en texte', { afficherLogo: 'oui', apposerSignature: 1, apposerCachet: null }, { afficherLogo: false }],
    [
      'images qui ne sont pas du texte, drapeaux levés',
      {
        afficherLogo: true,
        logoDataUrl: 12,
        apposerSignature: true,
        signatureDataUrl: {},
        apposerCachet: true,
        cachetDataUrl: [PNG],
      },
      { afficherLogo: true, apposerSignature: true, apposerCachet: true },
    ],
  ])('%s : le défaut du champ, et chaque document se construit', (_cas, champs, attendu) => {
    const s = fusionnerStructure({ ...defaut, nomOrganisme: 'Famille Okemba', ...champs });
    expect(s).toMatchObject(attendu);
    // Every field has its default's type; an image is text or absent.
    for (const [cle, valeur] of Object.entries(s)) {
      const type = cle.endsWith('DataUrl') ? 'string' : typeof defaut[cle as keyof Structure];
      expect([cle, typeof valeur]).toEqual([cle, type]);
    }
    expect(s.niveaux.every((n) => typeof n === 'string')).toBe(true);
    const sorties = documents(s);
    expect(sorties.every((t) => t.includes(s.nomOrganisme))).toBe(true);
  });

  it('un enregistrement bien typé revient tel quel, sans clé inconnue', () => {
    const complet: Structure = {
      nomOrganisme: 'Famille Okemba',
      niveaux: ['Direction', ''],
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'Kinshasa',
      villeSignature: '',
      signataireTitre: 'M.',
      signataireNom: 'Okemba',
      signataireFonction: '',
      afficherLogo: true,
      logoDataUrl: PNG,
      apposerSignature: true,
      signatureDataUrl: PNG,
      apposerCachet: false,
      cachetDataUrl: PNG,
    };
    expect(fusionnerStructure({ ...complet, inconnu: { profond: true } })).toEqual(complet);
    const pdf = documents(fusionnerStructure(complet))[0]!;
    expect(pdf).toContain('Direction');
    expect(pdf).toContain(PNG);
  });
});

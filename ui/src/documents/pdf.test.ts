// Real PDF files, written to disk and read back with poppler's tools, as a user's reader would.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { structureParDefaut, type Structure } from '../access/structure';
import { moduleParId, type DefinitionModule, type Valeurs } from '../core';
import { construireDescription, titreEtat, titreVierge, type DemandeDescription } from './description';
import { definitionPdf, rendrePdfOctets } from './pdf';
import { RESULTATS, dossierEssai, lirePdf, premierePagePng } from './pdfEssai';

const dossier = dossierEssai('korvel-pdf-');
const module1 = moduleParId('module1')!;
const QUAND = new Date(2026, 10, 20, 10, 0, 0);

async function produire(nom: string, demande: Partial<DemandeDescription> & Pick<DemandeDescription, 'type'>) {
  const description = construireDescription({
    module: module1,
    fiches: [],
    titre: titreEtat(module1),
    orientation: 'landscape',
    structure: structureParDefaut(),
    maintenant: QUAND,
    ...demande,
  });
  const lu = lirePdf(dossier, nom, await rendrePdfOctets(description));
  return { ...lu, pages: lu.texte.split('\f').filter((p) => p.trim() !== '') };
}

// The engine's first load and a 500-row layout take seconds on a busy machine.
vi.setConfig({ testTimeout: 180_000 });

/** Header cells of the table whose first header line holds `premier`, wrapped lines joined by column. */
function entetesTableau(texte: string, premier: string, premiereDonnee: RegExp): string[] {
  const lignes = texte.split('\n');
  const debut = lignes.findIndex((l) => l.includes(premier));
  const fin = lignes.findIndex((l, i) => i > debut && premiereDonnee.test(l));
  const segments = (l: string) => [...l.matchAll(/\S+(?: \S+)*/g)].map((m) => ({ x: m.index, t: m[0] }));
  const colonnes = segments(lignes[debut]!);
  for (const suite of lignes.slice(debut + 1, fin)) {
    for (const s of segments(suite)) {
      const proche = colonnes.reduce((a, b) => (Math.abs(b.x - s.x) < Math.abs(a.x - s.x) ? b : a));
      proche.t += ` ${s.t}`;
    }
  }
  return colonnes.map((c) => c.t);
}

function operation(id: string, montant: unknown, autres: Valeurs = {}): Valeurs {
  return {
    id,
    numero_mvt: `CAI-2026-${id}`,
    date_operation: '20/11/2026',
    type_mouvement: 'Sortie',
    categorie: 'Alimentation & Marché',
    libelle_operation: 'Marché',
    montant_mvt: montant,
    mode_paiement: 'Wave',
    statut: 'Validée',
    observations: 'note longue à ne pas imprimer',
    ...autres,
  };
}

/**
 * Renders page 1 as PNG for a person to look at, and checks a grey rendering of it has ink. The
 * PNG is made in this run's folder and copied to the results, where an earlier run's may lie.
 */
function rendrePage(fichier: string, nom: string) {
  const png = readFileSync(premierePagePng(dossier, fichier, `pdf-${nom}`, 60));
  expect(png.subarray(1, 4).toString()).toBe('PNG');
  const pgm = path.join(dossier, nom);
  execFileSync('pdftoppm', ['-gray', '-r', '30', '-f', '1', '-l', '1', '-singlefile', fichier, pgm]);
  const brut = readFileSync(`${pgm}.pgm`);
  // Binary PGM: "P5\n<w> <h>\n255\n" then one byte per pixel.
  const [, l, h] = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(brut.subarray(0, 40).toString('latin1'))!;
  const pixels = brut.subarray(brut.length - Number(l) * Number(h));
  const encres = pixels.filter((p) => p < 128).length;
  expect(encres / pixels.length).toBeGreaterThan(0.005);
}

describe('list statement PDF', () => {
  it('module1 landscape: A4 landscape, upper-case title, 8 columns without observations, totals, footer', async () => {
    const r = await produire('etat-paysage', {
      type: 'liste',
      fiches: [
        operation('a1', 1500, { statut: 'Annulée' }),
        operation('a2', 2500.6),
        operation('a3', 1000, { type_mouvement: 'Entrée' }),
      ],
    });
    expect(r.info).toMatch(/Page size:\s+841\.89 x 595\.28 pts \(A4\)/);
    expect(r.info).toMatch(/Pages:\s+1\n/);
    expect(r.info).toContain(`Title:           ${titreEtat(module1)}`);
    expect(r.plat).toContain(titreEtat(module1).toLocaleUpperCase('fr-FR'));
    expect(entetesTableau(r.texte, 'Catégorie', /CAI-2026/)).toEqual([
      'N° opération',
      'Date',
      'Sens',
      'Catégorie',
      'Motif / Description',
      'Montant',
      'Canal',
      'Statut',
    ]);
    expect(r.plat).not.toContain('note longue');
    // Cancelled records count in the totals, not in what came in and went out.
    expect(r.plat).toContain('Entrées : 1 000 FCFA · Sorties : 2 501 FCFA · Solde : -1 501 FCFA TOTAL (3) 5 001 FCFA');
    expect(r.plat).toContain('Fait à Brazzaville, le 20/11/2026');
    expect(r.plat).toContain('A4 Paysage · Page 1 sur 1');
    rendrePage(r.fichier, 'etat-paysage');
  });

  it('module1 portrait: six list columns, one record gives a reference and no totals', async () => {
    const r = await produire('etat-portrait', {
      type: 'liste',
      orientation: 'portrait',
      fiches: [operation('b1', 900)],
      periode: 'Novembre 2026',
    });
    expect(r.info).toMatch(/Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    expect(entetesTableau(r.texte, 'Catégorie', /CAI-2026/)).toHaveLength(6);
    expect(r.plat).not.toContain('Canal');
    expect(r.plat).toContain('Réf. : CAI-2026-b1');
    expect(r.plat).not.toContain('TOTAL');
    expect(r.texte).toMatch(/Période : Novembre 2026\n\s*Entrées : 0 FCFA · Sorties : 900 FCFA · Solde : -900 FCFA/);
    expect(r.plat).toContain('A4 Portrait · Page 1 sur 1');
    rendrePage(r.fichier, 'etat-portrait');
  });

  it('500 records run over several pages with the header row repeated on each', async () => {
    const fiches = Array.from({ length: 500 }, (_, i) => operation(String(i).padStart(4, '0'), i * 10));
    const r = await produire('etat-500', { type: 'liste', fiches });
    const nbPages = Number(/Pages:\s+(\d+)/.exec(r.info)![1]);
    expect(nbPages).toBeGreaterThan(5);
    expect(r.pages).toHaveLength(nbPages);
    r.pages.forEach((page, i) => {
      expect(page).toMatch(/N° opération\s+Date\s+Sens\s+Catégorie/);
      expect(page).toContain(`Page ${i + 1} sur ${nbPages}`);
    });
    // Every record printed once, none lost at a page break.
    expect(r.texte.match(/CAI-2026-\d{4}/g)).toHaveLength(500);
    expect(r.plat).toContain('TOTAL (500)');
    expect(r.plat).toContain('1 247 500 FCFA');
  });
});

describe('record sheet PDF', () => {
  const vide = { id: 'abcdef12-3456', numero_mvt: '', montant_mvt: undefined, libelle_operation: '  ' };

  it('portrait: "—" for empty text, "0 FCFA" for an empty amount, blank city as a line', async () => {
    const structure: Structure = {
      ...structureParDefaut(),
      villeSignature: '',
      signataireTitre: 'M.',
      signataireNom: '',
    };
    const r = await produire('fiche-portrait', {
      type: 'fiche',
      orientation: 'portrait',
      titre: module1.objetCentral,
      fiches: [vide],
      structure,
    });
    expect(r.info).toMatch(/595\.28 x 841\.89/);
    expect(r.plat).toContain('OPÉRATION BUDGET');
    expect(r.plat).toContain('Rubrique Information enregistrée');
    expect(r.texte).toMatch(/Motif \/ Description\s+—/);
    expect(r.texte).toMatch(/Montant\s+0 FCFA/);
    expect(r.plat).toContain('Réf. : abcdef12');
    expect(r.plat).toContain('Fait à ________, le 20/11/2026');
    expect(r.plat).toMatch(/Signature et cachet M\. A4 Portrait/);
    rendrePage(r.fichier, 'fiche-portrait');
  });

  it('landscape: pairs side by side in four columns', async () => {
    const r = await produire('fiche-paysage', {
      type: 'fiche',
      titre: module1.objetCentral,
      fiches: [operation('c1', 25000)],
    });
    expect(r.info).toMatch(/841\.89 x 595\.28/);
    // 9 fields → 5 rows: field 1 beside field 6, the last row's right pair empty.
    expect(r.texte).toMatch(/N° opération\s+CAI-2026-c1\s+Montant\s+25 000 FCFA/);
    expect(r.texte).toMatch(/Motif \/ Description\s+Marché\s*\n/);
    rendrePage(r.fichier, 'fiche-paysage');
  });
});

describe('blank form PDF', () => {
  it.each([
    [
      'portrait',
      12,
      ['Repère', 'N° opération', 'Date', 'Sens', 'Catégorie', 'Motif / Description', 'Reporté', 'Réf. app'],
    ],
    [
      'landscape',
      10,
      [
        'Repère',
        'N° opération',
        'Date',
        'Sens',
        'Catégorie',
        'Motif / Description',
        'Montant',
        'Canal',
        'Statut',
        'Reporté',
        'Réf. app',
      ],
    ],
  ] as const)('%s: headers, numbered rows with a tick box, no signature block', async (orientation, nb, entetes) => {
    const r = await produire(`vierge-${orientation}`, { type: 'vierge', orientation, titre: titreVierge(module1) });
    expect(entetesTableau(r.texte, 'Repère', /^\s*1\s/)).toEqual(entetes);
    const numeros = r.texte.split('\n').flatMap((l) => /^\s*(\d+)\s+\[ ?\]\s*$/.exec(l)?.[1] ?? []);
    expect(numeros).toEqual(Array.from({ length: nb }, (_, i) => String(i + 1)));
    expect(r.plat).toContain('FICHE DE SAISIE VIERGE');
    expect(r.plat).not.toContain('Fait à');
    rendrePage(r.fichier, `vierge-${orientation}`);
  });
});

// The parts of the engine's table node these checks read.
interface NoeudTableEssai {
  fontSize: number;
  table: { body: (string | Record<string, unknown>)[][] };
  layout: {
    fillColor(ligne: number): string | null;
    paddingLeft(): number;
    paddingTop(): number;
    hLineWidth(i: number, node: NoeudTableEssai): number;
    hLineColor(i: number, node: NoeudTableEssai): string;
  };
}

describe('page layout values', () => {
  it('table text size, paddings and rules follow orientation and density', () => {
    const base = {
      module: module1,
      titre: 't',
      structure: structureParDefaut(),
      fiches: [operation('d1', 1), operation('d2', 2)],
    };
    const defTable = (orientation: 'portrait' | 'landscape', densite?: 'compact') => {
      const d = construireDescription({ ...base, orientation, type: 'liste' });
      if (densite) d.densiteTableau = densite;
      const contenu = definitionPdf(d).content as NoeudTableEssai[];
      return contenu.find((n) => n.table)!;
    };
    const paysage = defTable('landscape');
    expect(paysage.fontSize).toBe(8);
    expect(paysage.table.body[0]![0]).toMatchObject({ bold: true, color: '#FFFFFF', alignment: 'center' });
    expect([0, 1, 2, 3].map((i) => paysage.layout.fillColor(i))).toEqual(['#1D3F91', null, '#F8FAFC', '#E4E7EC']);
    // The statement's entries, outflows and balance across the table, above the totals.
    expect(paysage.table.body[3]![0]).toMatchObject({
      text: 'Entrées : 0 FCFA · Sorties : 3 FCFA · Solde : -3 FCFA',
      colSpan: 8,
    });
    expect(paysage.table.body[4]![5]).toMatchObject({ text: '3 FCFA', bold: true, alignment: 'right' });
    expect(paysage.table.body[1]![2]).toBe('Sortie');
    expect(paysage.layout.paddingLeft()).toBe(5);
    expect(paysage.layout.hLineWidth(1, paysage)).toBe(0.9);
    expect(paysage.layout.hLineWidth(2, paysage)).toBe(0.65);
    expect(paysage.layout.hLineColor(1, paysage)).toBe('#94A3B8');
    expect(paysage.layout.hLineColor(4, paysage)).toBe('#94A3B8');
    expect(paysage.layout.hLineColor(5, paysage)).toBe('#64748B');
    // A module without a direction and an amount per record has no such line.
    const dettes = construireDescription({
      ...base,
      module: moduleParId('module5')!,
      orientation: 'portrait',
      type: 'liste',
    });
    expect(dettes.ligneResume).toBeUndefined();
    const portrait = defTable('portrait', 'compact');
    expect(portrait.fontSize).toBe(8.2);
    expect(portrait.layout.paddingLeft()).toBe(3.5);
    expect(portrait.layout.paddingTop()).toBe(3);
  });

  it('the summary line takes its direction and amount fields from the catalogue', () => {
    // The budget module with its direction and amount fields under other keys.
    const renomme = (cle: string) => ({ type_mouvement: 'sens_flux', montant_mvt: 'somme' })[cle] ?? cle;
    const autreModule: DefinitionModule = {
      ...module1,
      champs: module1.champs.map((c) => ({ ...c, cle: renomme(c.cle) })),
      colonnes: module1.colonnes.map(renomme),
      ligneTelephone: { description: 'libelle_operation', sens: 'sens_flux' },
    };
    const sansSens: DefinitionModule = { ...module1, ligneTelephone: { description: 'libelle_operation' } };
    const fiches = [
      { id: 'x1', statut: 'Validée', sens_flux: 'Entrée', somme: 5000 },
      { id: 'x2', statut: 'Validée', sens_flux: 'Sortie', somme: 1200 },
      { id: 'x3', statut: 'Annulée', sens_flux: 'Sortie', somme: 999 },
    ];
    const resume = (module: DefinitionModule, f: Valeurs[]) =>
      construireDescription({
        module,
        fiches: f,
        titre: 't',
        orientation: 'portrait',
        type: 'liste',
        structure: structureParDefaut(),
      }).ligneResume;
    expect(resume(autreModule, fiches)).toBe('Entrées : 5 000 FCFA · Sorties : 1 200 FCFA · Solde : 3 800 FCFA');
    expect(resume(sansSens, [operation('s1', 10)])).toBeUndefined();
    expect(resume(module1, [])).toBeUndefined();
  });

  it('logo only with its flag; unreadable or WebP images are left out instead of failing the document', async () => {
    const png1px =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    const avecLogo = (s: Partial<Structure>) =>
      construireDescription({
        module: module1,
        fiches: [],
        titre: 't',
        orientation: 'portrait',
        type: 'vierge',
        structure: { ...structureParDefaut(), logoDataUrl: png1px, ...s },
      });
    const colonneLogo = (s: Partial<Structure>) =>
      (definitionPdf(avecLogo(s)).content as { columns: Record<string, unknown>[] }[])[1]!.columns[1]!;
    expect(colonneLogo({ afficherLogo: false })).toEqual({ width: 108, text: '' });
    expect(colonneLogo({ afficherLogo: true }).image).toBe(png1px);
    expect(colonneLogo({ afficherLogo: true, logoDataUrl: 'data:image/webp;base64,UklGRg==' })).toEqual({
      width: 108,
      text: '',
    });
    const hostile = 'data:image/png;base64,PHNjcmlwdD4=';
    expect(colonneLogo({ afficherLogo: true, logoDataUrl: hostile })).toEqual({ width: 108, text: '' });
    const octets = await rendrePdfOctets(avecLogo({ afficherLogo: true, logoDataUrl: hostile }));
    expect(Buffer.from(octets.subarray(0, 5)).toString()).toBe('%PDF-');
  });
});

it('keeps its rendered pages', () => {
  // This run's page, and the copy a person opens is that page, not one left by an earlier run.
  const page = path.join(dossier, 'pdf-etat-paysage.png');
  expect(existsSync(page)).toBe(true);
  expect(readFileSync(path.join(RESULTATS, 'pdf-etat-paysage.png')).equals(readFileSync(page))).toBe(true);
});

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { regleCycles } from './cyclesImport.js';

// A small tree: each file names what it imports; the rule runs over all of it as the lint does.
const ARBRE: Record<string, string> = {
  'l/a.ts': "import { b } from './b';\nexport const a = () => b;",
  'l/b.ts': "import { a } from './a';\nexport const b = () => a;",
  // Each pair closes a loop with a type-only import, in one of its three spellings: no cycle.
  'l/t1a.ts': "import type { B } from './t1b';\nexport type A = B;\nexport const aucun = 0;",
  'l/t1b.ts': "import { aucun } from './t1a';\nexport type B = string;\nexport const b1 = aucun;",
  'l/t2a.ts': "import { type B } from './t2b';\nexport type A = B;\nexport const a2 = 2;",
  'l/t2b.ts': "import { a2 } from './t2a';\nexport type B = string;\nexport const b2 = a2;",
  'l/t3a.ts': "export type * from './t3b';\nexport const a3 = 3;",
  'l/t3b.ts': "import { a3 } from './t3a';\nexport type B = string;\nexport const b3 = a3;",
  // Sibling folders joined through different files: a cycle between folders, none between files.
  'l/p/x.ts': "import { y } from '../q/y';\nexport const x = y;",
  'l/q/y.ts': 'export const y = 1;',
  'l/q/z.ts': "import { w } from '../p/w';\nexport const z = w;",
  'l/p/w.ts': 'export const w = 2;',
  // A folder and its parent's files may lean on each other, and a test may drive its neighbours.
  'l/r.ts': "import { s } from './s/s';\nexport const r = s;",
  'l/s/s.ts': 'export const s = 1;',
  'l/s/s2.ts': "import { r2 } from '../r2';\nexport const s2 = r2;",
  'l/r2.ts': 'export const r2 = 2;',
  'l/s/s.test.ts': "import { w } from '../p/w';\nexport const essai = w;",
  'l/p/u.ts': "import { s } from '../s/s';\nexport const u = s;",
};

let racine = '';
let erreurs: Record<string, string[]> = {};

beforeAll(async () => {
  racine = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-cycles-'));
  for (const [nom, texte] of Object.entries(ARBRE)) {
    fs.mkdirSync(path.dirname(path.join(racine, nom)), { recursive: true });
    fs.writeFileSync(path.join(racine, nom), texte + '\n');
  }
  const eslint = new ESLint({
    cwd: racine,
    overrideConfigFile: true,
    overrideConfig: [
      {
        files: ['**/*.ts'],
        languageOptions: { parser: tseslint.parser },
        plugins: { korvel: { rules: { 'pas-de-cycle': regleCycles } } },
        rules: { 'korvel/pas-de-cycle': ['error', { racine }] },
      },
    ],
  });
  const resultats = await eslint.lintFiles(['**/*.ts']);
  erreurs = Object.fromEntries(
    resultats.map((r) => [
      path.relative(racine, r.filePath).split(path.sep).join('/'),
      r.messages.map((m) => m.message),
    ]),
  );
});

afterAll(() => fs.rmSync(racine, { recursive: true, force: true }));

describe("règle des cycles d'import", () => {
  it('refuse un cycle entre fichiers, sur chacun, en nommant la boucle', () => {
    expect(erreurs['l/a.ts']).toEqual(['Cycle d’import entre fichiers : l/a.ts → l/b.ts → l/a.ts.']);
    expect(erreurs['l/b.ts']).toEqual(['Cycle d’import entre fichiers : l/b.ts → l/a.ts → l/b.ts.']);
  });

  it('refuse deux dossiers frères qui s’importent par des fichiers différents', () => {
    expect(erreurs['l/p/x.ts']).toEqual([
      'Les dossiers l/p et l/q s’importent l’un l’autre : l/p/x.ts → l/q/y.ts, l/q/z.ts → l/p/w.ts.',
    ]);
    expect(erreurs['l/q/z.ts']).toHaveLength(1);
  });

  it.each([
    'l/t1a.ts',
    'l/t1b.ts',
    'l/t2a.ts',
    'l/t2b.ts',
    'l/t3a.ts',
    'l/t3b.ts',
    'l/r.ts',
    'l/s/s2.ts',
    'l/s/s.test.ts',
    'l/p/u.ts',
  ])('laisse passer %s (boucle fermée par des types seuls, parent et enfant, test)', (fichier) => {
    expect(erreurs[fichier]).toEqual([]);
  });
});

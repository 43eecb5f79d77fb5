// Lint of the interface: TypeScript rules, and the layer rules. Each folder of src/ is a layer
// that imports only the layers listed under it below (and itself), so no two folders can import
// each other in a cycle:
//
//   screens      everything below: the screens, their descriptors, the frame
//   training     course, quiz, certificates, help      (access, documents and below)
//   exchange     backups, sync packages, network       (access, documents and below)
//   documents    PDF, preview, CSV, sharing            (access and below)
//   access       accounts, lock, roles, settings       (widgets, presentation, platform, core)
//   widgets      dialog shell, PIN field, busy button  (presentation, core, and Preact)
//   presentation labels, columns, cell formats, layout (core)
//   platform     native bridge, browser storage        (core)
//   core         records, journal, list logic          (nothing, not even Preact)
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import boundaries from 'eslint-plugin-boundaries';
import tseslint from 'typescript-eslint';
import { regleCycles } from './outils/cyclesImport.js';

const COUCHES = [
  'core',
  'platform',
  'presentation',
  'widgets',
  'access',
  'documents',
  'exchange',
  'training',
  'screens',
];
const AU_DESSOUS = {
  core: [],
  platform: ['core'],
  presentation: ['core'],
  widgets: ['core', 'presentation'],
  access: ['core', 'platform', 'presentation', 'widgets'],
  documents: ['core', 'platform', 'presentation', 'widgets', 'access'],
  exchange: ['core', 'platform', 'presentation', 'widgets', 'access', 'documents'],
  training: ['core', 'platform', 'presentation', 'widgets', 'access', 'documents'],
  screens: ['core', 'platform', 'presentation', 'widgets', 'access', 'documents', 'exchange', 'training'],
};

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { boundaries, korvel: { rules: { 'pas-de-cycle': regleCycles } } },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js', '.json'] } },
      'boundaries/elements': [
        // Scripts that write test fixtures may drive any layer, as the application does.
        { type: 'fixture', pattern: 'src/fixtures/**', partialMatch: false },
        ...COUCHES.map((type) => ({ type, pattern: `src/${type}/**`, partialMatch: false })),
        { type: 'entree', pattern: 'src/*.{ts,tsx}', partialMatch: false },
      ],
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          policies: [
            ...COUCHES.map((type) => ({
              from: { element: { type } },
              allow: { to: { element: { types: [type, ...AU_DESSOUS[type]] } } },
            })),
            { from: { element: { type: 'fixture' } }, allow: { to: { element: { types: [...COUCHES, 'fixture'] } } } },
            { from: { element: { type: 'entree' } }, allow: { to: { element: { types: [...COUCHES, 'entree'] } } } },
          ],
          message:
            '{{ from.element.type }} ne peut pas importer {{ to.element.type }} (règle des couches, voir eslint.config.js)',
        },
      ],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // Within a layer too: no two files, and no two sibling folders, import each other's values.
      'korvel/pas-de-cycle': ['error', { racine: fileURLToPath(new URL('./src', import.meta.url)) }],
    },
  },
  {
    // Other layers see core through its index only, so what core keeps to itself can change
    // without them. The test store stays out of the index: it installs fake-indexeddb on import.
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/core/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '^(\\.\\.?/)+core/(?!magasin/magasinEssai$)',
              message: 'Importer core par son index (core/index.ts), pas un de ses fichiers.',
            },
          ],
        },
      ],
    },
  },
  {
    files: ['src/core/**/*.{ts,tsx}'],
    ignores: ['src/core/**/*.test.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ group: ['preact', 'preact/*'], message: 'core/ reste sans interface.' }] },
      ],
    },
  },
);

// Lint rule: no import cycle, between files or between sibling folders of one layer. A cycle
// makes the order in which modules run depend on where one enters them (a value read before its
// module ran is undefined), and two folders that import each other can no longer be read or moved
// apart. Type-only imports are left out: they vanish from the built code.
//
// The file being linted is read from its syntax tree; the rest of the tree from disk, parsed by
// TypeScript alone (no type check) and kept while a file's modification time stays the same.
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';

const EXTENSIONS = ['.ts', '.tsx'];

/** The source file a relative specifier names, or null (a package, a style sheet, an image). */
function resoudre(depuis, specificateur) {
  if (!specificateur.startsWith('.')) return null;
  const base = path.resolve(path.dirname(depuis), specificateur);
  const candidats = [
    ...(EXTENSIONS.includes(path.extname(base)) ? [base] : []),
    ...EXTENSIONS.map((e) => base + e),
    ...EXTENSIONS.map((e) => path.join(base, 'index' + e)),
  ];
  return (
    candidats.find((c) => {
      try {
        return fs.statSync(c).isFile();
      } catch {
        return false;
      }
    }) ?? null
  );
}

/** True when an import or re-export brings in types only (`import type`, or every name marked `type`). */
function typeSeulTs(instruction) {
  if (ts.isImportDeclaration(instruction)) {
    const clause = instruction.importClause;
    if (!clause) return false;
    if (clause.isTypeOnly) return true;
    const noms = clause.namedBindings;
    return (
      !clause.name &&
      !!noms &&
      ts.isNamedImports(noms) &&
      noms.elements.length > 0 &&
      noms.elements.every((e) => e.isTypeOnly)
    );
  }
  if (instruction.isTypeOnly) return true;
  const noms = instruction.exportClause;
  return !!noms && ts.isNamedExports(noms) && noms.elements.length > 0 && noms.elements.every((e) => e.isTypeOnly);
}

const cache = new Map();

/** Files a file on disk imports for their values. */
function aretesDisque(fichier) {
  const date = fs.statSync(fichier, { throwIfNoEntry: false })?.mtimeMs;
  if (date === undefined) return [];
  const connu = cache.get(fichier);
  if (connu?.date === date) return connu.cibles;
  const texte = fs.readFileSync(fichier, 'utf8');
  const source = ts.createSourceFile(
    fichier,
    texte,
    ts.ScriptTarget.Latest,
    false,
    fichier.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const cibles = [];
  for (const instruction of source.statements) {
    if (!ts.isImportDeclaration(instruction) && !ts.isExportDeclaration(instruction)) continue;
    const module = instruction.moduleSpecifier;
    if (!module || !ts.isStringLiteral(module) || typeSeulTs(instruction)) continue;
    const cible = resoudre(fichier, module.text);
    if (cible) cibles.push(cible);
  }
  cache.set(fichier, { date, cibles });
  return cibles;
}

/** The same test on the linted file's own tree (typescript-eslint marks kinds on nodes). */
function typeSeulEslint(noeud) {
  if (noeud.type === 'ImportDeclaration') {
    if (noeud.importKind === 'type') return true;
    return (
      noeud.specifiers.length > 0 &&
      noeud.specifiers.every((s) => s.type === 'ImportSpecifier' && s.importKind === 'type')
    );
  }
  if (noeud.exportKind === 'type') return true;
  return (
    noeud.type === 'ExportNamedDeclaration' &&
    noeud.specifiers.length > 0 &&
    noeud.specifiers.every((s) => s.exportKind === 'type')
  );
}

/** Shortest chain of value imports from `depart` to `arrivee`, or null. */
function chemin(depart, arrivee, aretes) {
  const precedent = new Map([[depart, null]]);
  const file = [depart];
  while (file.length > 0) {
    const n = file.shift();
    if (n === arrivee) {
      const suite = [];
      for (let m = n; m !== null; m = precedent.get(m)) suite.unshift(m);
      return suite;
    }
    for (const s of aretes(n)) {
      if (!precedent.has(s)) {
        precedent.set(s, n);
        file.push(s);
      }
    }
  }
  return null;
}

/** A test is imported by nothing, so it closes no cycle; it may drive its folder's neighbours. */
const estTest = (f) => /\.test\.tsx?$/.test(f);

function sources(dossier) {
  return fs.readdirSync(dossier, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dossier, e.name);
    if (e.isDirectory()) return sources(p);
    return EXTENSIONS.includes(path.extname(e.name)) && !estTest(p) ? [p] : [];
  });
}

/**
 * For an import between two files of one layer, the two sibling folders it joins (the children of
 * their deepest common folder that hold each file), or null when one file sits in that common
 * folder itself (parent and child are not siblings) or the files are in different layers.
 */
function dossiersFreres(racine, a, b) {
  const da = path.relative(racine, path.dirname(a)).split(path.sep).filter(Boolean);
  const db = path.relative(racine, path.dirname(b)).split(path.sep).filter(Boolean);
  let commun = 0;
  while (commun < da.length && commun < db.length && da[commun] === db[commun]) commun++;
  if (commun === 0 || commun === da.length || commun === db.length) return null;
  return [path.join(racine, ...da.slice(0, commun + 1)), path.join(racine, ...db.slice(0, commun + 1))];
}

const nomCourt = (racine, p) => path.relative(racine, p).split(path.sep).join('/');

export const regleCycles = {
  meta: {
    type: 'problem',
    docs: {
      description:
        'Pas de cycle d’import entre fichiers ni entre dossiers frères d’une couche (imports de types exceptés).',
    },
    schema: [
      { type: 'object', properties: { racine: { type: 'string' } }, required: ['racine'], additionalProperties: false },
    ],
    messages: {
      fichiers: 'Cycle d’import entre fichiers : {{ chemin }}.',
      dossiers: 'Les dossiers {{ a }} et {{ b }} s’importent l’un l’autre : {{ chemin }}.',
    },
  },
  create(context) {
    const racine = path.resolve(context.options[0].racine);
    const ici = path.resolve(context.filename);
    if (!ici.startsWith(racine + path.sep) || estTest(ici)) return {};
    const imports = [];
    const noter = (noeud) => {
      if (!noeud.source || typeof noeud.source.value !== 'string' || typeSeulEslint(noeud)) return;
      const cible = resoudre(ici, noeud.source.value);
      if (cible) imports.push({ noeud, cible });
    };
    // The linted file as it is now in the editor, the others as they are on disk.
    const aretes = (f) => (f === ici ? imports.map((i) => i.cible) : aretesDisque(f));
    return {
      ImportDeclaration: noter,
      ExportNamedDeclaration: noter,
      ExportAllDeclaration: noter,
      'Program:exit'() {
        let fichiersDuDossier = null;
        for (const { noeud, cible } of imports) {
          const retour = chemin(cible, ici, aretes);
          if (retour) {
            const texte = [ici, ...retour].map((f) => nomCourt(racine, f)).join(' → ');
            context.report({ node: noeud, messageId: 'fichiers', data: { chemin: texte } });
            continue;
          }
          const freres = dossiersFreres(racine, ici, cible);
          if (!freres) continue;
          const [mien, autre] = freres;
          // Edges between the sibling folders under the common parent, each kept with one import
          // between files that makes it, for the message.
          const parent = path.dirname(mien);
          fichiersDuDossier ??= new Map();
          if (!fichiersDuDossier.has(parent)) fichiersDuDossier.set(parent, sources(parent));
          const exemples = new Map([[mien + '\n' + autre, [ici, cible]]]);
          for (const f of fichiersDuDossier.get(parent)) {
            for (const c of aretes(f)) {
              const paire = dossiersFreres(racine, f, c);
              if (!paire || path.dirname(paire[0]) !== parent) continue;
              const cle = paire.join('\n');
              if (!exemples.has(cle)) exemples.set(cle, [f, c]);
            }
          }
          const suivants = (d) =>
            [...exemples.keys()].filter((k) => k.startsWith(d + '\n')).map((k) => k.split('\n')[1]);
          const boucle = chemin(autre, mien, suivants);
          if (!boucle) continue;
          const etapes = [mien, ...boucle];
          const texte = etapes
            .slice(0, -1)
            .map((d, i) =>
              exemples
                .get(d + '\n' + etapes[i + 1])
                .map((f) => nomCourt(racine, f))
                .join(' → '),
            )
            .join(', ');
          context.report({
            node: noeud,
            messageId: 'dossiers',
            data: { a: nomCourt(racine, mien), b: nomCourt(racine, autre), chemin: texte },
          });
        }
      },
    };
  },
};

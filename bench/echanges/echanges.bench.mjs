// Backups and packages in both engines of the same run, the desktop window (WebKitGTK, driven
// through WebKitWebDriver) and headless Chromium, each against its bare reference measured in
// the same page:
//  - backup export of 5 × 2 000 records (read, JSON, PBKDF2 600 000, AES-256-GCM, file bytes
//    and their Base64 for the file save)
//    against bare PBKDF2 + AES-GCM encryption of the same plaintext bytes, and against the same
//    work done bare (tables read, JSON, cipher); target ≤ 1.5×;
//  - backup restore of that file (parse, PBKDF2, decrypt, checks, one transaction) against bare
//    PBKDF2 + AES-GCM decryption of the same bytes, and the same work done bare; target ≤ 1.5×;
//  - package import of 10 000 new records (parse, checks, merge, one transaction) against a bare
//    IndexedDB bulk put of the same records in one transaction; target ≤ 2×.
// The steps (page.mjs) are bundled with the interface's modules and given as the same text to
// both engines. Medians of REPETITIONS runs. Run from the repository root:
//   node bench/echanges/echanges.bench.mjs
//   KORVEL_BINAIRE=/path/to/korvel-pecule node bench/echanges/echanges.bench.mjs
//   KORVEL_BANC_CHROMIUM_SEUL=1 node bench/echanges/echanges.bench.mjs   # Chromium alone
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { dansChromiumNeuf } from "../commun/chromium.mjs";
import {
  dansFenetreNeuve,
  mediane,
  programmeConstruit,
} from "../commun/fenetre.mjs";
import { demarrerServeur, racineUi } from "../../e2e/navigateur/outils.mjs";

const REPETITIONS = 3;
const PAR_TABLE = 2000;
const PIN = "246810";
const chromiumSeul = Boolean(process.env.KORVEL_BANC_CHROMIUM_SEUL);
const binaire = chromiumSeul ? null : programmeConstruit();
const requireUi = createRequire(path.join(racineUi, "package.json"));
const { build } = await import(requireUi.resolve("vite"));

/** page.mjs and the interface modules it imports, as one script defining KorvelBancEchanges. */
async function scriptPage() {
  const sortie = fs.mkdtempSync(
    path.join(os.tmpdir(), "korvel-banc-echanges-"),
  );
  try {
    await build({
      root: racineUi,
      configFile: false,
      logLevel: "error",
      build: {
        outDir: sortie,
        emptyOutDir: true,
        target: "es2022",
        minify: false,
        lib: {
          entry: fileURLToPath(new URL("./page.mjs", import.meta.url)),
          formats: ["iife"],
          name: "KorvelBancEchanges",
          fileName: () => "banc.js",
        },
      },
    });
    return fs.readFileSync(path.join(sortie, "banc.js"), "utf8");
  } finally {
    fs.rmSync(sortie, { recursive: true, force: true });
  }
}

/** Every step in one page, `executer(expression)` answering what the expression resolves to. */
async function scenario(code, executer) {
  const etape = (nom, args = {}) =>
    executer(
      `(() => { ${code}\nreturn KorvelBancEchanges.${nom}(${JSON.stringify(args)}); })()`,
    );
  // The bundle is evaluated at each step: its module state lives on globalThis between steps.
  const tours = [];
  const imports = [];
  await etape("preparer", { parTable: PAR_TABLE });
  for (let r = 0; r < REPETITIONS; r++)
    tours.push(await etape("tourSauvegarde"));
  for (let r = 0; r < REPETITIONS; r++) imports.push(await etape("tourImport"));
  await etape("terminer");
  const md = {};
  for (const cle of Object.keys(tours[0]))
    md[cle] = mediane(tours.map((t) => t[cle]));
  for (const cle of Object.keys(imports[0]))
    md[cle] = mediane(imports.map((t) => t[cle]));
  return md;
}

function afficher(nom, md) {
  const ligne = (libelle, v, ref, cible) =>
    console.log(
      `  ${libelle.padEnd(34)} ${v.toFixed(0).padStart(7)} ms  référence ${ref
        .toFixed(0)
        .padStart(7)} ms  rapport ${(v / ref).toFixed(2)}× (cible ≤ ${cible}×)`,
    );
  console.log(
    `\n${nom} (charge ${os
      .loadavg()
      .map((v) => v.toFixed(2))
      .join(
        " ",
      )}) : texte clair ${(md.octetsClairs / 1e6).toFixed(2)} Mo, fichier ${(md.octetsFichier / 1e6).toFixed(2)} Mo, médianes de ${REPETITIONS} passages`,
  );
  ligne("Export sauvegarde 5 × 2 000", md.export, md.exportRef, 1.5);
  ligne("Restauration sauvegarde 5 × 2 000", md.restore, md.restoreRef, 1.5);
  ligne("Import paquet 10 000 fiches", md.import, md.importRef, 2);
  console.log(
    `  contre le même travail fait à nu (tables lues, JSON, chiffrement ; fichier analysé, déchiffré, tables réécrites en une transaction) :`,
  );
  console.log(
    `    export ${(md.export / md.exportComplet).toFixed(2)}× (${md.exportComplet.toFixed(0)} ms, cible ≤ 1,5×), ` +
      `restauration ${(md.restore / md.restoreComplet).toFixed(2)}× (${md.restoreComplet.toFixed(0)} ms)`,
  );
  console.log(
    `  détail : lecture des 5 tables ${md.lecture.toFixed(0)} ms, octets du fichier + Base64 ${md.fichier.toFixed(0)} ms, analyse JSON du fichier ${md.analyse.toFixed(0)} ms`,
  );
}

console.log(
  `charge de la machine (1, 5, 15 min) : ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ")}`,
);
const code = await scriptPage();
const serveur = await demarrerServeur();
try {
  const c = await dansChromiumNeuf(serveur, PIN, (page) =>
    scenario(code, (expression) => page.evaluate(expression)),
  );
  afficher("Chromium", c);
  if (!chromiumSeul) {
    const w = await dansFenetreNeuve(
      binaire,
      { prefixe: "korvel-bench-echanges-", pin: PIN },
      (executer) =>
        scenario(code, (expression) => executer(expression, "échanges")),
    );
    afficher("Fenêtre (WebKitGTK)", w);
    console.log(
      `\nfenêtre / chromium : export ${(w.export / c.export).toFixed(2)}×, restauration ${(w.restore / c.restore).toFixed(2)}×, import ${(w.import / c.import).toFixed(2)}×`,
    );
  }
} finally {
  await serveur.fermer();
}

// The checked CSV import in a real browser: a file exported by the program, saved again by
// LibreOffice Calc with a French profile (dates shortened to JJ/MM/AA, then in Windows-1252), comes
// back with the same dates; the preview lists refused lines with their reasons and lines already
// stored, and a cancelled preview saves nothing. At both sizes and in both themes, under axe-core.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { capture, id, lireTable, preparerSuite } from "./outils.mjs";
import {
  ECRANS,
  THEMES,
  attendreMessage,
  confirmerImportCsv,
  sessionModule,
} from "./module-outils.mjs";
import { verifierAxe } from "./documents-outils.mjs";

const suite = preparerSuite();
const TABLE = "budget_depenses_perso";
const DIALOGUE = id("apercu-import-csv-module1");

const ENTETE =
  "N° opération;Date;Sens;Catégorie;Motif / Description;Montant;Canal;Statut";

async function choisirFichier(page, nom, buffer) {
  await page
    .locator(id("fichier-csv-module1"))
    .setInputFiles({ name: nom, mimeType: "text/csv", buffer });
  await page.locator(DIALOGUE).waitFor();
}

/** Waits for the list's count to read `texte`, as the user would see it. */
async function attendreCompte(page, texte) {
  await page.waitForFunction(
    ([sel, t]) => document.querySelector(sel)?.textContent === t,
    [id("compte-module1"), texte],
  );
}

const textes = (page, testid) =>
  page.locator(`${DIALOGUE} ${id(testid)} li`).allTextContents();

/**
 * The file as LibreOffice Calc saves it back with a French profile: read with ";" and French
 * number and date rules, written with ";" in `jeu` (76 UTF-8, 1 Windows-1252). A profile of its
 * own in a scratch folder, so the user's and other runs' are never touched.
 */
function passerParCalc(octets, jeu) {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-calc-"));
  try {
    const profil = path.join(dossier, "profil");
    fs.mkdirSync(path.join(profil, "user"), { recursive: true });
    fs.writeFileSync(
      path.join(profil, "user", "registrymodifications.xcu"),
      `<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>fr-FR</value></prop></item>
</oor:items>
`,
    );
    const entree = path.join(dossier, "export.csv");
    fs.writeFileSync(entree, octets);
    const sortie = path.join(dossier, "sortie");
    execFileSync(
      "soffice",
      [
        `-env:UserInstallation=file://${profil}`,
        "--headless",
        "--norestore",
        "--infilter=Text - txt - csv (StarCalc):59,34,76,1,,1036",
        "--convert-to",
        `csv:Text - txt - csv (StarCalc):59,34,${jeu},1`,
        "--outdir",
        sortie,
        entree,
      ],
      {
        // No display, a home that may not be writable (CI runs as root): all in the scratch folder.
        env: { ...process.env, HOME: dossier, DISPLAY: "" },
        stdio: ["ignore", "pipe", "pipe"],
        timeout: 120_000,
      },
    );
    return fs.readFileSync(path.join(sortie, "export.csv"));
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
  }
}

// Calc is installed by the set-up script: a machine without it skips the round trip, CI never does.
function calcPresent() {
  try {
    execFileSync("soffice", ["--version"], {
      stdio: "ignore",
      timeout: 60_000,
    });
    return true;
  } catch {
    return false;
  }
}
const SANS_CALC =
  process.env.CI !== "true" && !calcPresent()
    ? "soffice absent (paquet libreoffice-calc-nogui)"
    : false;

const DEPART = [
  ENTETE,
  'CAI-1;01/12/2026;Sortie;Alimentation & Marché;"Marché ; quartier";2500.5;Wave;Validée',
  "CAI-2;28/02/2027;Entrée;Revenu / Salaire / Activité;Salaire;185000;Compte bancaire;Validée",
  "CAI-3;05/01/2027;Sortie;Transport & Téléphone;Crédit;-500;Orange Money;Imprévu",
].join("\r\n");
const CHAMPS = [
  "numero_mvt",
  "date_operation",
  "libelle_operation",
  "montant_mvt",
  "categorie",
];
const extraire = (fiches) =>
  fiches
    .map((f) => CHAMPS.map((c) => f[c]))
    .sort((a, b) => a.join().localeCompare(b.join()));

describe("import CSV contrôlé", () => {
  test(
    "un export réenregistré par LibreOffice Calc en français revient avec les mêmes dates, en UTF-8 comme en Windows-1252",
    { skip: SANS_CALC },
    async () => {
      const { contexte, page, erreurs } = await sessionModule(suite);
      await choisirFichier(page, "depart.csv", Buffer.from(DEPART));
      await confirmerImportCsv(page);
      await attendreMessage(page, "3 ligne(s) importée(s)");
      const stockees = await lireTable(page, TABLE);
      const depart = extraire(stockees);
      const deja = new Set(stockees.map((f) => f.id));
      /** The records the last import added, as `extraire` gives them. */
      const ajoutees = async () => {
        const fiches = await lireTable(page, TABLE);
        const nouvelles = fiches.filter((f) => !deja.has(f.id));
        for (const f of fiches) deja.add(f.id);
        return extraire(nouvelles);
      };
      assert.deepEqual(
        depart.map((f) => f[1]),
        ["01/12/2026", "28/02/2027", "05/01/2027"],
      );

      const [telechargement] = await Promise.all([
        page.waitForEvent("download"),
        page.locator(id("csv-export-module1")).click(),
      ]);
      const exporte = fs.readFileSync(await telechargement.path());

      const calc = passerParCalc(exporte, 76);
      const texteCalc = calc.toString("utf8");
      // What a French Calc writes: dates shortened, no byte-order mark.
      assert.match(texteCalc, /;01\/12\/26;/);
      assert.match(texteCalc, /;28\/02\/27;/);
      assert.doesNotMatch(texteCalc, /\/20(26|27)/);
      assert.notEqual(calc[0], 0xef);

      await choisirFichier(page, "calc.csv", calc);
      assert.equal(
        await page.locator(`${DIALOGUE} ${id("apercu-csv-encodage")}`).count(),
        0,
      );
      // Every reference is stored already: nothing to add unless asked.
      assert.equal(
        await page.locator(id("confirmer-import-csv")).textContent(),
        "Importer 0 ligne(s)",
      );
      assert.equal(
        (await textes(page, "apercu-csv-deja-enregistrees")).length,
        3,
      );
      await confirmerImportCsv(page, { avecDejaEnregistrees: true });
      await attendreMessage(page, "3 ligne(s) importée(s)");
      assert.deepEqual(await ajoutees(), depart);

      const ansi = passerParCalc(exporte, 1);
      assert.ok(ansi.includes(Buffer.from("March\xe9 ; quartier", "latin1")));
      await choisirFichier(page, "calc-ansi.csv", ansi);
      assert.match(
        await page
          .locator(`${DIALOGUE} ${id("apercu-csv-encodage")}`)
          .textContent(),
        /lu en Windows-1252/,
      );
      await confirmerImportCsv(page, { avecDejaEnregistrees: true });
      await attendreMessage(page, "3 ligne(s) importée(s)");
      assert.deepEqual(await ajoutees(), depart);
      await attendreCompte(page, "9 éléments");
      assert.deepEqual(erreurs, []);
      await contexte.close();
    },
  );

  test("un fichier Windows-1252 écrit à la main est lu avec ses accents, et l’aperçu le dit", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite);
    // Columns no field knows, one of them absurdly long: named short, the first ten only.
    const inconnues = [
      "Z".repeat(300),
      ...Array.from({ length: 11 }, (_, i) => `C${i}`),
    ];
    const finLigne = ";".repeat(inconnues.length);
    // 0x80 and 0x9C are "€" and "œ" in Windows-1252, control characters in Latin-1.
    const ansi = Buffer.concat([
      Buffer.from(
        `Date;Motif / Description;Montant;${inconnues.join(";")}\r\n5/1/2027;Épicerie `,
        "latin1",
      ),
      Buffer.from([0x80, 0x20, 0x9c, 0x75, 0x66, 0x73]),
      Buffer.from(`;"1 250,5"${finLigne}\r\n`, "latin1"),
    ]);
    await choisirFichier(page, "ansi.csv", ansi);
    assert.match(
      await page
        .locator(`${DIALOGUE} ${id("apercu-csv-encodage")}`)
        .textContent(),
      /lu en Windows-1252/,
    );
    assert.equal(
      await page
        .locator(`${DIALOGUE} ${id("apercu-csv-colonnes-ignorees")}`)
        .textContent(),
      `Colonne(s) ignorée(s) : « ${"Z".repeat(39)}… », « C0 », « C1 », « C2 », « C3 », « C4 », « C5 », « C6 », « C7 », « C8 » et 2 autre(s).`,
    );
    await confirmerImportCsv(page);
    await attendreMessage(page, "1 ligne(s) importée(s)");
    const [fiche] = await lireTable(page, TABLE);
    assert.deepEqual(
      [fiche.date_operation, fiche.libelle_operation, fiche.montant_mvt],
      ["05/01/2027", "Épicerie € œufs", 1250.5],
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  const REFUS = [
    ENTETE,
    "BUD-PCL-001;01/12/26;Sortie;Alimentation & Marché;Déjà là;1000;Wave;Validée",
    "SMS-1;1/12/2026;Sortie;Alimentation & Marché;Marché Total;7 500;MTN Mobile Money;Validée",
    "SMS-2;31/02/2027;Entrée;Revenu / Salaire / Activité;Salaire;185000;Wave;Validée",
    "SMS-3;2027-01-05;Sortie;Loisirs;Cinéma;3000;Espèces;Validée",
    "SMS-4;05/01/27;Sortie;Transport & Téléphone;Crédit;abc;Orange Money;Validée",
    'SMS-5;2027-01-06;Sortie;Transport & Téléphone;Taxi;"1 500,50";Espèces;Imprévu',
  ].join("\r\n");

  for (const [taille, viewport] of ECRANS)
    for (const theme of THEMES)
      test(`${taille}, ${theme} : l’aperçu montre refus et doublons, Annuler n’enregistre rien, Importer n’ajoute que les lignes acceptées`, async () => {
        const { contexte, page, erreurs } = await sessionModule(suite, {
          viewport,
          exemples: true,
          theme,
        });
        const avant = await lireTable(page, TABLE);
        const journal = (await lireTable(page, "journal")).length;

        await choisirFichier(page, "sms.csv", Buffer.from(REFUS));
        assert.deepEqual(await textes(page, "apercu-csv-refusees"), [
          "Ligne 4 — Date : La date 31/02/2027 n'existe pas dans le calendrier.",
          "Ligne 5 — Catégorie : « Loisirs » ne fait pas partie de la liste.",
          "Ligne 6 — Montant : « abc » n'est pas un nombre.",
        ]);
        assert.deepEqual(await textes(page, "apercu-csv-deja-enregistrees"), [
          "Ligne 2 — référence « BUD-PCL-001 » déjà enregistrée.",
        ]);
        const ajout = page.locator(
          `${DIALOGUE} ${id("apercu-csv-a-ajouter")} tbody tr`,
        );
        assert.deepEqual(await ajout.allInnerTexts(), [
          "3\tSMS-1\t01/12/2026\t7 500 FCFA",
          "7\tSMS-5\t06/01/2027\t1 501 FCFA",
        ]);
        assert.equal(
          await page.locator(id("confirmer-import-csv")).textContent(),
          "Importer 2 ligne(s)",
        );
        // The buttons stay in view whatever the list's length.
        assert.ok(
          await page
            .locator(id("confirmer-import-csv"))
            .evaluate((b) => b.getBoundingClientRect().bottom <= innerHeight),
        );
        await verifierAxe(page, DIALOGUE);
        await capture(page, `csv-apercu-${taille}-${theme}.png`);

        await page.locator(id("annuler-import-csv")).click();
        assert.equal(
          await attendreMessage(page, "annulé"),
          "Import CSV annulé : aucune ligne importée.",
        );
        await page.locator(DIALOGUE).waitFor({ state: "detached" });
        assert.deepEqual(await lireTable(page, TABLE), avant);
        assert.equal((await lireTable(page, "journal")).length, journal);

        await choisirFichier(page, "sms.csv", Buffer.from(REFUS));
        await confirmerImportCsv(page);
        assert.equal(
          await attendreMessage(page, "depuis le fichier"),
          "2 ligne(s) importée(s) depuis le fichier CSV. Non importée(s) : 3 ligne(s) refusée(s), 1 ligne(s) déjà enregistrée(s).",
        );
        await attendreCompte(page, "6 éléments");
        const nouvelles = (await lireTable(page, TABLE))
          .filter((f) => !avant.some((a) => a.id === f.id))
          .map((f) => [f.numero_mvt, f.date_operation, f.montant_mvt])
          .sort();
        assert.deepEqual(nouvelles, [
          ["SMS-1", "01/12/2026", 7500],
          ["SMS-5", "06/01/2027", 1500.5],
        ]);
        assert.deepEqual(erreurs, []);
        await contexte.close();
      });
});

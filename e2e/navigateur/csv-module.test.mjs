// CSV from a module screen in a real browser: import of a file with awkward cells, export as a
// download, the same file imported back, refused files, progress on a large file, the phone tools
// menu, the reader role, and the record sheet's WhatsApp summary.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import {
  attendreValeur,
  entrerAvecRole,
  id,
  lireTable,
  preparerSuite,
} from "./outils.mjs";
import {
  TELEPHONE,
  attendreMessage,
  chargerExemples,
  compte,
  confirmerImportCsv,
  nouvelleSession,
  ouvrirModule,
  photo,
  sessionModule,
  whatsAppLocal,
} from "./module-outils.mjs";

const suite = preparerSuite();
const TABLE = "budget_depenses_perso";

const ENTETE =
  "N° opération;Date;Sens;Catégorie;Motif / Description;Montant;Canal;Statut;observations";
const FICHIER = [
  ENTETE,
  'CAI-1;01/12/2026;Sortie;Tontine & Cotisation;"Tontine; quartier";25 000;Wave;Validée;simple',
  'CAI-2;02/12/2026;Entrée;Revenu / Salaire / Activité;"Prime ""fin d\'année""";"12,5";Espèces;Validée;',
  'CAI-3;03/12/2026;Sortie;Alimentation & Marché;Marché;-500;Espèces;Imprévu;"Ligne 1\r\nLigne 2 ; suite"',
].join("\r\n");

const CHAMPS = [
  "numero_mvt",
  "libelle_operation",
  "montant_mvt",
  "observations",
];
const extraire = (fiches) =>
  fiches
    .map((f) => CHAMPS.map((c) => f[c]))
    .sort((a, b) => String(a[0]).localeCompare(String(b[0])));

async function importer(page, nom, contenu) {
  await page.locator(id("fichier-csv-module1")).setInputFiles({
    name: nom,
    mimeType: "text/csv",
    buffer: Buffer.isBuffer(contenu)
      ? contenu
      : Buffer.from("\uFEFF" + contenu, "utf8"),
  });
}

describe("CSV depuis l’écran module", () => {
  test("import, export téléchargé, ré-import du même fichier en nouvelles fiches", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite);
    assert.equal(
      await page.locator(id("csv-export-module1")).isDisabled(),
      true,
    );

    await importer(page, "saisie.csv", FICHIER);
    await confirmerImportCsv(page);
    assert.equal(
      await attendreMessage(page, "importée"),
      "3 ligne(s) importée(s) depuis le fichier CSV.",
    );
    assert.equal(await compte(page, "module1"), "3 éléments");
    const importees = await lireTable(page, TABLE);
    assert.deepEqual(extraire(importees), [
      ["CAI-1", "Tontine; quartier", 25000, "simple"],
      ["CAI-2", 'Prime "fin d\'année"', 12.5, ""],
      ["CAI-3", "Marché", -500, "Ligne 1\r\nLigne 2 ; suite"],
    ]);
    const creations = (await lireTable(page, "journal")).filter(
      (e) => e.action === "CREATION",
    );
    assert.equal(creations.length, 3);

    // No native bridge in this browser: the export is a download.
    const [telechargement] = await Promise.all([
      page.waitForEvent("download"),
      page.locator(id("csv-export-module1")).click(),
    ]);
    const jour = new Date();
    const nom = `module1-${String(jour.getDate()).padStart(2, "0")}-${String(jour.getMonth() + 1).padStart(2, "0")}-${jour.getFullYear()}.csv`;
    assert.equal(telechargement.suggestedFilename(), nom);
    assert.equal(
      await attendreMessage(page, "exportée"),
      `3 ligne(s) CSV exportée(s). Fichier « ${nom} » téléchargé.`,
    );
    const exporte = fs.readFileSync(await telechargement.path());
    assert.deepEqual([...exporte.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.ok(
      exporte.toString("utf8").includes('"Ligne 1\r\nLigne 2 ; suite"'),
    );

    // The same references are stored already: the preview sets them apart, and adds them only
    // when asked, as new records.
    await importer(page, nom, exporte);
    await confirmerImportCsv(page, { avecDejaEnregistrees: true });
    await attendreMessage(page, "3 ligne(s) importée(s)");
    assert.equal(await compte(page, "module1"), "6 éléments");
    const toutes = await lireTable(page, TABLE);
    assert.equal(new Set(toutes.map((f) => f.id)).size, 6);
    const nouvelles = toutes.filter(
      (f) => !importees.some((i) => i.id === f.id),
    );
    assert.deepEqual(extraire(nouvelles), extraire(importees));
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un fichier UTF-16 ou mal cité n’importe rien et le dit", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite, {
      exemples: true,
    });
    const utf16 = Buffer.from(
      "\uFEFFDate;Motif / Description\n01/12/2026;Épicerie\n",
      "utf16le",
    );
    await importer(page, "utf16.csv", utf16);
    assert.match(
      await attendreMessage(page, "UTF-8 :"),
      /n'est pas encodé en UTF-8/,
    );
    await importer(
      page,
      "cite.csv",
      'Date;Motif / Description\n01/12/2026;"sans fin\n02/12/2026;x\n',
    );
    assert.match(
      await attendreMessage(page, "guillemet"),
      /ligne 2 n'est jamais refermé\. Aucune ligne importée\./,
    );
    await importer(page, "vide.csv", "Date;Montant\r\n");
    assert.equal(
      await attendreMessage(page, "aucune donnée"),
      "Le fichier CSV ne contient aucune donnée à importer.",
    );
    assert.equal(await compte(page, "module1"), "4 éléments (exemples)");
    assert.equal((await lireTable(page, TABLE)).length, 4);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un gros fichier montre sa progression puis son total", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite);
    const lignes = Array.from(
      { length: 3000 },
      (_, i) =>
        `GROS-${i};01/12/2026;Sortie;Alimentation & Marché;Achat ${i};${i};Espèces;Validée;`,
    );
    await importer(page, "gros.csv", [ENTETE, ...lignes].join("\r\n"));
    await confirmerImportCsv(page);
    // Seen part-way: the screen repainted while the import was running.
    const partiel = await page.waitForFunction((sel) => {
      const ligne = document.querySelector(sel);
      const barre = ligne?.querySelector("progress");
      return (
        barre && barre.value > 0 && barre.value < barre.max && ligne.textContent
      );
    }, id("progression-import-module1"));
    assert.match(
      await partiel.jsonValue(),
      /^Import CSV : \d+ \/ 3000 ligne\(s\)…$/,
    );
    await photo(page, "csv-import-progression-bureau.png");
    assert.equal(
      await attendreMessage(page, "depuis le fichier"),
      "3000 ligne(s) importée(s) depuis le fichier CSV.",
    );
    assert.equal(
      await page.locator(id("progression-import-module1")).count(),
      0,
    );
    assert.equal((await lireTable(page, TABLE)).length, 3000);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("sur téléphone les outils sont dans « Outils ▾ », qui se referme après usage", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite, {
      viewport: TELEPHONE,
      exemples: true,
    });
    const bouton = page.locator(id("btn-outils-mobile"));
    assert.equal(await bouton.textContent(), "Outils ▾");
    assert.equal(
      await page.locator(id("csv-export-module1")).isVisible(),
      false,
    );
    await bouton.click();
    await attendreValeur(() => bouton.textContent(), "Outils ▴");
    assert.equal(await bouton.getAttribute("class"), "korvel-bouton-principal");
    await photo(page, "csv-outils-telephone.png");
    await Promise.all([
      page.waitForEvent("download"),
      page.locator(id("csv-export-module1")).click(),
    ]);
    await attendreMessage(page, "4 ligne(s) CSV exportée(s).");
    assert.equal(await bouton.textContent(), "Outils ▾");
    assert.equal(
      await page.locator(id("csv-export-module1")).isVisible(),
      false,
    );

    // Importing from the menu: the menu closes at the click; the import's progress line stays
    // in sight below the closed menu until the end.
    await bouton.click();
    const [selecteur] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.locator(id("csv-import-module1")).click(),
    ]);
    const lignes = Array.from(
      { length: 2000 },
      (_, i) =>
        `TEL-${i};01/12/2026;Sortie;Alimentation & Marché;Achat ${i};${i};Espèces;Validée;`,
    );
    await selecteur.setFiles({
      name: "telephone.csv",
      mimeType: "text/csv",
      buffer: Buffer.from([ENTETE, ...lignes].join("\r\n"), "utf8"),
    });
    await confirmerImportCsv(page);
    await page.waitForFunction(
      (sel) => {
        const barre = document.querySelector(sel);
        return (
          barre &&
          barre.checkVisibility() &&
          barre.value > 0 &&
          barre.value < barre.max
        );
      },
      `${id("progression-import-module1")} progress`,
    );
    assert.equal(await bouton.textContent(), "Outils ▾");
    assert.equal(
      await attendreMessage(page, "importée"),
      "2000 ligne(s) importée(s) depuis le fichier CSV.",
    );
    assert.equal(await compte(page, "module1"), "2004 éléments");
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un lecteur exporte mais n’importe pas ; la fiche partage son récapitulatif sur WhatsApp", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await whatsAppLocal(contexte);
    await chargerExemples(page);
    await entrerAvecRole(page, "lecteur", "agent-lecteur");
    await page.locator(id("accueil")).waitFor();
    await ouvrirModule(page, "module1");
    assert.equal(await page.locator(id("csv-import-module1")).count(), 0);
    assert.equal(
      await page.locator(id("csv-export-module1")).isEnabled(),
      true,
    );

    await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .first()
      .getByText("Ouvrir")
      .click();
    await page.locator(id("fiche-module1")).waitFor();
    const [fenetre] = await Promise.all([
      page.waitForEvent("popup"),
      page.locator(id("whatsapp-fiche-module1")).click(),
    ]);
    assert.equal(
      await attendreMessage(page, "WhatsApp"),
      "WhatsApp ouvert avec le récapitulatif de la fiche.",
    );
    const adresse = new URL(fenetre.url());
    // No recipient: WhatsApp lets the user pick the contact.
    assert.equal(`${adresse.origin}${adresse.pathname}`, "https://wa.me/");
    const texte = adresse.searchParams.get("text");
    assert.ok(
      texte.startsWith(
        "*Mon Entreprise — Opération budget*\n- N° opération : BUD-PCL-",
      ),
      texte,
    );
    assert.match(texte, /\n- Montant : \d{1,3}( \d{3})* FCFA\n/);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

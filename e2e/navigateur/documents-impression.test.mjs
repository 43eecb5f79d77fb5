// Printing and PDF export from the record sheet and the list in Chromium: the print document
// written into its hidden frame (record text escaped), and the PDF files the browser downloads.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { preparerSuite } from "./outils.mjs";
import {
  id,
  message,
  nouvelleSession,
  ouvrirModule,
} from "./module-outils.mjs";
import {
  imagesFicheVierge,
  operations,
  semerFiches,
} from "./documents-outils.mjs";

const suite = preparerSuite();
const HOSTILE = `<img src=x onerror="window.__pirate=1">&"</td>`;

async function telecharger(page, clic) {
  const [fichier] = await Promise.all([page.waitForEvent("download"), clic()]);
  const chemin = path.join(
    fs.mkdtempSync(path.join(os.tmpdir(), "korvel-dl-")),
    fichier.suggestedFilename(),
  );
  await fichier.saveAs(chemin);
  return {
    nom: fichier.suggestedFilename(),
    info: execFileSync("pdfinfo", [chemin], { encoding: "utf8" }),
    texte: execFileSync("pdftotext", [chemin, "-"], {
      encoding: "utf8",
    }).replace(/\s+/g, " "),
  };
}

describe("impression et PDF", () => {
  test("la fiche s’imprime dans un cadre caché avec le texte saisi échappé, et s’exporte en PDF", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill(HOSTILE);
    await page.locator(id("champ-montant_mvt")).fill("2500");
    await page.locator(id("bouton-enregistrer")).click();
    await page
      .locator(id("liste-module1"))
      .getByRole("button", { name: "Ouvrir" })
      .click();
    await page.locator(id("fiche-module1")).waitFor();

    await page.locator(id("imprimer-module1")).click();
    const cadre = page.locator("iframe[data-impression-korvel]");
    await cadre.waitFor({ state: "attached" });
    const doc = await cadre.evaluate((f) => ({
      titre: f.contentDocument.title,
      lang: f.contentDocument.documentElement.lang,
      feuille: f.contentDocument.querySelector("style").textContent,
      cellules: [...f.contentDocument.querySelectorAll("tbody td")].map(
        (td) => td.textContent,
      ),
      images: f.contentDocument.querySelectorAll("img").length,
      scripts: f.contentDocument.querySelectorAll("script").length,
      pied: f.contentDocument.querySelector(".ftr").textContent,
      visible: getComputedStyle(f).visibility,
    }));
    assert.equal(doc.titre, "Opération budget");
    assert.equal(doc.lang, "fr");
    assert.ok(doc.feuille.includes("@page{size:A4 portrait;margin:12mm}"));
    assert.ok(
      doc.cellules.includes(HOSTILE),
      "the hostile value shows as plain text",
    );
    assert.equal(doc.images, 0);
    assert.equal(doc.scripts, 0);
    assert.equal(doc.pied, "A4 Portrait · Page 1 / 1");
    assert.equal(doc.visible, "hidden");
    assert.equal(await page.evaluate(() => window.__pirate), undefined);
    await page
      .locator(`${id("message-info-module")}:has-text("imprimante")`)
      .waitFor();
    assert.equal(
      await message(page),
      "Aperçu d'impression A4 envoyé vers l'imprimante. (Portrait (A4 vertical))",
    );
    // The frame is removed a few seconds later.
    await cadre.waitFor({ state: "detached" });

    // Landscape sheet exported as a real PDF.
    await page.locator(id("orientation-fiche-landscape")).click();
    const pdf = await telecharger(page, () =>
      page.locator(id("pdf-module1")).click(),
    );
    assert.match(pdf.nom, /^module1-landscape-\d{13}\.pdf$/);
    assert.match(pdf.info, /841\.89 x 595\.28/);
    assert.ok(pdf.texte.includes(HOSTILE), "the PDF prints the value as typed");
    assert.ok(pdf.texte.includes("2 500 FCFA"));
    assert.equal(
      await message(page),
      `Fichier « ${pdf.nom} » téléchargé. (Paysage (A4 horizontal))`,
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("fiche vierge et sélection en PDF depuis la liste", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await semerFiches(page, "budget_depenses_perso", operations(3));
    await ouvrirModule(page, "module1");

    // Until the list orientation changes during the visit, the blank form takes its own memory.
    const premiere = await telecharger(page, () =>
      page.locator(id("fiche-vierge-module1")).click(),
    );
    assert.equal(premiere.nom, "fiche-vierge-module1-landscape.pdf");
    assert.match(premiere.info, /841\.89 x 595\.28/);
    // Then the list orientation chosen decides it.
    await page.locator(id("orientation-liste-portrait")).click();
    const vierge = await telecharger(page, () =>
      page.locator(id("fiche-vierge-module1")).click(),
    );
    assert.equal(vierge.nom, "fiche-vierge-module1-portrait.pdf");
    assert.match(vierge.info, /595\.28 x 841\.89/);
    assert.match(
      vierge.texte,
      /Repère N° opération Date Sens Catégorie Motif \/ Description Reporté/,
    );
    assert.ok(vierge.texte.includes("Réf. app"));
    assert.ok(!vierge.texte.includes("Fait à"));
    assert.equal(
      await message(page),
      `Fichier « ${vierge.nom} » téléchargé. (Portrait (A4 vertical))`,
    );

    const cases = page.locator(
      `${id("liste-module1")} tbody tr[data-ligne] input[type=checkbox]`,
    );
    await cases.nth(0).check();
    await cases.nth(2).check();
    const selection = await telecharger(page, () =>
      page.locator(id("pdf-selection-module1")).click(),
    );
    assert.match(selection.nom, /^module1-portrait-\d{13}\.pdf$/);
    assert.match(selection.texte, /SÉLECTION/);
    assert.match(selection.texte, /TOTAL \(2\)/);
    assert.equal((selection.texte.match(/OP-00\d/g) ?? []).length, 2);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un logo déjà stocké (une sauvegarde, une version passée) en WebP ou trop grand est imprimé réduit dans le PDF", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    for (const [type, largeur, hauteur] of [
      ["image/webp", 800, 400],
      ["image/png", 2400, 1200],
    ]) {
      // The record as a restore writes it, with a picture from the browser's own encoder.
      await page.evaluate(
        ({ type, largeur, hauteur }) =>
          new Promise((ok, ko) => {
            const c = document.createElement("canvas");
            c.width = largeur;
            c.height = hauteur;
            const x = c.getContext("2d");
            x.fillStyle = "#E8A808";
            x.fillRect(0, 0, largeur, hauteur);
            const logo = c.toDataURL(type, 0.9);
            if (!logo.startsWith(`data:${type};`))
              ko(new Error(logo.slice(0, 30)));
            const r = indexedDB.open("korvel_com_korvel_pecule");
            r.onerror = () => ko(r.error);
            r.onsuccess = () => {
              const tx = r.result.transaction("parametres", "readwrite");
              const table = tx.objectStore("parametres");
              const lecture = table.get("structure");
              lecture.onsuccess = () =>
                table.put({
                  cle: "structure",
                  valeur: {
                    ...lecture.result.valeur,
                    afficherLogo: true,
                    logoDataUrl: logo,
                  },
                });
              tx.oncomplete = () => {
                r.result.close();
                ok();
              };
              tx.onerror = () => ko(tx.error);
            };
          }),
        { type, largeur, hauteur },
      );
      // The session outlives a reload: the record is read again at start-up.
      await page.reload();
      await page.locator(id("accueil")).waitFor();
      await ouvrirModule(page, "module1");
      const images = await imagesFicheVierge(page, "module1");
      // The canvas's PNG keeps an alpha channel: the engine writes it as a soft mask.
      assert.deepEqual(
        images,
        [
          ["image", "600", "300"],
          ["smask", "600", "300"],
        ],
        type,
      );
    }
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

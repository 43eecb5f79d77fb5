// The cell alignment toolbar of a module list in Chromium: targeting by click and double click,
// cell and column scope, the density with no target, the stored model and its count, reset.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { attendreValeur, preparerSuite } from "./outils.mjs";
import {
  id,
  nouvelleSession,
  ouvrirModule,
  photo,
  TELEPHONE,
} from "./module-outils.mjs";
import { operations, semerFiches, verifierAxe } from "./documents-outils.mjs";

const suite = preparerSuite();
const bouton = (page) => page.locator(id("alignement-cellules-module1"));
const cible = (page) => page.locator(id("align-cible-label")).textContent();
const entete = (page, cle) =>
  page.locator(`${id("liste-module1")} th[data-col-key="${cle}"]`);
const cellules = (page, cle) =>
  page.locator(`${id("liste-module1")} td[data-cell-key$="::${cle}"]`);
const attributs = (loc, nom) =>
  loc.evaluateAll((els, n) => els.map((e) => e.getAttribute(n)), nom);
const stocke = (page) =>
  page.evaluate(() =>
    JSON.parse(localStorage.getItem("korvel-table-align-v1") ?? "null"),
  );

describe("alignement des cellules", () => {
  test("cellule, colonne, densité sans cible, compteur et réinitialisation", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await semerFiches(page, "budget_depenses_perso", operations(3));
    await ouvrirModule(page, "module1");
    assert.equal(await bouton(page).textContent(), "Alignement");
    assert.equal(
      await entete(page, "montant_mvt").getAttribute("title"),
      "Cliquer pour trier (double-clic pour aligner)",
    );
    // Defaults: reference and date centred, text left, amount right.
    assert.deepEqual(
      await attributs(
        page
          .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
          .first()
          .locator("td[data-align-h]"),
        "data-align-h",
      ),
      ["center", "center", "left", "left", "left", "right"],
    );

    // Turning the mode on targets the first shown row's first column, scope "Cellule".
    await bouton(page).click();
    await page.locator(id("barre-alignement-cellules")).waitFor();
    const premiereLigne = await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .first()
      .getAttribute("data-id");
    assert.equal(await cible(page), "Ligne 1 · N° opération");
    assert.equal(
      await page
        .locator(id("align-portee-cellule"))
        .getAttribute("aria-pressed"),
      "true",
    );
    assert.ok(
      await page
        .locator(`td[data-cell-key="${premiereLigne}::numero_mvt"]`)
        .evaluate((td) => td.classList.contains("cell-align-active")),
    );
    assert.equal(
      await page.locator(id("align-h-center")).getAttribute("aria-pressed"),
      "true",
    );

    // A header click targets the header, scope "Colonne"; "Droite" with scope "Cellule" moves the header only.
    await entete(page, "libelle_operation").click();
    await attendreValeur(() => cible(page), "En-tête · Motif / Description");
    assert.equal(
      await page
        .locator(id("align-portee-colonne"))
        .getAttribute("aria-pressed"),
      "true",
    );
    assert.equal(
      await entete(page, "libelle_operation").getAttribute("title"),
      "Cliquer pour aligner cette colonne",
    );
    await page.locator(id("align-portee-cellule")).click();
    await page.locator(id("align-h-right")).click();
    await attendreValeur(
      () =>
        entete(page, "libelle_operation").evaluate((th) => th.style.textAlign),
      "right",
    );
    assert.deepEqual(
      await attributs(cellules(page, "libelle_operation"), "data-align-h"),
      ["left", "left", "left"],
    );
    assert.equal(await bouton(page).textContent(), "Alignement (1)");

    // Scope "Colonne": every body cell without its own setting follows; a cell setting wins.
    await page
      .locator(`td[data-cell-key="${premiereLigne}::libelle_operation"]`)
      .click();
    await attendreValeur(() => cible(page), "Ligne 1 · Motif / Description");
    await page.locator(id("align-v-bottom")).click();
    await page.locator(id("align-h-left")).click();
    await entete(page, "libelle_operation").click();
    await page.locator(id("align-h-center")).click();
    assert.deepEqual(
      await attributs(cellules(page, "libelle_operation"), "data-align-h"),
      ["left", "center", "center"],
    );
    assert.deepEqual(
      await attributs(cellules(page, "libelle_operation"), "data-align-v"),
      ["bottom", "middle", "middle"],
    );
    assert.equal(
      await entete(page, "libelle_operation").evaluate(
        (th) => th.style.textAlign,
      ),
      "right",
    );
    assert.equal(await bouton(page).textContent(), "Alignement (3)");

    // No target (the targeted row filtered away): only "Marges" acts, as the module density.
    await page
      .locator(`td[data-cell-key="${premiereLigne}::numero_mvt"]`)
      .click();
    await page.locator(id("recherche-module1")).fill("Achat 3");
    await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .first()
      .waitFor();
    await page.waitForFunction(
      () => document.querySelectorAll("tbody tr[data-ligne]").length === 1,
    );
    assert.equal(await cible(page), "Cliquez sur une cellule du tableau");
    assert.ok(await page.locator(id("align-h-left")).isDisabled());
    assert.ok(await page.locator(id("align-v-top")).isDisabled());
    await page.locator(id("align-pad-confort")).click();
    const confort = page.locator(`td[data-cell-key$="::categorie"]`);
    assert.equal(await confort.getAttribute("data-align-pad"), "confort");
    assert.equal(await confort.evaluate((td) => td.style.padding), "14px 16px");
    assert.equal(await bouton(page).textContent(), "Alignement (4)");
    assert.deepEqual(Object.keys(await stocke(page)), ["module1"]);
    assert.equal((await stocke(page)).module1.densiteGlobale, "confort");
    await verifierAxe(page, '[data-testid="barre-alignement-cellules"]');
    await photo(page, "alignement-1280x800.png");

    await page.locator(id("align-reset")).click();
    await attendreValeur(() => bouton(page).textContent(), "Alignement");
    assert.deepEqual((await stocke(page)).module1, {
      densiteGlobale: "normal",
      colonnes: {},
      cellules: {},
    });
    assert.equal(await confort.getAttribute("data-align-pad"), "normal");

    // Mode off: a double click on a cell turns it on and targets that cell.
    await bouton(page).click();
    await page
      .locator(id("barre-alignement-cellules"))
      .waitFor({ state: "detached" });
    await page.locator(`td[data-cell-key$="::montant_mvt"]`).dblclick();
    await page.locator(id("barre-alignement-cellules")).waitFor();
    assert.equal(await cible(page), "Ligne 1 · Montant");
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un modèle stocké invalide se lit comme le défaut ; le mode alignement montre la table complète sur téléphone", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await page.evaluate(() =>
      localStorage.setItem(
        "korvel-table-align-v1",
        JSON.stringify({
          module1: {
            densiteGlobale: "large",
            colonnes: { montant_mvt: { h: "middle" } },
          },
        }),
      ),
    );
    await semerFiches(page, "budget_depenses_perso", operations(2));
    await ouvrirModule(page, "module1");
    await page.locator(id("btn-outils-mobile")).click();
    await attendreValeur(() => bouton(page).textContent(), "Alignement");
    await bouton(page).click();
    // Using a tool closes the menu; the full table replaces the compact one.
    await page
      .locator(id("btn-outils-mobile"))
      .filter({ hasText: "Outils ▾" })
      .waitFor();
    await page.locator(id("barre-alignement-cellules")).waitFor();
    assert.equal(
      await page
        .locator(`${id("liste-module1")}.korvel-table-complete`)
        .count(),
      1,
    );
    assert.deepEqual(
      await attributs(cellules(page, "montant_mvt"), "data-align-pad"),
      ["normal", "normal"],
    );
    assert.deepEqual(
      await attributs(cellules(page, "montant_mvt"), "data-align-h"),
      ["right", "right"],
    );
    await photo(page, "alignement-390x844.png");
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

// A database written by the first release (schema version 1) on a profile on disk: the current
// interface opens it at its own version, and the household finds its records and its journal.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import {
  finAnimations,
  demarrerServeur,
  deverrouiller,
  id,
  lireTable,
  nouveauDossierProfil,
  ouvrirProfil,
  racineUi,
} from "./outils.mjs";

const baseV1 = JSON.parse(
  fs.readFileSync(
    path.join(racineUi, "src/core/magasin/fixtures/base-v1.json"),
    "utf8",
  ),
);
const axe = createRequire(path.join(racineUi, "package.json")).resolve(
  "axe-core/axe.min.js",
);

test("the records and journal of a version 1 database survive the upgrade", async () => {
  const serveur = await demarrerServeur();
  const dossier = nouveauDossierProfil();
  try {
    // First run: the version 1 database, written as that release laid it out.
    let contexte = await ouvrirProfil(dossier);
    let page = await contexte.newPage();
    await page.goto(`${serveur.adresse}hors-application`);
    await page.evaluate(
      (f) =>
        new Promise((ok, ko) => {
          const r = indexedDB.open(f.nom, f.version);
          r.onupgradeneeded = () => {
            for (const t of f.tables) {
              const store = r.result.createObjectStore(t.nom, {
                keyPath: t.clePrimaire,
              });
              for (const i of t.index) store.createIndex(i.nom, i.chemin);
            }
          };
          r.onerror = () => ko(r.error);
          r.onsuccess = () => {
            const tx = r.result.transaction(
              f.tables.map((t) => t.nom),
              "readwrite",
            );
            for (const t of f.tables)
              for (const l of t.lignes) tx.objectStore(t.nom).put(l);
            tx.oncomplete = () => {
              r.result.close();
              ok();
            };
            tx.onerror = () => ko(tx.error);
          };
        }),
      baseV1,
    );
    await contexte.close();

    // Second run, same profile: the current interface.
    contexte = await ouvrirProfil(dossier);
    page = await contexte.newPage();
    await page.goto(serveur.adresse);
    await page.locator(id("login-pin")).waitFor();
    await deverrouiller(page, "Ana", "123456");
    await page.locator(id("accueil")).waitFor();
    assert.match(
      await page.locator(id("accueil")).textContent(),
      /Foyer Mabiala/,
    );

    await page.locator(id("nav-module1")).click();
    await page.locator(id("liste-module1")).getByText("Marché Total").waitFor();
    const budgetV1 = baseV1.tables.find(
      (t) => t.nom === "budget_depenses_perso",
    ).lignes;
    assert.equal(
      await page.locator(`${id("liste-module1")} tr[data-ligne]`).count(),
      budgetV1.length,
    );
    assert.deepEqual(
      (await lireTable(page, "budget_depenses_perso")).map((f) => f.id).sort(),
      budgetV1.map((f) => f.id).sort(),
    );

    await page.locator(id("nav-journal")).click();
    await page.locator(id("btn-verifier-journal")).click();
    const journalV1 = baseV1.tables.find((t) => t.nom === "journal").lignes;
    await page
      .getByText(`Chaîne SHA-256 intacte (${journalV1.length} entrées).`)
      .waitFor();

    const version = await page.evaluate(
      () =>
        new Promise((ok) => {
          const r = indexedDB.open("korvel_com_korvel_pecule");
          r.onsuccess = () => {
            r.result.close();
            ok(r.result.version);
          };
        }),
    );
    assert.ok(version > baseV1.version, `version ${version}`);

    await page.addScriptTag({ path: axe });
    await finAnimations(page);
    const graves = await page.evaluate(async () => {
      const r = await window.axe.run(document);
      return r.violations
        .filter((v) => v.impact === "serious" || v.impact === "critical")
        .map((v) => v.id);
    });
    assert.deepEqual(graves, []);
    await contexte.close();
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
    await serveur.fermer();
  }
});

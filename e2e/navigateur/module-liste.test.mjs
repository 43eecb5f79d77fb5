// The module list screen in Chromium: counts and indicators, search and filter, sorting,
// selection with bulk deletion, the record sheet, Back, and the compact table on a phone.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { attendreValeur, lireTable, preparerSuite } from "./outils.mjs";
import { remplir } from "./volume-module1.mjs";
import {
  BUREAU,
  TELEPHONE,
  chargerExemples,
  compte,
  id,
  indicateurs,
  lignes,
  message,
  nouvelleSession,
  ouvrirModule,
  photo,
} from "./module-outils.mjs";

const NOM_M1 =
  "Budget quotidien, revenus irréguliers, dépenses foyer, tontines et obligations sociales";

const suite = preparerSuite();

async function creerOperation(page, libelle, montant) {
  await page.locator(id("ajouter-module1")).click();
  await page.locator(id("champ-libelle_operation")).fill(libelle);
  await page.locator(id("champ-montant_mvt")).fill(String(montant));
  await page.locator(id("bouton-enregistrer")).click();
  await page.locator(id("liste-module1")).waitFor();
}

describe("liste d’un module", () => {
  test("comptes et indicateurs : vide, exemples seuls, puis une fiche réelle", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module1");
    assert.equal(await compte(page, "module1"), "0 élément");
    assert.equal(
      await page.locator(`${id("liste-vide")} p`).textContent(),
      `Aucun élément enregistré dans ${NOM_M1}.`,
    );
    assert.equal(
      await page.locator(id("liste-vide")).getByRole("button").textContent(),
      "Créer le premier élément",
    );

    await page.locator(id("nav-accueil")).click();
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    assert.equal(await compte(page, "module1"), "4 éléments (exemples)");
    assert.deepEqual(await indicateurs(page), [
      "185 000 FCFA",
      "113 500 FCFA",
      "71 500 FCFA",
      "2",
    ]);
    await photo(page, "module-liste-1280x800.png");

    await creerOperation(page, "Vente de charbon", 10000);
    await attendreValeur(
      () => message(page),
      "Enregistrement créé avec succès.",
    );
    await attendreValeur(() => compte(page, "module1"), "5 éléments");
    // Examples stop counting once a real record is shown.
    await attendreValeur(
      () => indicateurs(page),
      ["10 000 FCFA", "0 FCFA", "10 000 FCFA", "1"],
    );
    const stockees = (await lireTable(page, "budget_depenses_perso")).filter(
      (f) => !f.est_exemple,
    );
    assert.equal(stockees.length, 1);
    assert.equal(stockees[0].montant_mvt, 10000);
    assert.equal(stockees[0].version_enregistrement, 1);

    // Search narrowed to one example: the examples count again.
    await page.locator(id("recherche-module1")).fill("ÉLEC");
    await attendreValeur(() => compte(page, "module1"), "1 élément (exemples)");
    await attendreValeur(
      () => indicateurs(page),
      ["0 FCFA", "60 000 FCFA", "-60 000 FCFA", "0"],
    );
    await page.locator(id("recherche-module1")).fill("charbon");
    await attendreValeur(() => compte(page, "module1"), "1 élément");

    await page.locator(id("recherche-module1")).fill("tontine");
    await page.locator(id("filtre-module1")).selectOption("Validée");
    await attendreValeur(
      async () => (await lignes(page, "module1")).map((l) => l[0]),
      ["EXEMPLEBUD-PCL-003", "EXEMPLEBUD-PCL-001"],
    );
    await page.locator(id("recherche-module1")).fill("introuvable");
    await attendreValeur(() => compte(page, "module1"), "0 élément");
    const sansResultat = page.locator(id("liste-sans-resultat"));
    assert.equal(
      await sansResultat.locator("p").textContent(),
      "Aucun résultat ne correspond à votre recherche ou à vos filtres.",
    );
    await sansResultat
      .getByRole("button", { name: "Effacer les filtres" })
      .click();
    await attendreValeur(
      () => page.locator(id("recherche-module1")).inputValue(),
      "",
    );
    await attendreValeur(
      () => page.locator(id("filtre-module1")).inputValue(),
      "TOUS",
    );
    await attendreValeur(() => compte(page, "module1"), "5 éléments");

    // The list state is remembered while visiting another screen.
    await page.locator(id("recherche-module1")).fill("sortie");
    await page.locator(id("nav-module2")).click();
    await page.locator(id("nav-module1")).click();
    await attendreValeur(
      () => page.locator(id("recherche-module1")).inputValue(),
      "sortie",
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("tri par en-tête, numérique pour les montants, chronologique pour les dates", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    const entete = (texte) =>
      page.locator(`${id("liste-module1")} thead button`, { hasText: texte });
    await entete("Montant").click();
    await attendreValeur(
      () => entete("Montant").textContent(),
      "Montant [A-Z]",
    );
    assert.equal(await entete("Date").textContent(), "Date");
    await attendreValeur(
      async () => (await lignes(page, "module1")).map((l) => l[5]),
      ["18 500 FCFA", "35 000 FCFA", "60 000 FCFA", "185 000 FCFA"],
    );
    await entete("Montant").click();
    await attendreValeur(
      () => entete("Montant").textContent(),
      "Montant [Z-A]",
    );
    await attendreValeur(
      async () => (await lignes(page, "module1"))[0]?.[5],
      "185 000 FCFA",
    );

    await ouvrirModule(page, "module5");
    assert.equal(
      await page
        .locator(`${id("liste-module5")} thead button`, {
          hasText: "Date promise",
        })
        .textContent(),
      "Date promise [A-Z]",
    );
    assert.deepEqual(
      (await lignes(page, "module5")).map((l) => l[1]),
      ["25/11/2026", "05/12/2026", "15/12/2026"],
    );

    await page
      .locator(id("liste-module5"))
      .getByRole("button", { name: "Ouvrir", exact: true })
      .first()
      .click();
    const fiche = page.locator(id("fiche-module5"));
    assert.equal(
      await fiche.locator("h3").textContent(),
      "Fiche Dette ou créance — CRE-PCL-002",
    );
    assert.equal(
      await fiche.locator(".korvel-fiche-tete .korvel-statut").textContent(),
      "Échu — Relancer",
    );
    assert.equal(
      await fiche.locator('[data-cle="reste_a_payer"] dd').textContent(),
      "25 000 FCFA",
    );
    await photo(page, "module-fiche-1280x800.png");
    await contexte.close();
  });

  test("tout sélectionner puis filtrer : la suppression emporte aussi les fiches cachées", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    await page.locator(id("tout-selectionner")).check();
    const supprimer = page.locator(id("supprimer-selection-module1"));
    await attendreValeur(() => supprimer.textContent(), "Supprimer (4)");

    await page.locator(id("filtre-module1")).selectOption("Validée");
    await attendreValeur(async () => (await lignes(page, "module1")).length, 2);
    assert.equal(await supprimer.textContent(), "Supprimer (4)");
    assert.equal(
      await page.locator(id("tout-selectionner")).isChecked(),
      false,
    );

    await supprimer.click();
    const dialogue = page.getByRole("dialog", {
      name: "Confirmer la suppression",
    });
    assert.equal(
      (await dialogue.locator("p").textContent()).trim(),
      "Voulez-vous supprimer définitivement 4 élément(s) sélectionné(s) ? Cette opération est enregistrée dans le journal d'audit SHA-256.",
    );
    assert.equal(
      await dialogue.locator("strong").textContent(),
      "4 élément(s) sélectionné(s)",
    );
    await page.keyboard.press("Escape");
    await dialogue.waitFor({ state: "detached", timeout: 5000 });
    // Escape in the frame the dialog first shows in closes it too.
    await supprimer.click();
    await page.keyboard.press("Escape");
    await dialogue.waitFor({ state: "detached", timeout: 5000 });
    await supprimer.click();
    await dialogue.getByRole("button", { name: "Annuler" }).click();
    await dialogue.waitFor({ state: "detached", timeout: 5000 });
    assert.equal((await lireTable(page, "budget_depenses_perso")).length, 4);

    await supprimer.click();
    // Two presses in a row: one deletion, one journal entry.
    await page.locator(id("confirmer-suppression")).evaluate((b) => {
      b.click();
      b.click();
    });
    await attendreValeur(
      () => message(page),
      "4 élément(s) supprimé(s) définitivement.",
    );
    assert.equal((await lireTable(page, "budget_depenses_perso")).length, 0);
    await page.locator(id("barre-selection")).waitFor({ state: "detached" });
    const journal = await lireTable(page, "journal");
    assert.equal(
      journal.filter(
        (e) => e.action === "SUPPRESSION_GROUPEE" && e.details === "nb=4",
      ).length,
      1,
    );
    await page.locator(`${id("message-info-module")} button`).click();
    await page
      .locator(id("message-info-module"))
      .waitFor({ state: "detached" });
    await contexte.close();
  });

  test("fiche détaillée : Retour vers la liste puis hors de l’écran, suppression de la fiche ouverte", async () => {
    // A tablet width gives the header's Back button, the frame's own Back.
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      { width: 900, height: 800 },
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    // Too narrow for six columns: the table scrolls sideways instead of squeezing text columns away.
    const largeurs = await page
      .locator(`${id("liste-module1")} thead th`)
      .evaluateAll((ths) => ths.map((th) => th.offsetWidth));
    assert.ok(Math.min(...largeurs.slice(1)) >= 80, String(largeurs));
    await page
      .locator(id("liste-module1"))
      .getByRole("button", { name: "Ouvrir", exact: true })
      .first()
      .click();
    const fiche = page.locator(id("fiche-module1"));
    assert.equal(
      await fiche.locator("h3").textContent(),
      "Fiche Opération budget — BUD-PCL-004",
    );
    assert.equal(
      await fiche.locator(".korvel-fiche-version").textContent(),
      "Version 1",
    );
    assert.equal(
      await fiche.locator('[data-cle="montant_mvt"] dd').textContent(),
      "18 500 FCFA",
    );

    await page.locator(id("btn-retour-header")).click();
    await page.locator(id("liste-module1")).waitFor();
    await page.locator(id("btn-retour-header")).click();
    await page.locator(id("accueil")).waitFor();

    await page.locator(id("nav-module1")).click();
    await page
      .locator(id("liste-module1"))
      .getByRole("button", { name: "Ouvrir", exact: true })
      .nth(1)
      .click();
    await page.locator(id("supprimer-fiche-module1")).click();
    await attendreValeur(
      () => page.getByRole("dialog").locator("strong").textContent(),
      "cette fiche (Opération budget)",
    );
    await page.locator(id("confirmer-suppression")).click();
    await page.locator(id("liste-module1")).waitFor();
    assert.equal(await compte(page, "module1"), "3 éléments (exemples)");
    assert.equal(
      await message(page),
      "1 élément(s) supprimé(s) définitivement.",
    );
    await contexte.close();
  });

  test("retour à la liste à la position de défilement mémorisée", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      { width: 1280, height: 600 },
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    for (let i = 1; i <= 12; i++)
      await creerOperation(page, `Achat ${i}`, 1000 * i);
    await page.evaluate(() => window.scrollTo(0, 400));
    await page.waitForFunction(() => window.scrollY === 400);
    // A dispatched click: a pointer click would first scroll the row into view.
    await page
      .locator(id("liste-module1"))
      .getByRole("button", { name: "Ouvrir", exact: true })
      .nth(8)
      .dispatchEvent("click");
    await page.locator(id("fiche-module1")).waitFor();
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.locator(id("btn-retour-liste")).click();
    await page.waitForFunction(() => window.scrollY === 400, null, {
      timeout: 2000,
    });
    await contexte.close();
  });

  test("au milieu d’une longue liste, les lignes à l’écran sont dessinées, au retour d’une fiche comme à une nouvelle ouverture", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      { width: 1280, height: 600 },
    );
    await remplir(page, 600);
    await ouvrirModule(page, "module1");
    // The record drawn under the middle of the window, if a row is drawn there.
    const auMilieu = () =>
      page.evaluate(
        () =>
          document
            .elementFromPoint(640, 300)
            ?.closest("tr[data-ligne]")
            ?.getAttribute("data-id") ?? null,
      );
    await page.evaluate(() => window.scrollTo(0, 12_000));
    await page.waitForFunction(() => window.scrollY === 12_000);
    await page.waitForFunction(() =>
      document.elementFromPoint(640, 300)?.closest("tr[data-ligne]"),
    );
    const visee = await auMilieu();
    // The rows before it are not drawn: the table draws what is near the window only.
    assert.ok(
      (await page
        .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
        .count()) < 100,
    );
    await page.evaluate(() =>
      document
        .elementFromPoint(640, 300)
        .closest("tr[data-ligne]")
        .querySelector("button")
        .click(),
    );
    await page.locator(id("fiche-module1")).waitFor();
    await page.locator(id("btn-retour-liste")).click();
    await page.waitForFunction(() => window.scrollY === 12_000);
    await page.waitForFunction(
      (id) =>
        document
          .elementFromPoint(640, 300)
          ?.closest("tr[data-ligne]")
          ?.getAttribute("data-id") === id,
      visee,
    );

    // Opened again from the home, at the top: the first rows fill the window.
    await page.locator(id("nav-accueil")).click();
    await ouvrirModule(page, "module1");
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    const bas = await page.evaluate(() => {
      const lignes = document.querySelectorAll(
        '[data-testid="liste-module1"] tbody tr[data-ligne]',
      );
      return lignes[lignes.length - 1].getBoundingClientRect().bottom;
    });
    assert.ok(bas >= 600, `les lignes s’arrêtent à ${bas} px`);
    assert.notEqual(await auMilieu(), visee);
    await contexte.close();
  });
});

describe("liste sur téléphone", () => {
  test("table compacte, ligne des totaux et feuille d’actions", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    const table = page.locator(id("liste-module1"));
    assert.deepEqual(await table.locator("thead th").allTextContents(), [
      "",
      "Réf.",
      "Date ▼",
      "Montant",
      "⋮",
    ]);
    assert.deepEqual(
      await page.locator(`${id("ligne-totaux-module1")} td`).allTextContents(),
      ["", "Total (4)", "", "298 500 FCFA", ""],
    );
    await photo(page, "module-liste-390x844.png");

    // Module 4 names a record by its id, module 5 by its file number.
    for (const [moduleId, table, attendu] of [
      ["module4", "credits_remboursements_perso", (f) => f.id],
      ["module5", "dettes_creances_perso", (f) => f.numero_dossier],
    ]) {
      await ouvrirModule(page, moduleId);
      const fiches = await lireTable(page, table);
      const premiere = page
        .locator(`${id(`liste-${moduleId}`)} tbody tr[data-ligne]`)
        .first();
      const idLigne = await premiere.getAttribute("data-id");
      await premiere.locator(id(`btn-actions-ligne-${moduleId}`)).click();
      const feuille = page.locator(id(`menu-actions-ligne-${moduleId}`));
      const reference = attendu(fiches.find((f) => f.id === idLigne));
      assert.equal(
        await feuille.getAttribute("aria-label"),
        `Actions — ${reference}`,
      );
      assert.equal(
        await feuille.locator(id("titre-actions-ligne")).textContent(),
        reference,
      );
      if (moduleId === "module5")
        await photo(page, "module-actions-390x844.png");
      await page.locator(id("btn-fermer-actions-ligne")).click();
      await feuille.waitFor({ state: "detached" });
    }

    await page.locator(id("btn-actions-ligne-module5")).first().click();
    await page.locator(id("action-ouvrir-module5")).click();
    const barre = page.locator(id("barre-contextuelle-module"));
    assert.equal(
      await barre.locator("strong").textContent(),
      "Fiche · Dette ou créance",
    );
    assert.equal(await page.locator(id("barre-navigation-bas")).count(), 0);
    await photo(page, "module-fiche-390x844.png");
    await page.locator(id("btn-fermer-vue-module")).click();
    await page.locator(id("liste-module5")).waitFor();
    await page.locator(id("barre-navigation-bas")).waitFor();
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

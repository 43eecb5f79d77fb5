// The A4 viewer in Chromium: pages, zoom and fit, orientation switch stored for the next preview,
// full screen, closing, accessibility, and how it looks at desktop and phone sizes in both themes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { attendreValeur, preparerSuite } from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  id,
  nouvelleSession,
  ouvrirModule,
  photo,
} from "./module-outils.mjs";
import {
  indicateurPage,
  lignesFeuille,
  operations,
  pct,
  semerFiches,
  verifierAxe,
} from "./documents-outils.mjs";

const suite = preparerSuite();

async function moduleAvec(page, n) {
  await semerFiches(page, "budget_depenses_perso", operations(n));
  await ouvrirModule(page, "module1");
}

const theme = (page, t) =>
  page.evaluate(
    (v) => document.documentElement.setAttribute("data-theme", v),
    t,
  );

describe("visualiseur A4", () => {
  test("pages, orientation mémorisée, zoom, plein écran et fermeture", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await moduleAvec(page, 17);
    await page.locator(id("orientation-liste-portrait")).click();
    await page.locator(id("apercu-module1")).click();
    const visu = page.locator(id("visualiseur-a4-interne"));
    await visu.waitFor();
    assert.equal(
      await visu.getAttribute("aria-label"),
      "Visualiseur PDF A4 : État — Budget quotidien, revenus irréguliers, dépenses foyer, tontines et obligations sociales",
    );
    assert.equal(
      await visu.getAttribute("data-pdf-source"),
      "a4-proportionnel",
    );
    assert.deepEqual(
      await page
        .locator(`${id("barre-doc-superieure")} button`)
        .allTextContents(),
      ["Retour", "Fermer"],
    );
    const feuille = page.locator(id("apercu-feuille-a4"));
    assert.equal(await feuille.getAttribute("data-orientation"), "portrait");

    // 17 rows in portrait: 16 then 1 with the totals and the signature block.
    assert.equal(await indicateurPage(page), "Page 1 / 2");
    assert.equal(await lignesFeuille(page), 16);
    assert.ok(await page.locator(id("doc-page-prec")).isDisabled());
    assert.equal(await feuille.locator(".feuille-signature").count(), 0);
    await page.locator(id("doc-page-suiv")).click();
    await attendreValeur(() => indicateurPage(page), "Page 2 / 2");
    assert.equal(await lignesFeuille(page), 1);
    assert.ok(await page.locator(id("doc-page-suiv")).isDisabled());
    assert.match(
      await feuille.locator(".feuille-totaux").textContent(),
      /TOTAL \(17\).*153 000 FCFA/,
    );
    assert.match(
      await feuille.locator(".feuille-signature").textContent(),
      /Fait à Brazzaville/,
    );
    assert.match(
      await feuille.locator(".feuille-pied").textContent(),
      /A4 Portrait · Page 2 \/ 2/,
    );
    await photo(page, "visualiseur-portrait-1280x800-clair.png");

    // Landscape: back to page 1, 10 + 7 rows, stored as the list orientation.
    await page.locator(id("orientation-apercu-landscape")).click();
    await page
      .locator(`${id("apercu-feuille-a4")}[data-orientation="landscape"]`)
      .waitFor();
    assert.equal(await indicateurPage(page), "Page 1 / 2");
    assert.equal(await lignesFeuille(page), 10);
    await page.locator(id("doc-page-suiv")).click();
    await attendreValeur(() => lignesFeuille(page), 7);
    const memoire = await page.evaluate(() =>
      JSON.parse(localStorage.getItem("korvel-doc-orientation-v1")),
    );
    assert.equal(memoire.liste, "landscape");
    assert.equal(
      await page.locator(id("doc-zoom-fit")).getAttribute("aria-pressed"),
      "true",
    );

    // At 1280 px the landscape sheet fits its width at 100 %; "−" steps of 12 points stop at 20 %.
    assert.equal(await pct(page), "100 %");
    const vus = [];
    for (let i = 0; i < 8; i++) {
      await page.locator(id("doc-zoom-moins")).click();
      vus.push(await pct(page));
    }
    assert.deepEqual(vus, [
      "88 %",
      "76 %",
      "64 %",
      "52 %",
      "40 %",
      "28 %",
      "20 %",
      "20 %",
    ]);
    // Manual zoom survives a resize of the window.
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForFunction(() => window.innerWidth === 1000);
    assert.equal(await pct(page), "20 %");
    await page.setViewportSize(BUREAU);
    await page.locator(id("doc-zoom-page")).click();
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.textContent !== "20 %",
      '[data-testid="doc-zoom-pct"]',
    );
    const zoomPage = parseInt(await pct(page), 10);
    assert.ok(zoomPage > 20 && zoomPage < 100, `zoom page ${zoomPage}`);
    // The frame takes the scaled sheet's size.
    const cadre = await page.locator(".doc-cadre").boundingBox();
    assert.ok(Math.abs(cadre.width - Math.ceil(1123 * (zoomPage / 100))) <= 12);

    await page.locator(id("doc-plein-ecran")).click();
    await attendreValeur(
      () => page.locator(id("doc-plein-ecran")).textContent(),
      "Réduire",
    );
    const boite = await visu.boundingBox();
    assert.deepEqual([boite.width, boite.height], [1280, 800]);
    await page.locator(id("doc-plein-ecran")).click();

    await verifierAxe(page, '[data-testid="visualiseur-a4-interne"]');
    await theme(page, "sombre");
    await page.locator(id("doc-zoom-fit")).click();
    await photo(page, "visualiseur-paysage-1280x800-sombre.png");
    await verifierAxe(page, '[data-testid="visualiseur-a4-interne"]');

    // Actions: the result comes back on the viewer's status line.
    const statut = page.locator(`${id("barre-doc-inferieure")} [role=status]`);
    const [pdf] = await Promise.all([
      page.waitForEvent("download"),
      page.locator(id("apercu-telecharger-pdf")).click(),
    ]);
    assert.match(pdf.suggestedFilename(), /^module1-landscape-\d{13}\.pdf$/);
    await page
      .locator(
        `${id("barre-doc-inferieure")} [role=status]:has-text("téléchargé")`,
      )
      .waitFor();
    assert.equal(
      await statut.textContent(),
      `Fichier « ${pdf.suggestedFilename()} » téléchargé. (Paysage (A4 horizontal))`,
    );
    const [partage] = await Promise.all([
      page.waitForEvent("download"),
      page.locator(id("apercu-partager")).click(),
    ]);
    assert.equal(partage.suggestedFilename(), "module1-landscape.pdf");
    await page
      .locator(
        `${id("barre-doc-inferieure")} [role=status]:has-text("partager")`,
      )
      .waitFor();
    assert.equal(
      await statut.textContent(),
      "Fichier prêt à partager : module1-landscape.pdf",
    );

    await page.keyboard.press("Escape");
    await visu.waitFor({ state: "detached" });
    // The next preview opens in the stored landscape orientation, and the list selector shows it.
    assert.equal(
      await page
        .locator(id("orientation-liste-landscape"))
        .getAttribute("aria-checked"),
      "true",
    );
    await page.locator(id("apercu-module1")).click();
    await attendreValeur(
      () => feuille.getAttribute("data-orientation"),
      "landscape",
    );
    await page.locator(id("fermer-apercu")).click();
    await visu.waitFor({ state: "detached" });

    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("téléphone : la feuille d’actions ouvre la fiche A4 interne plein écran", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await moduleAvec(page, 3);
    await page.locator(id("btn-actions-ligne-module1")).first().click();
    await page.locator(id("action-pdf-ligne-module1")).click();
    const visu = page.locator(id("visualiseur-a4-interne"));
    await visu.waitFor();
    const feuille = page.locator(id("apercu-feuille-a4"));
    assert.equal(await feuille.getAttribute("data-orientation"), "portrait");
    assert.equal(await indicateurPage(page), "Page 1 / 1");
    assert.match(
      await feuille.locator("tbody").textContent(),
      /N° opérationOP-00\d/,
    );
    const boite = await visu.boundingBox();
    assert.deepEqual([boite.width, boite.height], [390, 844]);
    // Width fit on a phone: the 794 px sheet is scaled below 50 %.
    assert.ok(parseInt(await pct(page), 10) < 50);
    await photo(page, "visualiseur-fiche-390x844-clair.png");
    await verifierAxe(page, '[data-testid="visualiseur-a4-interne"]');
    await theme(page, "sombre");
    await photo(page, "visualiseur-fiche-390x844-sombre.png");
    await page.locator(id("doc-btn-retour")).click();
    await visu.waitFor({ state: "detached" });

    // The record sheet's PDF button reads "PDF interne" here and opens the viewer too.
    await page.locator(id("btn-actions-ligne-module1")).first().click();
    await page.locator(id("action-ouvrir-module1")).click();
    await attendreValeur(
      () => page.locator(id("pdf-module1")).textContent(),
      "PDF interne",
    );
    await page.locator(id("pdf-module1")).click();
    await visu.waitFor();
    await page.locator(id("fermer-apercu")).click();
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

// Every screen of the application under axe-core, at desktop and phone size, in both themes:
// no serious or critical violation beyond the few that colours fixed by the product cause.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import { parcourirEcrans } from "./parcours.mjs";

const suite = preparerSuite();

const TAILLES = [
  { nom: "bureau", viewport: { width: 1280, height: 800 }, telephone: false },
  { nom: "téléphone", viewport: { width: 390, height: 844 }, telephone: true },
];

describe("accessibility of every screen", () => {
  for (const theme of ["clair", "sombre"])
    for (const taille of TAILLES)
      test(`${taille.nom}, thème ${theme}`, async () => {
        const contexte = await suite.navigateur.newContext({
          viewport: taille.viewport,
          hasTouch: taille.telephone,
          isMobile: taille.telephone,
        });
        await contexte.addInitScript(
          (t) => localStorage.setItem("korvel-theme", t),
          theme,
        );
        const page = await contexte.newPage();
        page.setDefaultTimeout(15000);
        await page.goto(suite.serveur.adresse);
        const echecs = [];
        const vus = [];
        await parcourirEcrans(
          page,
          { telephone: taille.telephone },
          async (ecran) => {
            vus.push(ecran);
            assert.equal(
              await page.locator(":root").getAttribute("data-theme"),
              theme,
              ecran,
            );
            try {
              await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
            } catch (e) {
              echecs.push(`[${ecran}] ${e.message}`);
            }
          },
        );
        await contexte.close();
        assert.ok(vus.length >= 30, `screens visited: ${vus.join(", ")}`);
        assert.deepEqual(echecs, []);
      });
});

describe("the accessibility helper", () => {
  test("reports a serious violation and lets a listed one through", async () => {
    const page = await suite.navigateur.newPage();
    await page.setContent(
      `<html lang="fr"><head><title>Essai</title></head><body><main><h1>Essai</h1>
        <button data-testid="sans-nom"></button>
        <p style="color:#9a9a9a;background:#ffffff">Texte pâle</p></main></body></html>`,
    );
    await assert.rejects(verifierAccessibilite(page), (e) => {
      assert.match(e.message, /button-name \(critical\)/);
      assert.match(e.message, /color-contrast \(serious\)/);
      return true;
    });
    const excusees = await verifierAccessibilite(page, [
      { regle: "button-name", cible: "sans-nom", raison: "essai" },
      { regle: "color-contrast", cible: "Texte pâle", raison: "essai" },
    ]);
    assert.deepEqual(excusees.map((v) => v.regle).sort(), [
      "button-name",
      "color-contrast",
    ]);
    await page.close();
  });
});

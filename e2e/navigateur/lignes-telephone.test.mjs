// The phone's compact list: its three cells kept, the record's description on a line under them,
// budget amounts with their direction, a long list still drawn right where it is scrolled with two
// table rows per record, and the rows at both sizes and in both themes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  capture,
  id,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  TAILLES,
  TELEPHONE,
  THEMES,
  lignes,
  nouvelleSession,
  ouvrirModule,
  sessionModule,
} from "./module-outils.mjs";
import { remplir } from "./volume-module1.mjs";

const suite = preparerSuite();

describe("lignes du téléphone", () => {
  test("les lignes disent ce qu’elles sont, les trois cellules restent", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite, {
      viewport: TELEPHONE,
      exemples: true,
    });
    const table = page.locator(id("liste-module1"));
    const rangee = (numero) =>
      table.locator(`tbody tr[data-ligne]:has-text("${numero}")`);
    assert.deepEqual(await lignes(page, "module1"), [
      ["EXBUD-PCL-004", "30/11/2026", "18 500 FCFA"],
      ["EXBUD-PCL-002", "29/11/2026", "60 000 FCFA"],
      ["EXBUD-PCL-003", "29/11/2026", "35 000 FCFA"],
      ["EXBUD-PCL-001", "28/11/2026", "185 000 FCFA"],
    ]);
    const salaire = rangee("BUD-PCL-001");
    assert.equal(
      await salaire
        .locator("xpath=following-sibling::tr[1]")
        .locator(id("description-ligne-module1"))
        .textContent(),
      "Salaire mensuel & prime activité complémentaire",
    );
    assert.equal(
      await salaire.locator('td [role="img"]').getAttribute("aria-label"),
      "Entrée",
    );
    assert.equal(
      await rangee("BUD-PCL-004")
        .locator('td [role="img"]')
        .getAttribute("aria-label"),
      "Sortie",
    );
    // The direction is also told by colour, the same for both arrows' amounts of one kind only.
    const couleur = (numero) =>
      rangee(numero)
        .locator('td:has([role="img"])')
        .evaluate((td) => getComputedStyle(td).color);
    assert.notEqual(await couleur("BUD-PCL-001"), await couleur("BUD-PCL-004"));
    assert.equal(await couleur("BUD-PCL-004"), await couleur("BUD-PCL-002"));
    // A press on the description line opens the record, like its cells.
    await salaire
      .locator("xpath=following-sibling::tr[1]")
      .locator("td")
      .click();
    await page.locator(id("fiche-module1")).waitFor();
    await page.locator(id("btn-fermer-vue-module")).click();
    await table.waitFor();

    // The other modules show their record's name; their amounts carry no direction.
    for (const [m, attendu] of [
      ["module2", "Matelas de sécurité foyer (3 mois de charges)"],
      ["module3", "Kit panneaux solaires 1 kVA + Batterie Lithium maison"],
      ["module4", "MUCODEC — Agence Centre-Ville"],
      ["module5", "Roger Mabiala (Collègue bureau)"],
    ]) {
      await ouvrirModule(page, m);
      const descriptions = await page
        .locator(id(`description-ligne-${m}`))
        .allTextContents();
      assert.ok(descriptions.includes(attendu), `${m}: ${descriptions}`);
      assert.equal(
        await page.locator(`${id(`liste-${m}`)} [role="img"]`).count(),
        0,
      );
    }
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("une longue liste défile juste avec deux rangées par fiche", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    const total = 600;
    await remplir(page, total);
    await ouvrirModule(page, "module1");
    const corps = `${id("liste-module1")} tbody`;
    // What the body holds as drawn: each record's row must be followed by its description line.
    const etat = () =>
      page.evaluate((sel) => {
        const tbody = document.querySelector(sel);
        const rangees = [...tbody.querySelectorAll("tr[data-ligne]")];
        const paire = rangees[0]
          ? rangees[0].getBoundingClientRect().height +
            rangees[0].nextElementSibling.getBoundingClientRect().height
          : 0;
        return {
          dessinees: rangees.length,
          appariees: rangees.every((tr) =>
            tr.nextElementSibling?.hasAttribute("data-suite-ligne"),
          ),
          paire,
          corps: tbody.getBoundingClientRect().height,
        };
      }, corps);
    for (const y of [20_000, 8_000]) {
      await page.evaluate((y) => window.scrollTo(0, y), y);
      await page.waitForFunction((y) => window.scrollY === y, y);
      // Rows cover the window from under the header to above the tab bar, whichever way it went.
      for (const h of [150, 420, 700])
        await page.waitForFunction(
          ({ h }) =>
            document
              .elementFromPoint(195, h)
              ?.closest("tr[data-ligne], tr[data-suite-ligne]"),
          { h },
        );
      const vu = await etat();
      assert.ok(vu.dessinees < 100, `${vu.dessinees} rangées dessinées`);
      assert.ok(vu.appariees);
      // The blank space above and below stands for as many pairs as it replaces: the body is as
      // high as every record drawn, so the scroll position shows the records it should.
      await attendreValeur(
        () => etat().then((v) => Math.abs(v.corps - total * v.paire) < 2),
        true,
        `corps ${vu.corps} px pour ${total} × ${vu.paire} px`,
      );
    }

    // At the end of the list, the last record's description line is drawn, in view, above the totals.
    await page.evaluate(() =>
      window.scrollTo(0, document.documentElement.scrollHeight),
    );
    await page.waitForFunction((sel) => {
      const derniere = document.querySelector(sel).lastElementChild;
      return (
        derniere?.hasAttribute("data-suite-ligne") &&
        derniere.getBoundingClientRect().bottom <= window.innerHeight
      );
    }, corps);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

describe("lignes aux deux tailles", () => {
  for (const [nom, viewport] of TAILLES)
    for (const t of THEMES)
      test(`${nom}, ${t} : liste accessible, capturée`, async () => {
        const { contexte, page } = await sessionModule(suite, {
          viewport,
          exemples: true,
          theme: t,
        });
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `lignes-telephone-${nom}-${t}.png`);
        await contexte.close();
      });
});

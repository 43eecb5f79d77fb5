// Papers printed from the screens, in a plain browser (so files are real downloads): the debt
// acknowledgement from a debt or claim sheet. The PDFs are read back with poppler's tools.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  EXCEPTIONS_PRODUIT,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  ECRANS,
  THEMES,
  id,
  message,
  ouvrirModule,
  sessionAvecDonnees,
} from "./module-outils.mjs";
import { operations, pdfTelecharge } from "./documents-outils.mjs";

const suite = preparerSuite();
const captures = "/tmp/captures-pdf";
fs.mkdirSync(captures, { recursive: true });

const CREANCE = {
  id: "m5-roger",
  op_uuid: "m5-roger-op",
  version_enregistrement: 1,
  cree_le: "2026-11-10T10:00:00.000Z",
  modifie_le: "2026-11-10T10:00:00.000Z",
  est_exemple: false,
  est_formation: false,
  numero_dossier: "CRE-2026-007",
  date_promise: "05/12/2026",
  type_mouvement: "Entrée — Créance (On me doit)",
  nom_tiers: "Roger Mabiala",
  telephone: "+242 06 000 00 01",
  montant_attendu: 75000,
  montant_verse: 20000,
  statut: "Partiel",
  observations: "",
};

async function ouvrirFicheModule(page, moduleId, texte) {
  const ligne = page.locator(
    `${id(`liste-${moduleId}`)} tbody tr[data-ligne]:has-text("${texte}")`,
  );
  await ligne.waitFor();
  const bouton = ligne.getByText("Ouvrir", { exact: true });
  if (await bouton.count()) await bouton.click();
  else await ligne.locator("td[title]").first().click();
  await page.locator(id(`fiche-${moduleId}`)).waitFor();
}

async function sessionAvecCreance(viewport, theme = "clair") {
  const session = await sessionAvecDonnees(suite, {
    viewport,
    date: "2026-11-20T10:00:00",
    donnees: {
      dettes_creances_perso: [CREANCE],
      budget_depenses_perso: operations(1, "MKT"),
    },
    theme,
  });
  const { page } = session;
  await ouvrirModule(page, "module5");
  await ouvrirFicheModule(page, "module5", "CRE-2026-007");
  return session;
}

describe("debt acknowledgement", () => {
  test("from a claim sheet: an A4 page with both parties, the amount in words and the paid total", async () => {
    const { page, contexte, erreurs } = await sessionAvecCreance(BUREAU);
    const pdf = await pdfTelecharge(page, () =>
      page.locator(id("btn-reconnaissance-module5")).click(),
    );
    assert.equal(pdf.nom, "reconnaissance-dette-CRE-2026-007.pdf");
    assert.match(pdf.info, /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    assert.match(pdf.info, /Pages:\s+1\n/);
    assert.match(pdf.plat, /RECONNAISSANCE DE DETTE/);
    // The owner made at set-up, with no signatory set, lends; the person owes.
    assert.match(pdf.texte, /Le créancier\s+proprietaire\n/);
    assert.match(pdf.texte, /Le débiteur\s+Roger Mabiala — \+242 06 000 00 01/);
    assert.match(
      pdf.plat,
      /la somme de soixante-quinze mille francs CFA \(75 000 FCFA\)/,
    );
    assert.match(pdf.texte, /Date promise\s+05\/12\/2026/);
    assert.match(pdf.texte, /Reste dû\s+55 000 FCFA/);
    assert.match(pdf.plat, /Fait à Brazzaville, le 20\/11\/2026/);
    assert.match(pdf.texte, /Le créancier\s+Le débiteur\s+Le témoin/);
    assert.match(await message(page), /reconnaissance-dette-CRE-2026-007\.pdf/);
    execFileSync("pdftoppm", [
      "-png",
      "-r",
      "70",
      "-singlefile",
      pdf.chemin,
      path.join(captures, "reconnaissance-navigateur"),
    ]);

    // Not offered on the other modules' sheets.
    await ouvrirModule(page, "module1");
    await ouvrirFicheModule(page, "module1", "MKT-001");
    await page.locator(id("whatsapp-fiche-module1")).waitFor();
    assert.equal(
      await page.locator(id("btn-reconnaissance-module1")).count(),
      0,
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("a payment entered on the sheet is listed on the paper, the part paid before on a line of its own", async () => {
    const { page, contexte, erreurs } = await sessionAvecCreance(BUREAU);
    await page.locator(id("btn-versement-module5")).click();
    await page.locator(id("dialogue-versement")).waitFor();
    await page.locator(id("versement-montant")).fill("5000");
    await page.locator(id("btn-confirmer-versement")).click();
    await page.locator(id("dialogue-versement")).waitFor({ state: "detached" });
    await page
      .locator(`${id("fiche-module5")}:has-text("25 000 FCFA")`)
      .waitFor();
    const pdf = await pdfTelecharge(page, () =>
      page.locator(id("btn-reconnaissance-module5")).click(),
    );
    assert.match(pdf.texte, /20\/11\/2026\s+5 000 FCFA/);
    assert.match(pdf.texte, /Versements antérieurs\s+20 000 FCFA/);
    assert.match(pdf.texte, /Déjà réglé\s+25 000 FCFA/);
    assert.match(pdf.texte, /Reste dû\s+50 000 FCFA/);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  for (const [nom, viewport] of ECRANS)
    for (const theme of THEMES)
      test(`the sheet with its button, ${nom}, ${theme}: accessible, captured`, async () => {
        const { page, contexte } = await sessionAvecCreance(viewport, theme);
        await page.locator(id("btn-reconnaissance-module5")).waitFor();
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await page.screenshot({
          path: path.join(captures, `fiche-module5-${nom}-${theme}.png`),
          fullPage: true,
        });
        await contexte.close();
      });
});

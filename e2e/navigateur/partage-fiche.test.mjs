// Whom a record's WhatsApp summary is addressed to, from the record sheet and from the one-record
// viewer: the record's own phone number when its module keeps one, otherwise nobody (WhatsApp lets
// the user pick the contact). The records come in through the real CSV import.
import { test } from "node:test";
import assert from "node:assert/strict";
import { id, preparerSuite } from "./outils.mjs";
import {
  nouvelleSession,
  ouvrirModule,
  whatsAppLocal,
} from "./module-outils.mjs";

const suite = preparerSuite();

const FICHIER = [
  "Personne / Tiers;Téléphone;Montant initial",
  "Roger;06 000 00 01;50000",
  "Odile;+242 ;35000",
].join("\r\n");

/** The import's preview, confirmed. */
async function confirmerImport(page, moduleId) {
  const dialogue = page.locator(id(`apercu-import-csv-${moduleId}`));
  await dialogue.locator(id("confirmer-import-csv")).click();
  await dialogue.waitFor({ state: "detached" });
}

async function ouvrirFiche(page, moduleId, texte) {
  await page
    .locator(
      `${id(`liste-${moduleId}`)} tbody tr[data-ligne]:has-text("${texte}")`,
    )
    .getByText("Ouvrir", { exact: true })
    .click();
  await page.locator(id(`fiche-${moduleId}`)).waitFor();
}

/** The address a click opens, without its message, and the message. */
async function adresseOuverte(page, declencher) {
  const [fenetre] = await Promise.all([
    page.waitForEvent("popup"),
    declencher(),
  ]);
  await fenetre.waitForLoadState();
  const url = new URL(fenetre.url());
  await fenetre.close();
  return { destinataire: url.pathname, texte: url.searchParams.get("text") };
}

async function fermerFiche(page, moduleId) {
  await page.getByText("‹ Retour à la liste").click();
  await page.locator(id(`liste-${moduleId}`)).waitFor();
}

test("le récapitulatif d’une fiche va à son propre numéro, sinon à personne", async () => {
  const { contexte, page, erreurs } = await nouvelleSession(
    suite.navigateur,
    suite.serveur.adresse,
  );
  await whatsAppLocal(contexte);
  await ouvrirModule(page, "module5");
  await page.locator(id("fichier-csv-module5")).setInputFiles({
    name: "tiers.csv",
    mimeType: "text/csv",
    buffer: Buffer.from(FICHIER, "utf8"),
  });
  await confirmerImport(page, "module5");
  await page
    .locator(`${id("liste-module5")} tbody tr[data-ligne]`)
    .nth(1)
    .waitFor();

  // A number typed without its country code takes the settings' one (République du Congo).
  await ouvrirFiche(page, "module5", "Roger");
  const sheet = await adresseOuverte(page, () =>
    page.locator(id("whatsapp-fiche-module5")).click(),
  );
  assert.equal(sheet.destinataire, "/242060000001");
  assert.match(sheet.texte, /^\*Mon Entreprise — Dette ou créance\*\n/);
  assert.match(sheet.texte, /\n- Montant initial : 50 000 FCFA/);

  await page
    .locator(id("fiche-module5"))
    .getByRole("button", { name: "Aperçu", exact: true })
    .click();
  await page.locator(id("visualiseur-a4-interne")).waitFor();
  const visu = await adresseOuverte(page, () =>
    page.locator(id("apercu-partager")).click(),
  );
  assert.deepEqual(visu, sheet);
  await page.locator(id("fermer-apercu")).click();
  await page
    .locator(id("visualiseur-a4-interne"))
    .waitFor({ state: "detached" });
  await fermerFiche(page, "module5");

  // The dialling code alone names nobody.
  await ouvrirFiche(page, "module5", "Odile");
  const odile = await adresseOuverte(page, () =>
    page.locator(id("whatsapp-fiche-module5")).click(),
  );
  assert.equal(odile.destinataire, "/");
  assert.match(odile.texte, /\n- Personne \/ Tiers : Odile\n/);
  await fermerFiche(page, "module5");

  // A module without a phone field: no recipient either, from the sheet or the viewer.
  await ouvrirModule(page, "module1");
  await page.locator(id("fichier-csv-module1")).setInputFiles({
    name: "budget.csv",
    mimeType: "text/csv",
    buffer: Buffer.from("Motif / Description;Montant\nMarché;5000", "utf8"),
  });
  await confirmerImport(page, "module1");
  await ouvrirFiche(page, "module1", "Marché");
  const budget = await adresseOuverte(page, () =>
    page.locator(id("whatsapp-fiche-module1")).click(),
  );
  assert.equal(budget.destinataire, "/");
  assert.match(budget.texte, /\n- Montant : 5 000 FCFA/);
  await page
    .locator(id("fiche-module1"))
    .getByRole("button", { name: "Aperçu", exact: true })
    .click();
  const budgetVisu = await adresseOuverte(page, () =>
    page.locator(id("apercu-partager")).click(),
  );
  assert.deepEqual(budgetVisu, budget);
  assert.deepEqual(erreurs, []);
  await contexte.close();
});

// Every write of the interface asks Chromium for a strict commit: its default ("relaxed") reports
// a commit once the change reached the system's buffers, before the disk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { creerProprietaire, id, preparerSuite } from "./outils.mjs";
import { chargerExemples, message, ouvrirModule } from "./module-outils.mjs";
import {
  ECRITURES_DU_PARCOURS,
  SCRIPT_ESPION,
  verifierEcritures,
} from "../espion-transactions.mjs";

const suite = preparerSuite();

test("fiche, réglages, compte et journal : chaque écriture demande un engagement strict", async () => {
  const contexte = await suite.navigateur.newContext({
    viewport: { width: 1280, height: 800 },
  });
  await contexte.addInitScript({ content: SCRIPT_ESPION });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e));
  await page.goto(suite.serveur.adresse);
  // Owner's account, settings and journal.
  await creerProprietaire(page);
  // The examples' journal entry is a transaction of its own.
  await chargerExemples(page);

  await ouvrirModule(page, "module2");
  await page.locator(id("ajouter-module2")).click();
  await page.locator(id("champ-intitule_reserve")).fill("Fonds rentrée");
  await page.locator(id("champ-quantite")).pressSequentially("2");
  await page.locator(id("champ-prix_unitaire")).pressSequentially("5000");
  await page.locator(id("champ-montant_verse")).pressSequentially("10000");
  await page.locator(id("bouton-enregistrer")).click();
  await page.locator(id("liste-module2")).waitFor();
  assert.equal(await message(page), "Enregistrement créé avec succès.");

  await page.locator(id("bouton-parametres")).click();
  await page.locator(id("ecran-parametres")).waitFor();
  await page.locator(id("param-nom-org")).fill("Famille Okemba");
  await page.locator(id("btn-sauver-structure")).click();
  await page
    .locator(id("message-parametres"))
    .getByText("Identité et préférences documentaires enregistrées.")
    .waitFor();

  await page.locator(id("nav-equipe")).click();
  await page.locator(id("ecran-equipe")).waitFor();
  await page.locator(id("collab-nom")).fill("Awa Diallo");
  await page.locator(id("collab-id")).fill("awa");
  await page.locator(id("collab-mdp")).fill("secret1");
  await page.locator(id("collab-pin")).fill("135790");
  await page.locator(id("btn-creer-collab")).click();
  await page.locator(id("compte-awa")).waitFor();

  const notees = await page.evaluate(() => window.__transactionsNotees);
  verifierEcritures(notees, ECRITURES_DU_PARCOURS, { rapporte: true });
  assert.deepEqual(erreurs, []);
  await contexte.close();
});

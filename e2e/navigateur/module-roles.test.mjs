// What each role may do on a module screen: the reader only reads, the operator writes but
// never deletes, the manager does both. Accounts are stored as the team screen stores them and
// opened through the session the start-up honours.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  ajouterComptes,
  compteCollaborateur,
  preparerSuite,
} from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  chargerExemples,
  compte,
  id,
  nouvelleSession,
  ouvrirModule,
} from "./module-outils.mjs";

const suite = preparerSuite();

/** The owner loads the examples, then the window is reopened on a collaborator of that role. */
async function sessionDuRole(role, viewport = BUREAU) {
  const session = await nouvelleSession(
    suite.navigateur,
    suite.serveur.adresse,
    viewport,
  );
  const { page } = session;
  await chargerExemples(page);
  const collaborateur = compteCollaborateur({
    identifiant: `agent-${role}`,
    role,
    pin: "135790",
  });
  await ajouterComptes(page, [collaborateur]);
  await page.evaluate(
    (uid) => sessionStorage.setItem("korvel-session-uid", uid),
    collaborateur.id,
  );
  await page.reload();
  await page.locator(id("accueil")).waitFor();
  assert.equal(
    await page.locator(id("bouton-verrouiller")).getAttribute("title"),
    `Verrouiller (agent-${role})`,
  );
  return session;
}

const present = async (locator) => (await locator.count()) > 0;

describe("droits des rôles sur l’écran module", () => {
  // [role, write controls, delete controls, count suffix]
  for (const [role, ecrire, supprimer, suffixe] of [
    ["lecteur", false, false, " · Lecture seule"],
    ["operateur", true, false, ""],
    ["gestionnaire", true, true, ""],
  ]) {
    test(`${role} : liste, fiche et sélection`, async () => {
      const { contexte, page, erreurs } = await sessionDuRole(role);
      await ouvrirModule(page, "module1");
      assert.equal(
        await compte(page, "module1"),
        `4 éléments (exemples)${suffixe}`,
      );
      assert.equal(
        await page.locator(`${id("indicateur-module")} strong`).count(),
        4,
      );
      assert.equal(await present(page.locator(id("ajouter-module1"))), ecrire);
      assert.equal(
        await present(page.locator(id("modifier-ligne-module1"))),
        ecrire,
      );

      await page.locator(id("tout-selectionner")).check();
      await attendreValeur(
        () => present(page.locator(id("supprimer-selection-module1"))),
        supprimer,
      );
      if (!supprimer)
        assert.equal(
          await page.locator(`${id("barre-selection")} span`).textContent(),
          "4 élément(s) sélectionné(s)",
        );
      // Every role may export the selection as a PDF statement.
      assert.equal(
        await present(page.locator(id("pdf-selection-module1"))),
        true,
      );
      await page.locator(id("tout-selectionner")).uncheck();

      await page
        .locator(id("liste-module1"))
        .getByRole("button", { name: "Ouvrir", exact: true })
        .first()
        .click();
      await attendreValeur(
        () => present(page.locator(id("modifier-fiche-module1"))),
        ecrire,
      );
      assert.equal(
        await present(page.locator(id("supprimer-fiche-module1"))),
        supprimer,
      );
      if (ecrire) {
        await page.locator(id("modifier-fiche-module1")).click();
        await page.locator(id("formulaire-module1")).waitFor();
      }
      assert.deepEqual(erreurs, []);
      await contexte.close();
    });
  }

  test("lecteur sur téléphone : la feuille d’actions n’offre que l’ouverture et les documents", async () => {
    const { contexte, page } = await sessionDuRole("lecteur", TELEPHONE);
    await ouvrirModule(page, "module4");
    await page.locator(id("btn-actions-ligne-module4")).first().click();
    const feuille = page.locator(id("menu-actions-ligne-module4"));
    assert.deepEqual(
      await feuille.locator(".korvel-feuille-action").allTextContents(),
      [
        "Ouvrir la fiche détaillée",
        "Consulter / PDF A4 interne",
        "Imprimer A4",
      ],
    );
    // A press outside the sheet closes it.
    await page.mouse.click(195, 120);
    await feuille.waitFor({ state: "detached" });
    await contexte.close();
  });

  test("opérateur sur téléphone : modifier sans supprimer", async () => {
    const { contexte, page } = await sessionDuRole("operateur", TELEPHONE);
    await ouvrirModule(page, "module5");
    await page.locator(id("btn-actions-ligne-module5")).first().click();
    const feuille = page.locator(id("menu-actions-ligne-module5"));
    assert.deepEqual(
      await feuille.locator(".korvel-feuille-action").allTextContents(),
      [
        "Ouvrir la fiche détaillée",
        "Modifier l'enregistrement",
        // A debt takes payments, which a writing role may enter.
        "+ Versement",
        "Consulter / PDF A4 interne",
        "Imprimer A4",
      ],
    );
    await feuille.locator(id("modifier-ligne-module5")).click();
    await feuille.waitFor({ state: "detached" });
    assert.equal(
      await page
        .locator(`${id("barre-contextuelle-module")} strong`)
        .textContent(),
      "Modifier · Dette ou créance",
    );
    await contexte.close();
  });
});

// The record form in Chromium: computed fields, digit-only numbers, validation, drafts, the
// leave dialog and the frame's guard, editing, and the layout of the five modules.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  attendreValeur,
  lireTable,
  racineUi,
  preparerSuite,
} from "./outils.mjs";
import {
  TELEPHONE,
  chargerExemples,
  compte,
  id,
  message,
  nouvelleSession,
  ouvrirModule,
  photo,
} from "./module-outils.mjs";

const suite = preparerSuite();

const valeur = (page, cle) => page.locator(id(`champ-${cle}`)).inputValue();

describe("formulaire de fiche", () => {
  test("module 2 : champs calculés pendant la saisie, nombres en chiffres seuls, valeurs stockées", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module2");
    await page.locator(id("ajouter-module2")).click();
    await attendreValeur(
      () => page.locator(`${id("formulaire-module2")} h3`).textContent(),
      "Enregistrer — Réserve épargne",
    );
    assert.match(await valeur(page, "code_cagnotte"), /^EPA-/);
    assert.equal(await valeur(page, "canal_epargne"), "Mobile Money dédié");

    await page.locator(id("champ-intitule_reserve")).fill("Fonds rentrée 2027");
    await page.locator(id("champ-quantite")).pressSequentially("12");
    await page.locator(id("champ-prix_unitaire")).pressSequentially("25 000 F");
    // Focused: the raw number; computed fields follow every keystroke.
    await attendreValeur(() => valeur(page, "prix_unitaire"), "25000");
    assert.equal(await valeur(page, "montant_total"), "300 000 FCFA");
    assert.equal(await valeur(page, "reste_a_payer"), "300 000 FCFA");
    await page.locator(id("champ-montant_verse")).pressSequentially("400000");
    await attendreValeur(() => valeur(page, "reste_a_payer"), "0 FCFA");
    assert.equal(await valeur(page, "prix_unitaire"), "25 000");
    assert.equal(
      await page.locator(id("champ-montant_total")).getAttribute("readonly"),
      "",
    );

    // A decimal point is dropped, not kept: 1.5 is 15.
    await page.locator(id("champ-montant_verse")).fill("");
    await page.locator(id("champ-montant_verse")).pressSequentially("1.5");
    await attendreValeur(() => valeur(page, "montant_verse"), "15");
    await page.locator(id("champ-montant_verse")).fill("400000");
    await photo(page, "module-formulaire-1280x800.png");

    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("liste-module2")).waitFor();
    assert.equal(await message(page), "Enregistrement créé avec succès.");
    const [fiche] = await lireTable(page, "epargne_reserves_perso");
    assert.deepEqual(
      [
        fiche.quantite,
        fiche.prix_unitaire,
        fiche.montant_total,
        fiche.montant_verse,
        fiche.reste_a_payer,
        fiche.est_exemple,
      ],
      [12, 25000, 300000, 400000, 0, false],
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("champ obligatoire vide et date impossible : les deux messages, rien d’écrit", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-date_operation")).fill("31022026");
    await attendreValeur(() => valeur(page, "date_operation"), "31/02/2026");
    await page.locator(id("champ-categorie")).selectOption("");
    await page.locator(id("bouton-enregistrer")).click();

    await attendreValeur(
      () => page.locator(id("erreur-libelle_operation")).textContent(),
      "Le champ «\u00A0Motif / Description\u00A0» est obligatoire.",
    );
    assert.equal(
      await page.locator(id("erreur-montant_mvt")).textContent(),
      "Le champ «\u00A0Montant\u00A0» est obligatoire.",
    );
    assert.equal(
      await page.locator(id("erreur-categorie")).textContent(),
      "Le champ «\u00A0Catégorie\u00A0» est obligatoire.",
    );
    assert.equal(
      await page.locator(id("erreur-date-date_operation")).textContent(),
      "La date 31/02/2026 n'existe pas dans le calendrier.",
    );
    assert.equal(await page.locator(id("message-info-module")).count(), 0);
    assert.equal(await page.locator(id("formulaire-module1")).count(), 1);
    assert.equal(await valeur(page, "date_operation"), "31/02/2026");
    assert.deepEqual(await lireTable(page, "budget_depenses_perso"), []);
    await contexte.close();
  });

  test("brouillon d’une nouvelle fiche rappelé après « Abandonner », effacé après l’enregistrement", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill("Marché du samedi");
    await page.locator(id("champ-montant_mvt")).fill("7500");
    await page.getByRole("button", { name: "Annuler", exact: true }).click();
    await page.locator(id("btn-abandonner-saisie")).click();
    await page
      .locator(id("liste-module1"))
      .or(page.locator(id("liste-vide")))
      .waitFor();
    assert.deepEqual(await lireTable(page, "budget_depenses_perso"), []);

    await page.locator(id("ajouter-module1")).click();
    await attendreValeur(
      () => valeur(page, "libelle_operation"),
      "Marché du samedi",
    );
    assert.equal(await valeur(page, "montant_mvt"), "7 500");
    // A fresh form is not dirty: leaving asks nothing.
    await page.getByRole("button", { name: "Annuler", exact: true }).click();
    await page
      .locator(id("modal-protection-saisie"))
      .waitFor({ state: "detached" });

    await page.locator(id("ajouter-module1")).click();
    // Two presses in a row store one record.
    await page.locator(id("bouton-enregistrer")).evaluate((b) => {
      b.click();
      b.click();
    });
    await page.locator(id("liste-module1")).waitFor();
    assert.equal((await lireTable(page, "budget_depenses_perso")).length, 1);
    assert.equal(
      await page.evaluate(() =>
        localStorage.getItem("korvel-draft-module1-op"),
      ),
      null,
    );
    await page.locator(id("ajouter-module1")).click();
    await attendreValeur(() => valeur(page, "libelle_operation"), "");
    await contexte.close();
  });

  test("dialogue de sortie : continuer, enregistrer refusé puis accepté, garde du cadre", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill("Transport");

    await page.getByRole("button", { name: "Annuler", exact: true }).click();
    const dialogue = page.getByRole("dialog", {
      name: "Modifications non enregistrées",
    });
    assert.equal(
      await dialogue.getAttribute("data-testid"),
      "modal-protection-saisie",
    );
    assert.equal(
      (await dialogue.locator("p").textContent()).trim(),
      "Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?",
    );
    await page.locator(id("btn-continuer-saisie")).click();
    await attendreValeur(() => valeur(page, "libelle_operation"), "Transport");

    // Saving from the dialog with a missing amount: the dialog closes on the field errors.
    await page.locator(id("btn-retour-liste")).click();
    await page.locator(id("btn-enregistrer-quitter")).click();
    await page
      .locator(id("modal-protection-saisie"))
      .waitFor({ state: "detached" });
    assert.equal(
      await page.locator(id("erreur-montant_mvt")).textContent(),
      "Le champ «\u00A0Montant\u00A0» est obligatoire.",
    );

    // The frame's guard holds a move to another screen while the form is dirty.
    await page.locator(id("nav-accueil")).click();
    await page.locator(id("modal-protection-nav")).waitFor();
    await page
      .locator(`${id("modal-protection-nav")} ${id("btn-continuer-saisie")}`)
      .click();
    await attendreValeur(() => valeur(page, "libelle_operation"), "Transport");

    await page.locator(id("champ-montant_mvt")).fill("1500");
    await page.getByRole("button", { name: "Annuler", exact: true }).click();
    await page.locator(id("btn-enregistrer-quitter")).click();
    await page.locator(id("liste-module1")).waitFor();
    assert.equal(await message(page), "Enregistrement créé avec succès.");
    // Saved: the guard lets the user go.
    await page.locator(id("nav-accueil")).click();
    await page.locator(id("accueil")).waitFor();
    await contexte.close();
  });

  test("choisir à nouveau le module ouvert ramène à sa liste, par la garde si la saisie est en cours", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirModule(page, "module3");
    await page.locator(id("ajouter-module3")).click();
    await page.locator(id("nav-module3")).click();
    await page.locator(id("liste-vide")).waitFor();
    assert.equal(await page.locator(id("formulaire-module3")).count(), 0);

    await page.locator(id("ajouter-module3")).click();
    await page.locator(id("champ-intitule_projet")).fill("Moto");
    await page.locator(id("nav-module3")).click();
    await page.locator(id("btn-quitter-sans-enregistrer")).click();
    await page.locator(id("liste-vide")).waitFor();
    // Leaving keeps the draft.
    await page.locator(id("ajouter-module3")).click();
    await attendreValeur(() => valeur(page, "intitule_projet"), "Moto");
    await contexte.close();
  });

  test("modifier une fiche : valeurs stockées, « Mettre à jour », nouvelle version", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module5");
    await page.locator(id("modifier-ligne-module5")).first().click();
    await attendreValeur(
      () => page.locator(`${id("formulaire-module5")} h3`).textContent(),
      "Modifier — Dette ou créance",
    );
    assert.equal(
      await page.locator(id("bouton-enregistrer")).textContent(),
      "Mettre à jour",
    );
    assert.equal(await valeur(page, "numero_dossier"), "CRE-PCL-002");
    assert.equal(await page.locator(id("btn-entrainement")).count(), 0);
    await page.locator(id("champ-montant_verse")).fill("35000");
    await attendreValeur(() => valeur(page, "reste_a_payer"), "0 FCFA");
    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("liste-module5")).waitFor();
    assert.equal(await message(page), "Modifications enregistrées.");
    const fiche = (await lireTable(page, "dettes_creances_perso")).find(
      (f) => f.numero_dossier === "CRE-PCL-002",
    );
    assert.deepEqual(
      [
        fiche.montant_verse,
        fiche.reste_a_payer,
        fiche.version_enregistrement,
        fiche.est_exemple,
      ],
      [35000, 0, 2, false],
    );
    assert.equal(await compte(page, "module5"), "3 éléments");
    assert.equal(
      await page.evaluate(() =>
        localStorage.getItem("korvel-draft-module5-op"),
      ),
      null,
    );
    await contexte.close();
  });

  test("« S’entraîner sur ce formulaire » rouvre le module sur sa liste de formation", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page
      .locator(id("champ-libelle_operation"))
      .fill("Réel, non enregistré");
    await page.locator(id("btn-entrainement")).click();
    await page.locator(id("banniere-formation")).waitFor();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    assert.equal(await compte(page, "module1"), "0 élément");

    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("btn-entrainement")).waitFor({ state: "detached" });
    await page
      .locator(id("champ-libelle_operation"))
      .fill("Essai de formation");
    await page.locator(id("champ-montant_mvt")).fill("500");
    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("liste-module1")).waitFor();
    assert.equal(await compte(page, "module1"), "1 élément");
    const formation = (await lireTable(page, "budget_depenses_perso")).filter(
      (f) => f.est_formation === true,
    );
    assert.deepEqual(
      formation.map((f) => f.libelle_operation),
      ["Essai de formation"],
    );
    // Training drafts and real drafts are kept apart.
    assert.match(
      await page.evaluate(() =>
        localStorage.getItem("korvel-draft-module1-op"),
      ),
      /Réel, non enregistré/,
    );

    await page
      .getByRole("button", { name: "Revenir au mode opérationnel" })
      .click();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    assert.equal(await compte(page, "module1"), "4 éléments (exemples)");
    await contexte.close();
  });
});

// Rows in order, "key percent" per field, "P" for a half line on phones: the table the unit
// test of the layout also reads.
const DISPOSITION = JSON.parse(
  fs.readFileSync(
    path.join(racineUi, "src/presentation/disposition-catalogue.json"),
    "utf8",
  ),
);

async function dispositionAffichee(page) {
  return page.locator("[data-ligne-form]").evaluateAll((champs) => {
    const lignes = [];
    for (const c of champs) {
      const n = Number(c.dataset.ligneForm);
      const texte = `${c.dataset.cle} ${c.dataset.ratioPct}${c.dataset.mobCol === "half" ? " P" : ""}`;
      lignes[n] = lignes[n] ? `${lignes[n]}, ${texte}` : texte;
    }
    return lignes;
  });
}

describe("disposition du formulaire", () => {
  test("les cinq modules suivent la table de disposition, rangées et largeurs comprises", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    for (const [moduleId, attendu] of Object.entries(DISPOSITION)) {
      await ouvrirModule(page, moduleId);
      await page.locator(id(`ajouter-${moduleId}`)).click();
      await attendreValeur(() => dispositionAffichee(page), attendu, moduleId);
      // Each field really takes its share of the row on a desktop.
      const ecarts = await page
        .locator("[data-ligne-form]")
        .evaluateAll((champs) => {
          const rangee = champs[0].parentElement.getBoundingClientRect().width;
          return champs.map((c) =>
            Math.abs(
              c.getBoundingClientRect().width -
                (rangee * Number(c.dataset.ratioPct)) / 100,
            ),
          );
        });
      assert.ok(Math.max(...ecarts) < 1, `${moduleId}: ${ecarts}`);
      await page.getByRole("button", { name: "Annuler", exact: true }).click();
    }
    await contexte.close();
  });

  test("sur téléphone les champs appariés partagent une ligne, les autres la prennent entière", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await ouvrirModule(page, "module5");
    await page.locator(id("ajouter-module5")).click();
    await page.locator(id("formulaire-module5")).waitFor();
    const largeurs = await page
      .locator("[data-mob-col]")
      .evaluateAll((champs) => {
        const rangee = champs[0].parentElement.getBoundingClientRect().width;
        return champs.map((c) => [
          c.dataset.cle,
          c.dataset.mobCol,
          Math.round((c.getBoundingClientRect().width / rangee) * 100),
        ]);
      });
    for (const [cle, colonne, pct] of largeurs)
      assert.equal(pct, colonne === "half" ? 50 : 100, cle);
    assert.equal(
      await page
        .locator('[data-cle="numero_dossier"]')
        .getAttribute("data-profil-largeur"),
      "modere",
    );
    assert.equal(
      await page
        .locator('[data-cle="observations"]')
        .getAttribute("data-profil-largeur"),
      "pleine_largeur",
    );
    assert.equal(await page.locator(".korvel-champ-aide").count(), 0);
    await photo(page, "module-formulaire-390x844.png");
    await contexte.close();
  });
});

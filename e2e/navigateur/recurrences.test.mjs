// Monthly entries proposed on the home and budgets per category, at a fixed date (15/04/2027):
// one proposal entered in one tap, another skipped, a credit's instalment entered and its due date
// moved on; a budget set and exceeded; what a reader sees. Both sizes, both themes captured.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  dossierResultats,
  entrerAvecRole,
  lireTable,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  ECRANS,
  THEMES,
  attendreAccueil,
  fabriqueFiches,
  id,
  ouvrirModule,
  proposition,
  sessionAvecDonnees,
  traiterProposition,
} from "./module-outils.mjs";

const suite = preparerSuite();
const AUJOURDHUI = "2027-04-15T10:00:00";
const CAPTURES = path.join(dossierResultats, "recurrences");

const fiche = fabriqueFiches();

const op = (date, montant, categorie, libelle, autre = {}) =>
  fiche({
    numero_mvt: `CAI-${fiche.nombre()}`,
    date_operation: date,
    type_mouvement: "Sortie",
    categorie,
    libelle_operation: libelle,
    montant_mvt: montant,
    mode_paiement: "Espèces",
    statut: "Charge fixe",
    ...autre,
  });

const LOYER = op(
  "31/03/2027",
  60000,
  "Loyer / Eau / Électricité",
  "Loyer maison",
  {
    recurrence_jour: 31,
  },
);
const TONTINE = op(
  "05/03/2027",
  25000,
  "Tontine & Cotisation",
  "Cotisation tontine",
  { recurrence_jour: 5 },
);
const ECOLE = op(
  "10/03/2027",
  15000,
  "Santé / Scolarité / Divers",
  "Frais scolaires",
  { recurrence_jour: 10 },
);
const CREDIT = fiche({
  numero_credit: "CRD-A",
  date_prochaine: "10/04/2027",
  organisme_preteur: "Mutuelle du quartier",
  type_credit: "Microfinance / IMF",
  quantite: 10,
  prix_unitaire: 45000,
  montant_total: 450000,
  montant_verse: 90000,
  reste_a_payer: 360000,
  statut: "En retard",
});

const DONNEES = {
  budget_depenses_perso: [
    LOYER,
    TONTINE,
    ECOLE,
    // April's school fees were entered from their rule already.
    op("11/04/2027", 15000, "Santé / Scolarité / Divers", "Frais scolaires", {
      recurrence_de: ECOLE.id,
    }),
    op("02/04/2027", 30000, "Alimentation & Marché", "Marché", {
      statut: "Validée",
    }),
    op("09/04/2027", 15000, "Alimentation & Marché", "Marché", {
      statut: "Validée",
    }),
    op("03/04/2027", 42000, "Transport & Téléphone", "Carburant", {
      statut: "Validée",
    }),
  ],
  credits_remboursements_perso: [CREDIT],
};

const session = (viewport = BUREAU, theme = "clair") =>
  sessionAvecDonnees(suite, {
    viewport,
    date: AUJOURDHUI,
    donnees: DONNEES,
    theme,
  });

const propositions = (page) =>
  page
    .locator(id("proposition"))
    .evaluateAll((lis) =>
      lis.map(
        (li) =>
          `${li.dataset.nature} ${li.dataset.retard} ${li.innerText.replace(/\s+/g, " ").trim()}`,
      ),
    );

// A category's whole row: its line ("categorie-mois") and what its budget adds under it.
const categorie = (page, slug) =>
  page.locator(`${id("categories-mois")} > li[data-slug="${slug}"]`);

const texteCategorie = (page, slug) =>
  categorie(page, slug)
    .innerText()
    .then((t) => t.replace(/\s+/g, " ").trim());

for (const [taille, viewport] of ECRANS) {
  describe(`monthly proposals and budgets, ${taille}`, () => {
    test("a proposal entered in one tap, another skipped, a credit's instalment moved on", async () => {
      const { page, contexte, erreurs } = await session(viewport);
      const panneau = page.locator(id("panneau-recurrences"));
      await panneau.waitFor();
      // Overdue first; the school fees entered this month are not asked again; the 31st is April's 30th.
      assert.deepEqual(await propositions(page), [
        "regle true Cotisation tontine 25 000 FCFA le 5 du mois · en retard de 10 jours Saisir Ignorer ce mois",
        "credit true Mutuelle du quartier 45 000 FCFA Mensualité · échéance du 10/04/2027 · en retard de 5 jours Saisir",
        "regle false Loyer maison 60 000 FCFA le 30 du mois · dans 15 jours Saisir Ignorer ce mois",
      ]);
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

      await traiterProposition(
        page,
        "Cotisation tontine",
        "proposition-saisir",
      );
      assert.match(
        await page.locator(id("message-accueil")).textContent(),
        /Opération enregistrée : Cotisation tontine \(25 000 FCFA\)/,
      );
      const entrees = await lireTable(page, "budget_depenses_perso");
      const nouvelle = entrees.filter((f) => f.recurrence_de === TONTINE.id);
      assert.equal(nouvelle.length, 1);
      assert.equal(nouvelle[0].date_operation, "15/04/2027");
      assert.equal(nouvelle[0].montant_mvt, 25000);
      assert.equal(nouvelle[0].libelle_operation, "Cotisation tontine");
      assert.equal(nouvelle[0].recurrence_jour, undefined);
      // The month's outflows follow: 25 000 more under its category.
      await attendreValeur(
        () => texteCategorie(page, "tontine-cotisation"),
        /25 000 FCFA/,
      );

      await traiterProposition(page, "Loyer maison", "proposition-ignorer");
      const loyer = (await lireTable(page, "budget_depenses_perso")).find(
        (f) => f.id === LOYER.id,
      );
      assert.equal(loyer.recurrence_ignores, "2027-04");
      assert.equal(loyer.recurrence_jour, 31);
      assert.equal(loyer.montant_mvt, 60000);

      await proposition(page, "Mutuelle du quartier")
        .locator(id("proposition-saisir"))
        .click();
      // Nothing is left to enter this month: the panel goes.
      await panneau.waitFor({ state: "detached" });
      assert.match(
        await page.locator(id("message-accueil")).textContent(),
        /Mensualité enregistrée : Mutuelle du quartier \(45 000 FCFA\), prochaine échéance le 10\/05\/2027\./,
      );
      const [credit] = await lireTable(page, "credits_remboursements_perso");
      assert.equal(credit.date_prochaine, "10/05/2027");
      assert.equal(credit.montant_verse, 135000);
      const versements = await lireTable(page, "versements");
      assert.deepEqual(
        versements.map((v) => [v.fiche_id, v.montant, v.date]),
        [[CREDIT.id, 45000, "15/04/2027"]],
      );

      // A reload finds the same state: nothing proposed again.
      await page.reload();
      await attendreAccueil(page);
      // The proposals are worked out with the due dates: once those are drawn, none is left.
      await page.locator(id("panneau-echeances")).waitFor();
      await attendreValeur(() => panneau.count(), 0, "rien à saisir");
      assert.deepEqual(erreurs, []);
      await contexte.close();
    });

    test("an entry made to repeat from its form, on its own day unless another is chosen", async () => {
      const { page, contexte, erreurs } = await session(viewport);
      await ouvrirModule(page, "module1");
      await page.locator(id("ajouter-module1")).click();
      await page.locator(id("champ-libelle_operation")).fill("Abonnement eau");
      await page.locator(id("champ-montant_mvt")).fill("8000");
      await page
        .locator(id("champ-categorie"))
        .selectOption("Loyer / Eau / Électricité");
      assert.equal(await page.locator(id("recurrence-jour")).count(), 0);
      await page.locator(id("recurrence-active")).check();
      // The entry's own day (today, the 15th) to start with.
      assert.equal(
        await page.locator(id("recurrence-jour")).inputValue(),
        "15",
      );
      await page.locator(id("recurrence-jour")).fill("32");
      await page.locator(id("bouton-enregistrer")).click();
      await attendreValeur(
        () => page.locator(id("erreur-recurrence_jour")).textContent(),
        "Indiquez un jour du mois entre 1 et 31.",
      );
      const avant = await lireTable(page, "budget_depenses_perso");
      assert.equal(avant.length, DONNEES.budget_depenses_perso.length);
      // Emptied to type another day, the box stays ticked.
      await page.locator(id("recurrence-jour")).fill("");
      assert.equal(
        await page.locator(id("recurrence-active")).isChecked(),
        true,
      );
      await page.locator(id("recurrence-jour")).pressSequentially("31");
      await page.locator(id("bloc-recurrence")).scrollIntoViewIfNeeded();
      fs.mkdirSync(CAPTURES, { recursive: true });
      await page.screenshot({ path: `${CAPTURES}/formulaire-${taille}.png` });
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
      await page.locator(id("bouton-enregistrer")).click();
      await page
        .locator(id("formulaire-module1"))
        .waitFor({ state: "detached" });
      const eau = (await lireTable(page, "budget_depenses_perso")).find(
        (f) => f.libelle_operation === "Abonnement eau",
      );
      assert.equal(eau.recurrence_jour, 31);
      assert.equal(eau.date_operation, "15/04/2027");

      // Its own month asks nothing more; June asks it on its last day.
      await page.clock.setFixedTime("2027-06-03T10:00:00");
      await page.reload();
      await attendreAccueil(page);
      await attendreValeur(
        () =>
          proposition(page, "Abonnement eau")
            .locator(id("proposition-quand"))
            .textContent(),
        "le 30 du mois · dans 27 jours",
      );
      assert.deepEqual(erreurs, []);
      await contexte.close();
    });

    test("a budget set, then exceeded; another at its warning", async () => {
      const { page, contexte } = await session(viewport);
      assert.equal(
        await texteCategorie(page, "alimentation-marche"),
        "Alimentation & Marché 45 000 FCFA Fixer un budget",
      );
      await page.locator(id("budget-alimentation-marche")).click();
      const dialogue = page.locator(id("dialogue-budget"));
      await dialogue.waitFor();
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
      // Focus is in the amount: typing goes there.
      await page.keyboard.type("0");
      await dialogue.locator(id("budget-enregistrer")).click();
      assert.equal(
        await dialogue.locator(id("budget-erreur")).textContent(),
        "Indiquez un montant mensuel supérieur à zéro.",
      );
      await dialogue.locator(id("budget-montant")).fill("40000");
      await dialogue.locator(id("budget-enregistrer")).click();
      await dialogue.waitFor({ state: "detached" });
      await attendreValeur(
        () => texteCategorie(page, "alimentation-marche"),
        "Alimentation & Marché 45 000 FCFA / 40 000 FCFA Dépassé de 5 000 FCFA Fixer un budget",
      );
      assert.equal(
        await categorie(page, "alimentation-marche").getAttribute(
          "data-budget",
        ),
        "depasse",
      );

      await page.locator(id("budget-transport-telephone")).click();
      await dialogue.locator(id("budget-montant")).fill("50000");
      await dialogue.locator(id("budget-enregistrer")).click();
      await dialogue.waitFor({ state: "detached" });
      await attendreValeur(
        () =>
          categorie(page, "transport-telephone").getAttribute("data-budget"),
        "alerte",
      );
      assert.equal(
        await texteCategorie(page, "transport-telephone"),
        "Transport & Téléphone 42 000 FCFA / 50 000 FCFA 84 % du budget Fixer un budget",
      );
      const couleurs = async () =>
        Object.fromEntries(
          await page
            .locator(`${id("categories-mois")} > li[data-budget]`)
            .evaluateAll((lis) =>
              lis.map((li) => [
                li.dataset.slug,
                getComputedStyle(li.querySelector(".korvel-jauge > span"))
                  .backgroundColor,
              ]),
            ),
        );
      // Red over, the warning colour at 80 %, apart from the plain outflow bars.
      const c = await couleurs();
      assert.deepEqual(Object.keys(c).sort(), [
        "alimentation-marche",
        "transport-telephone",
      ]);
      assert.equal(c["alimentation-marche"], "rgb(180, 35, 24)");
      const simple = await categorie(page, "sante-scolarite-divers")
        .locator(".korvel-jauge > span")
        .evaluate((e) => getComputedStyle(e).backgroundColor);
      assert.equal(new Set([...Object.values(c), simple]).size, 3);

      // Kept with the settings: the settings row holds them, and the next month starts at 0.
      const [structure] = (await lireTable(page, "parametres")).filter(
        (p) => p.cle === "structure",
      );
      assert.deepEqual(structure.valeur.budgets_categories, {
        "alimentation-marche": 40000,
        "transport-telephone": 50000,
      });
      await page.clock.setFixedTime("2027-05-02T10:00:00");
      await page.reload();
      await attendreAccueil(page);
      assert.equal(
        await texteCategorie(page, "alimentation-marche"),
        "Alimentation & Marché 0 FCFA / 40 000 FCFA Fixer un budget",
      );
      assert.equal(
        await categorie(page, "alimentation-marche").getAttribute(
          "data-budget",
        ),
        "normal",
      );
      // Removed, nothing spent: the category leaves the list.
      await page.locator(id("budget-alimentation-marche")).click();
      await dialogue.locator(id("budget-retirer")).click();
      await categorie(page, "alimentation-marche").waitFor({
        state: "detached",
      });
      await contexte.close();
    });

    test("a reader sees proposals and budgets but cannot enter, skip or set them", async () => {
      const { page, contexte } = await session(viewport);
      await page.locator(id("budget-alimentation-marche")).click();
      await page.locator(id("budget-montant")).fill("40000");
      await page.locator(id("budget-enregistrer")).click();
      await page.locator(id("dialogue-budget")).waitFor({ state: "detached" });
      await entrerAvecRole(page, "lecteur");
      await attendreAccueil(page);
      await page.locator(id("panneau-recurrences")).waitFor();
      assert.equal(await page.locator(id("proposition")).count(), 3);
      assert.equal(await page.locator(id("proposition-saisir")).count(), 0);
      assert.equal(await page.locator(id("proposition-ignorer")).count(), 0);
      assert.equal(
        await texteCategorie(page, "alimentation-marche"),
        "Alimentation & Marché 45 000 FCFA / 40 000 FCFA Dépassé de 5 000 FCFA",
      );
      assert.equal(
        await page.locator('[data-testid^="budget-"]').count(),
        0,
        "no budget button for a reader",
      );
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
      await contexte.close();
    });

    for (const theme of THEMES)
      test(`captured in the ${theme} theme`, async () => {
        const { page, contexte } = await session(viewport, theme);
        await page.locator(id("budget-alimentation-marche")).click();
        await page.locator(id("budget-montant")).fill("40000");
        fs.mkdirSync(CAPTURES, { recursive: true });
        await page.screenshot({
          path: `${CAPTURES}/budget-dialogue-${taille}-${theme}.png`,
        });
        await page.locator(id("budget-enregistrer")).click();
        await page
          .locator(id("dialogue-budget"))
          .waitFor({ state: "detached" });
        await page.locator(id("budget-transport-telephone")).click();
        await page.locator(id("budget-montant")).fill("50000");
        await page.locator(id("budget-enregistrer")).click();
        await page
          .locator(id("dialogue-budget"))
          .waitFor({ state: "detached" });
        await attendreValeur(
          () =>
            categorie(page, "transport-telephone").getAttribute("data-budget"),
          "alerte",
        );
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        // The window as the user sees it, at the proposals and then at the budgets.
        for (const [nom, cible] of [
          ["propositions", "panneau-recurrences"],
          ["budgets", "categories-mois"],
        ]) {
          await page.locator(id(cible)).scrollIntoViewIfNeeded();
          await page.screenshot({
            path: `${CAPTURES}/${nom}-${taille}-${theme}.png`,
          });
        }
        await contexte.close();
      });
  });
}

// Payments against a record, at a fixed date (31/03/2027): a claim repaid in two payments from the
// home's due-date card and the record sheet (figures, status, history, the household budget
// entries, the home's month figures), a payment above what is left refused with nothing written,
// the phone's row action sheet, and a reader who sees the payments but cannot add one.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  entrerAvecRole,
  lireTable,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  ECRANS,
  TELEPHONE,
  attendreAccueil,
  champFiche,
  historiqueVersements,
  id,
  message,
  ouvrirModule,
  sessionAvecDonnees,
  texteNormalise,
} from "./module-outils.mjs";

const suite = preparerSuite();
const AUJOURDHUI = "2027-03-31T10:00:00";
const CREANCE = "Entrée — Créance (On me doit)";

const fiche = (idFiche, valeurs) => ({
  id: idFiche,
  op_uuid: `op-${idFiche}`,
  version_enregistrement: 1,
  cree_le: "2027-01-01T00:00:00.000Z",
  modifie_le: "2027-01-01T00:00:00.000Z",
  est_exemple: false,
  est_formation: false,
  ...valeurs,
});

const creance = (verse) =>
  fiche("creance-cousin", {
    numero_dossier: "DOS-7",
    date_promise: "05/04/2027",
    type_mouvement: CREANCE,
    nom_tiers: "Cousin Jules",
    telephone: "+242 06 000 00 07",
    montant_attendu: 50000,
    montant_verse: verse,
    reste_a_payer: 50000 - verse,
    statut: verse > 0 ? "Partiel" : "En cours",
  });

const session = (viewport, donnees) =>
  sessionAvecDonnees(suite, { viewport, date: AUJOURDHUI, donnees });

async function ouvrirFiche(page) {
  await page
    .locator(`${id("liste-module5")} tbody tr[data-ligne]`)
    .first()
    .getByText("Ouvrir", { exact: true })
    .click();
  await page.locator(id("fiche-module5")).waitFor();
}

/** Types the amount and confirms: the only input a payment needs. */
async function verser(page, montant, canal) {
  const dialogue = page.locator(id("dialogue-versement"));
  await dialogue.waitFor();
  await page.locator(id("versement-montant")).fill(String(montant));
  if (canal) await page.locator(id("versement-canal")).selectOption(canal);
  await page.locator(id("btn-confirmer-versement")).click();
}

for (const [nom, viewport] of ECRANS) {
  describe(`payments on a claim (${nom})`, () => {
    test("a partial payment from the home's card, then the rest from the sheet", async () => {
      const { page, contexte, erreurs } = await session(viewport, {
        dettes_creances_perso: [creance(0)],
      });
      // From the home: the card's button, the amount, the confirmation.
      let clics = 0;
      await page
        .locator(
          `${id("echeance")}:has-text("DOS-7") ${id("echeance-versement")}`,
        )
        .click();
      clics++;
      await page.locator(id("dialogue-versement")).waitFor();
      assert.equal(
        await texteNormalise(page, id("versement-reste")),
        "Reste dû : 50 000 FCFA",
      );
      assert.equal(
        await page.locator(id("versement-date")).inputValue(),
        "31/03/2027",
      );
      assert.equal(
        await page.locator(id("versement-budget")).isChecked(),
        true,
      );
      await verser(page, 20000);
      clics++;
      assert.ok(clics <= 3, `${clics} clics`);
      await page
        .locator(id("dialogue-versement"))
        .waitFor({ state: "detached" });

      await attendreValeur(
        () => champFiche(page, "module5", "montant_verse"),
        "20 000 FCFA",
        "déjà réglé",
      );
      assert.equal(
        await champFiche(page, "module5", "reste_a_payer"),
        "30 000 FCFA",
      );
      assert.equal(await champFiche(page, "module5", "statut"), "Partiel");
      assert.equal(
        await message(page),
        "Versement de 20 000 FCFA enregistré. Reste dû : 30 000 FCFA. Inscrit au budget du foyer.",
      );
      await attendreValeur(
        () => historiqueVersements(page, "module5"),
        [["31/03/2027", "20 000 FCFA", "Espèces", "proprietaire"]],
        "historique après le premier versement",
      );

      await page.locator(id("btn-versement-module5")).click();
      await verser(page, 30000, "Wave");
      await attendreValeur(
        () => champFiche(page, "module5", "statut"),
        "Soldé",
        "statut soldé",
      );
      assert.equal(
        await champFiche(page, "module5", "montant_verse"),
        "50 000 FCFA",
      );
      assert.equal(
        await champFiche(page, "module5", "reste_a_payer"),
        "0 FCFA",
      );
      await attendreValeur(
        () => historiqueVersements(page, "module5"),
        [
          ["31/03/2027", "30 000 FCFA", "Wave", "proprietaire"],
          ["31/03/2027", "20 000 FCFA", "Espèces", "proprietaire"],
        ],
        "historique, le plus récent d'abord",
      );

      const budget = (await lireTable(page, "budget_depenses_perso"))
        .map((f) => [
          f.type_mouvement,
          f.montant_mvt,
          f.mode_paiement,
          f.libelle_operation,
          f.date_operation,
        ])
        .sort((a, b) => a[1] - b[1]);
      assert.deepEqual(budget, [
        [
          "Entrée",
          20000,
          "Espèces",
          "Versement — DOS-7 — Cousin Jules",
          "31/03/2027",
        ],
        [
          "Entrée",
          30000,
          "Wave",
          "Versement — DOS-7 — Cousin Jules",
          "31/03/2027",
        ],
      ]);
      assert.equal((await lireTable(page, "versements")).length, 2);

      // The home's month counts both entries.
      if (viewport === TELEPHONE) {
        await page.locator(id("bouton-menu-mobile")).click();
        await page.locator(id("drawer-accueil")).click();
      } else await page.locator(id("nav-accueil")).click();
      await attendreValeur(
        () => texteNormalise(page, id("mois-entrees")),
        "50 000 FCFA",
        "entrées du mois",
      );
      assert.deepEqual(erreurs, []);
      await contexte.close();
    });

    test("a payment above what is left is refused and nothing is written", async () => {
      const { page, contexte } = await session(viewport, {
        dettes_creances_perso: [creance(20000)],
      });
      await ouvrirModule(page, "module5");
      if (viewport === TELEPHONE) {
        await page.locator(id("btn-actions-ligne-module5")).first().click();
        await page.locator(id("action-versement-module5")).click();
      } else {
        await ouvrirFiche(page);
        await page.locator(id("btn-versement-module5")).click();
      }
      await page.locator(id("dialogue-versement")).waitFor();
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

      await page.locator(id("btn-confirmer-versement")).click();
      await attendreValeur(
        () => texteNormalise(page, id("versement-erreur")),
        "Le champ « Montant » est obligatoire.",
        "montant vide",
      );
      await verser(page, 30001);
      await attendreValeur(
        () => texteNormalise(page, id("versement-erreur")),
        "Le versement dépasse le reste dû (30 000 FCFA).",
        "dépassement",
      );
      // The dialog stays open with the amount, its field drawn in the error colour; the store holds
      // what it held.
      const montant = page.locator(id("versement-montant"));
      assert.equal(await montant.inputValue(), "30 001");
      const [bordure, couleurErreur] = await montant.evaluate((el) => {
        const sonde = document.createElement("span");
        sonde.style.color = "var(--korvel-erreur)";
        el.after(sonde);
        const couleurs = [
          getComputedStyle(el).borderTopColor,
          getComputedStyle(sonde).color,
        ];
        sonde.remove();
        return couleurs;
      });
      assert.equal(bordure, couleurErreur);
      assert.deepEqual(await lireTable(page, "versements"), []);
      assert.deepEqual(await lireTable(page, "budget_depenses_perso"), []);
      assert.deepEqual(await lireTable(page, "dettes_creances_perso"), [
        creance(20000),
      ]);
      await page.keyboard.press("Escape");
      await page
        .locator(id("dialogue-versement"))
        .waitFor({ state: "detached" });
      await contexte.close();
    });
  });
}

test("a reader sees the payments but has no payment button", async () => {
  const { page, contexte } = await session(BUREAU, {
    dettes_creances_perso: [creance(20000)],
    versements: [
      {
        id: "v-1",
        table: "dettes_creances_perso",
        fiche_id: "creance-cousin",
        date: "15/03/2027",
        montant: 20000,
        canal: "Orange Money",
        saisi_par: "proprietaire",
        entree_budget_id: "",
        op_uuid: "op-v-1",
        cree_le: "2027-03-15T10:00:00.000Z",
      },
    ],
  });
  await entrerAvecRole(page, "lecteur");
  await attendreAccueil(page);
  assert.equal(await page.locator(id("echeance-versement")).count(), 0);
  await ouvrirModule(page, "module5");
  await ouvrirFiche(page);
  await attendreValeur(
    () => historiqueVersements(page, "module5"),
    [["15/03/2027", "20 000 FCFA", "Orange Money", "proprietaire"]],
    "historique du lecteur",
  );
  assert.equal(await page.locator(id("btn-versement-module5")).count(), 0);
  await contexte.close();
});

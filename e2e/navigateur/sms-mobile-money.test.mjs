// Mobile Money messages pasted into the budget in a real browser: the preview, the entries written
// (fees apart, the transaction id in the notes), a message pasted twice, an unreadable one, who is
// offered the tool, and the dialog at both sizes and in both themes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  capture,
  entrerAvecRole,
  id,
  lireTable,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  TAILLES,
  TELEPHONE,
  THEMES,
  message,
  nouvelleSession,
  ouvrirModule,
  sessionModule,
} from "./module-outils.mjs";

const suite = preparerSuite();
const TABLE = "budget_depenses_perso";

const RECU =
  "Vous avez reçu 39 000 FCFA de Jean Mabiala (242061234567) le 12/05/2027 à 10:22. Solde: 51 500 FCFA. ID transaction: 4587123690. MTN MoMo";
const ENVOI =
  "Orange Money: Transfert de 10000 FCFA vers NGOMA Pierre réussi le 13/05/2027 à 12:10. Frais: 100 FCFA. Solde: 29900 FCFA. Réf: PP270513.1210.C99887";
const PAIEMENT =
  "Wave - Paiement de 3 500F à Boutique Keur Serigne effectué le 14/05/2027 13:15. Frais: 0F. Solde: 36 450F. Réf: T_2AB7CD9EF0";
const PROMO =
  "Orange Money: Profitez de 0 frais sur vos transferts ! Gagnez 500 FCFA de bonus.";

async function ouvrirDialogue(page) {
  const outils = page.locator(id("btn-outils-mobile"));
  if (await outils.isVisible()) await outils.click();
  await page.locator(id("btn-coller-sms-module1")).click();
  await page.locator(id("dialogue-sms")).waitFor();
}

async function coller(page, messages) {
  await page.locator(id("sms-texte")).fill(messages.join("\n\n"));
  await page.locator(id("btn-analyser-sms")).click();
  await page.locator(id("apercu-sms")).waitFor();
}

async function ajouter(page, attendu) {
  await page.locator(id("btn-importer-sms")).click();
  await page.locator(id("dialogue-sms")).waitFor({ state: "detached" });
  await attendreValeur(() => message(page), attendu);
}

const CHAMPS = [
  "date_operation",
  "type_mouvement",
  "categorie",
  "libelle_operation",
  "montant_mvt",
  "mode_paiement",
];

describe("SMS Mobile Money collés dans le budget", () => {
  test("aperçu, opérations ajoutées, doublon et message illisible, puis le même collage à nouveau", async () => {
    const { contexte, page, erreurs } = await sessionModule(suite);
    await ouvrirDialogue(page);
    // The text area takes the focus, so pasting needs no press first.
    assert.equal(
      await page.evaluate(() => document.activeElement?.id),
      "sms-texte",
    );
    await coller(page, [RECU, ENVOI, PROMO, PAIEMENT, RECU]);
    const apercu = page.locator(id("apercu-sms"));
    assert.equal(
      (await apercu.locator("[role=status]").textContent()).trim(),
      "4 opération(s) reconnue(s), 1 message(s) non reconnu(s).",
    );
    assert.deepEqual(
      await apercu
        .locator(`${id("operation-sms")} dd`)
        .first()
        .locator("xpath=../..")
        .locator("dd")
        .allTextContents(),
      [
        "12/05/2027 10:22",
        "Entrée",
        "39 000 FCFA",
        "0 FCFA",
        "Jean Mabiala (242061234567)",
        "MTN Mobile Money",
        "4587123690",
      ],
    );
    assert.deepEqual(
      await page.locator(`${id("non-reconnus-sms")} li`).allTextContents(),
      [PROMO],
    );
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

    // A change of the text sets the preview aside until it is read again.
    await page.locator(id("sms-texte")).press("End");
    await page.locator(id("sms-texte")).press("Space");
    await apercu.waitFor({ state: "detached" });
    assert.equal(await page.locator(id("btn-importer-sms")).isDisabled(), true);
    await page.locator(id("btn-analyser-sms")).click();

    await ajouter(
      page,
      "3 opération(s) ajoutée(s), 1 déjà présente(s), 1 message(s) non reconnu(s).",
    );
    const fiches = await lireTable(page, TABLE);
    const vues = fiches
      .map((f) => CHAMPS.map((c) => f[c]))
      .sort((a, b) => `${a[0]}${a[3]}`.localeCompare(`${b[0]}${b[3]}`));
    assert.deepEqual(vues, [
      [
        "12/05/2027",
        "Entrée",
        "Revenu / Salaire / Activité",
        "Reçu de Jean Mabiala (242061234567)",
        39000,
        "MTN Mobile Money",
      ],
      [
        "13/05/2027",
        "Sortie",
        "Santé / Scolarité / Divers",
        "Envoi à NGOMA Pierre",
        10000,
        "Orange Money",
      ],
      [
        "13/05/2027",
        "Sortie",
        "Transport & Téléphone",
        "Frais Orange Money — Envoi à NGOMA Pierre",
        100,
        "Orange Money",
      ],
      [
        "14/05/2027",
        "Sortie",
        "Santé / Scolarité / Divers",
        "Paiement à Boutique Keur Serigne",
        3500,
        "Wave",
      ],
    ]);
    assert.ok(
      fiches.every((f) =>
        /ID transaction : (4587123690|PP270513\.1210\.C99887|T_2AB7CD9EF0)/.test(
          f.observations,
        ),
      ),
    );
    // The list and its count follow without a reload; each entry has its own reference.
    await attendreValeur(
      () => page.locator(id("compte-module1")).textContent(),
      "4 éléments",
    );
    assert.equal(new Set(fiches.map((f) => f.numero_mvt)).size, 4);
    const journal = await lireTable(page, "journal");
    assert.equal(
      journal.filter(
        (e) => e.action === "CREATION" && e.cible.startsWith(`${TABLE}:`),
      ).length,
      4,
    );

    // Pasted again with one new message: only the new one is added.
    await ouvrirDialogue(page);
    await coller(page, [
      ENVOI,
      "Airtel Money: Reçu 7 000 FCFA de 242047778899 OBA Lydie le 2027-05-20 14:00. Solde 33 225 FCFA. Txn ID: RC270520.1400.S88",
    ]);
    await ajouter(
      page,
      "1 opération(s) ajoutée(s), 1 déjà présente(s), 0 message(s) non reconnu(s).",
    );
    assert.equal((await lireTable(page, TABLE)).length, 5);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("refus d’un collage trop long, sans rien écrire", async () => {
    const { contexte, page } = await sessionModule(suite);
    await ouvrirDialogue(page);
    await page
      .locator(id("sms-texte"))
      .fill(`${RECU}\n\n${"x".repeat(100_000)}`);
    await page.locator(id("btn-analyser-sms")).click();
    await attendreValeur(
      () => page.locator(id("erreur-sms")).textContent(),
      /^Texte trop long : 100 000 caractères au plus à la fois/,
    );
    assert.equal(await page.locator(id("apercu-sms")).count(), 0);
    assert.equal(await page.locator(id("btn-importer-sms")).isDisabled(), true);
    await page.keyboard.press("Escape");
    await page.locator(id("dialogue-sms")).waitFor({ state: "detached" });
    assert.equal((await lireTable(page, TABLE)).length, 0);
    await contexte.close();
  });
});

describe("qui voit l’outil", () => {
  // [role, offered on the budget]
  for (const [role, offert] of [
    ["lecteur", false],
    ["operateur", true],
  ])
    test(`${role} : ${offert ? "bouton proposé" : "aucun bouton"} sur le budget, aucun ailleurs`, async () => {
      const { contexte, page } = await nouvelleSession(
        suite.navigateur,
        suite.serveur.adresse,
        BUREAU,
      );
      await entrerAvecRole(page, role, `agent-${role}`);
      await page.locator(id("accueil")).waitFor();
      for (const [m, attendu] of [
        ["module1", offert],
        ["module2", false],
      ]) {
        await ouvrirModule(page, m);
        // The tools row is drawn (every role may export) before the button is looked for.
        await page.locator(id(`csv-export-${m}`)).waitFor();
        assert.equal(
          await page.locator(id(`btn-coller-sms-${m}`)).count(),
          attendu ? 1 : 0,
          m,
        );
      }
      await contexte.close();
    });
});

describe("dialogue aux deux tailles", () => {
  for (const [nom, viewport] of TAILLES)
    for (const t of THEMES)
      test(`${nom}, ${t} : aperçu accessible, capturé`, async () => {
        const { contexte, page } = await sessionModule(suite, {
          viewport,
          exemples: true,
          theme: t,
        });
        await ouvrirDialogue(page);
        await coller(page, [RECU, ENVOI, PROMO]);
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `sms-dialogue-${nom}-${t}.png`);
        // Closed, the dialog gives the focus back to what opened it: the tools menu's button on a
        // phone, whose menu closed behind the dialog.
        await page.keyboard.press("Escape");
        await page.waitForFunction(
          (attendu) =>
            document.activeElement?.getAttribute("data-testid") === attendu,
          viewport === TELEPHONE
            ? "btn-outils-mobile"
            : "btn-coller-sms-module1",
        );
        await contexte.close();
      });
});

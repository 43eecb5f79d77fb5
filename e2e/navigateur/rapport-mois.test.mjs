// The month report from the home, the budget statement's summary line, and what a phone shows
// of amounts, record sheets, messages and the A4 viewer. In a plain browser, so files are real
// downloads, read back with poppler's tools.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  ECRANS,
  TELEPHONE,
  THEMES,
  attendreAccueil,
  id,
  ouvrirModule,
  sessionAvecDonnees,
} from "./module-outils.mjs";
import { pdfTelecharge } from "./documents-outils.mjs";

const suite = preparerSuite();
const captures = "/tmp/shots-pdf";
fs.mkdirSync(captures, { recursive: true });

let n = 0;
const enregistrement = (valeurs) => ({
  id: `rm-${++n}`,
  op_uuid: `rm-op-${n}`,
  version_enregistrement: 1,
  cree_le: "2027-03-01T10:00:00.000Z",
  modifie_le: "2027-03-01T10:00:00.000Z",
  est_exemple: false,
  est_formation: false,
  observations: "",
  ...valeurs,
});
const operation = (numero, date, sens, montant, categorie, libelle) =>
  enregistrement({
    numero_mvt: numero,
    date_operation: date,
    type_mouvement: sens,
    categorie,
    libelle_operation: libelle,
    montant_mvt: montant,
    mode_paiement: "Wave",
    statut: "Validée",
  });
const dossier = (numero, nature, tiers, attendu, verse, date) =>
  enregistrement({
    numero_dossier: numero,
    date_promise: date,
    type_mouvement: nature,
    nom_tiers: tiers,
    telephone: "",
    montant_attendu: attendu,
    montant_verse: verse,
    statut: verse > 0 ? "Partiel" : "En cours",
  });

const BUDGET = [
  operation(
    "CAI-1",
    "31/03/2027",
    "Entrée",
    250000,
    "Revenu / Salaire / Activité",
    "Salaire mars",
  ),
  operation(
    "CAI-2",
    "10/03/2027",
    "Sortie",
    12000,
    "Alimentation & Marché",
    "Marché Total",
  ),
  operation(
    "CAI-3",
    "02/03/2027",
    "Sortie",
    60000,
    "Loyer / Eau / Électricité",
    "Loyer mars",
  ),
  // Another month: in the chart and in the unfiltered list, not in March's figures.
  operation(
    "CAI-4",
    "28/02/2027",
    "Sortie",
    40000,
    "Alimentation & Marché",
    "Marché février",
  ),
];
const DETTES = [
  dossier(
    "CRE-1",
    "Entrée — Créance (On me doit)",
    "Roger Mabiala",
    50000,
    20000,
    "05/04/2027",
  ),
  dossier(
    "DET-1",
    "Sortie — Dette (Je dois)",
    "Boutique Ouenze",
    40000,
    15000,
    "15/04/2027",
  ),
];

const EPARGNE = [
  enregistrement({
    code_cagnotte: "EPA-1",
    date_maj: "01/03/2027",
    intitule_reserve: "Rentrée scolaire",
    canal_epargne: "Mobile Money dédié",
    type_reserve: "Fonds rentrée scolaire",
    quantite: 8,
    prix_unitaire: 25000,
    montant_total: 200000,
    montant_verse: 50000,
    reste_a_payer: 150000,
    statut: "En cours",
  }),
];

async function session(viewport, theme = "clair") {
  return sessionAvecDonnees(suite, {
    viewport,
    date: "2027-03-31T10:00:00",
    donnees: {
      budget_depenses_perso: BUDGET,
      dettes_creances_perso: DETTES,
      epargne_reserves_perso: EPARGNE,
    },
    theme,
  });
}

/** The record sheet of CAI-3, opened from its cell in the list of module 1. */
async function ouvrirCai3(page) {
  await page
    .locator(
      `${id("liste-module1")} tbody tr[data-ligne]:has-text("CAI-3") td[title]`,
    )
    .first()
    .click();
  await page.locator(id("fiche-module1")).waitFor();
}

function versPng(chemin, nom) {
  execFileSync("pdftoppm", [
    "-png",
    "-r",
    "70",
    "-singlefile",
    chemin,
    path.join(captures, nom),
  ]);
}

/** A March outflow entered through the form, so that the journal names who entered it. */
async function saisirDepense(page, montant) {
  await page.locator(id("ajout-rapide-depense")).click();
  await page.locator(id("formulaire-module1")).waitFor();
  await page.waitForFunction(
    () => document.activeElement?.id === "champ-montant_mvt",
  );
  await page.keyboard.type(String(montant));
  await page.locator(id("champ-libelle_operation")).fill("Saisie du jour");
  await page.locator(id("bouton-enregistrer")).click();
  await page.locator(`${id("module-module1")}[data-vue="liste"]`).waitFor();
}

describe("month report", () => {
  test("the home's button saves one A4 page named after the month, with the month's figures", async () => {
    const { page, contexte, erreurs } = await session(BUREAU);
    await saisirDepense(page, 7500);
    await page.locator(id("nav-accueil")).click();
    await attendreAccueil(page);

    const pdf = await pdfTelecharge(page, () =>
      page.locator(id("btn-rapport-mois")).click(),
    );
    assert.equal(pdf.nom, "rapport-mois-2027-03.pdf");
    assert.match(pdf.info, /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    assert.match(pdf.info, /Pages:\s+1\n/);
    assert.match(pdf.plat, /RAPPORT DU MOIS — MARS 2027/);
    assert.match(
      pdf.texte,
      /Entrées\s+Sorties\s+Solde\n\s*250 000 FCFA\s+79 500 FCFA\s+170 500 FCFA/,
    );
    assert.match(pdf.texte, /oct\.\s+nov\.\s+déc\.\s+janv\.\s+févr\.\s+mars/);
    assert.match(pdf.texte, /Loyer \/ Eau \/ Électricité\s+60 000 FCFA/);
    assert.match(pdf.texte, /Rentrée scolaire\s+25 %\s+150 000 FCFA/);
    assert.match(
      pdf.texte,
      /On me doit[\s\S]*Roger Mabiala\s+05\/04\/2027\s+30 000 FCFA/,
    );
    assert.match(
      pdf.texte,
      /Je dois[\s\S]*Boutique Ouenze\s+15\/04\/2027\s+25 000 FCFA/,
    );
    // The seeded records have no author in the journal; the one entered here has.
    assert.match(
      pdf.texte,
      /Saisies du mois par personne[\s\S]*proprietaire\s+1\s+0 FCFA\s+7 500 FCFA/,
    );
    assert.match(pdf.texte, /Non renseigné\s+3\s+250 000 FCFA\s+72 000 FCFA/);
    assert.match(pdf.plat, /Page 1 sur 1/);
    versPng(pdf.chemin, "rapport-mois-navigateur");
    await page
      .locator(
        `${id("message-rapport-mois")}:has-text("rapport-mois-2027-03.pdf")`,
      )
      .waitFor();
    assert.equal(await page.locator(id("btn-rapport-mois")).isEnabled(), true);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("the budget statement: entries, outflows and balance above the totals, and the period filtered on", async () => {
    const { page, contexte } = await session(BUREAU);
    await ouvrirModule(page, "module1");
    await page.locator(id("periode-module1")).selectOption("2027-03");
    await page
      .locator(id("compte-module1"))
      .filter({ hasText: "3 éléments" })
      .waitFor();
    await page.locator(id("apercu-module1")).click();
    const resume = page.locator(`${id("apercu-feuille-a4")} .feuille-resume`);
    await resume.filter({ hasText: "Période : Mars 2027" }).waitFor();
    assert.equal(
      (await resume.textContent()).trim(),
      "Période : Mars 2027\nEntrées : 250 000 FCFA · Sorties : 72 000 FCFA · Solde : 178 000 FCFA",
    );
    const pdf = await pdfTelecharge(page, () =>
      page.locator(id("apercu-telecharger-pdf")).click(),
    );
    assert.match(
      pdf.texte,
      /Période : Mars 2027\n\s*Entrées : 250 000 FCFA · Sorties : 72 000 FCFA · Solde : 178 000 FCFA\s+TOTAL \(3\)\s+322 000 FCFA/,
    );
    versPng(pdf.chemin, "etat-module1-periode");
    await page.locator(id("fermer-apercu")).click();

    // All the records: no period line, February counted.
    await page.locator(id("periode-module1")).selectOption("TOUS");
    await page
      .locator(id("compte-module1"))
      .filter({ hasText: "4 éléments" })
      .waitFor();
    await page.locator(id("apercu-module1")).click();
    await resume
      .filter({ hasText: "Sorties : 112 000 FCFA", hasNotText: /Période/ })
      .waitFor();
    await contexte.close();
  });
});

/**
 * Every amount ("7 500 FCFA") shown under `racine`, and those among them that the layout broke
 * over more than one line, whatever element draws them.
 */
function montantsCoupes(page, racine) {
  return page.locator(racine).evaluate((el) => {
    const vus = [];
    const coupes = [];
    const marche = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = marche.nextNode(); n; n = marche.nextNode()) {
      for (const m of n.data.matchAll(/-?\d{1,3}(?: \d{3})* FCFA/g)) {
        const r = document.createRange();
        r.setStart(n, m.index);
        r.setEnd(n, m.index + m[0].length);
        const rects = [...r.getClientRects()].filter((x) => x.width > 0);
        if (rects.length === 0) continue;
        vus.push(m[0]);
        if (new Set(rects.map((x) => Math.round(x.top))).size > 1)
          coupes.push(m[0]);
      }
    }
    return { vus: vus.length, coupes };
  });
}

/** Waits until nothing under `racine` is cut, then checks there was something to look at. */
async function aucunMontantCoupe(page, racine) {
  const r = await attendreValeur(
    async () => (await montantsCoupes(page, racine)).coupes,
    [],
    `montants coupés sous ${racine}`,
  );
  assert.deepEqual(r, []);
  assert.ok((await montantsCoupes(page, racine)).vus > 0, racine);
}

describe("on a phone", () => {
  test("amounts on one line, the sheet's buttons in order, a message left with its screen", async () => {
    const { page, contexte, erreurs } = await session(TELEPHONE);
    await aucunMontantCoupe(page, id("apercu-accueil"));

    await saisirDepense(page, 7500);
    const message = page.locator(id("message-info-module"));
    await message.waitFor();
    // The list: indicators, rows and totals.
    await aucunMontantCoupe(page, id("module-module1"));

    // The record sheet: the message of the save does not follow.
    await ouvrirCai3(page);
    await message.waitFor({ state: "detached" });
    await aucunMontantCoupe(page, id("fiche-module1"));
    const boite = (t) => page.locator(id(t)).boundingBox();
    const [modifier, supprimer, whatsapp] = await Promise.all(
      [
        "modifier-fiche-module1",
        "supprimer-fiche-module1",
        "whatsapp-fiche-module1",
      ].map(boite),
    );
    // "Supprimer" on a row of its own below the others; WhatsApp no taller than "Modifier".
    assert.ok(
      supprimer.y >= modifier.y + modifier.height,
      JSON.stringify({ modifier, supprimer }),
    );
    assert.ok(
      whatsapp.height <= modifier.height + 1,
      JSON.stringify({ modifier, whatsapp }),
    );
    assert.ok(whatsapp.x + whatsapp.width <= TELEPHONE.width);
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("the viewer fits a landscape statement to the width, its whole bar in sight; two fingers zoom it", async () => {
    const { page, contexte } = await session(TELEPHONE);
    // A message of the list, left behind by the save, is not the viewer's to show.
    await saisirDepense(page, 7500);
    await page.locator(id("message-info-module")).waitFor();
    await page.locator(id("btn-outils-mobile")).click();
    await page.locator(id("apercu-module1")).click();
    await page.locator(id("visualiseur-a4-interne")).waitFor();
    await page
      .locator(`${id("apercu-feuille-a4")}[data-orientation="landscape"]`)
      .waitFor();
    await page.locator(`${id("doc-zoom-fit")}.actif`).waitFor();
    const statut = page.locator(".doc-statut");
    await attendreValeur(
      async () => (await statut.textContent()).trim(),
      "",
      "aucun message repris dans le visualiseur",
    );
    const plein = await page.locator(id("doc-plein-ecran")).boundingBox();
    assert.ok(
      plein.x >= 0 && plein.x + plein.width <= TELEPHONE.width,
      JSON.stringify(plein),
    );
    // The scaled sheet takes the stage's width, no more.
    const mesure = () =>
      page.evaluate(() => {
        const f = document
          .querySelector('[data-testid="apercu-feuille-a4"]')
          .getBoundingClientRect();
        const scene = document.querySelector(".doc-scene");
        return { feuille: Math.round(f.width), scene: scene.clientWidth };
      });
    const ajustee = await mesure();
    assert.ok(
      ajustee.feuille <= ajustee.scene && ajustee.feuille >= ajustee.scene - 40,
      JSON.stringify(ajustee),
    );
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await page.screenshot({
      path: path.join(captures, "visualiseur-telephone.png"),
    });

    // Two fingers moving apart on the stage: the sheet grows, the page itself does not.
    const pct = async () =>
      Number.parseInt(await page.locator(id("doc-zoom-pct")).textContent(), 10);
    const depart = await pct();
    const scene = await page.locator(".doc-scene").boundingBox();
    const cx = scene.x + scene.width / 2;
    const cy = scene.y + 150;
    const cdp = await contexte.newCDPSession(page);
    const doigts = (ecart) => [
      { x: cx - ecart / 2, y: cy, id: 0 },
      { x: cx + ecart / 2, y: cy, id: 1 },
    ];
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchStart",
      touchPoints: doigts(60),
    });
    for (const ecart of [90, 120, 150, 180])
      await cdp.send("Input.dispatchTouchEvent", {
        type: "touchMove",
        touchPoints: doigts(ecart),
      });
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchEnd",
      touchPoints: [],
    });
    // Three times as far apart: about three times the zoom (the fitted one was rounded).
    await attendreValeur(
      async () => Math.abs((await pct()) - depart * 3) <= 3,
      true,
      "zoom après écartement",
    );
    await page.locator(`${id("doc-zoom-fit")}:not(.actif)`).waitFor();
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
    await page.screenshot({
      path: path.join(captures, "visualiseur-telephone-zoom.png"),
    });

    // "Largeur" fits it again; the viewer's own action then shows its result.
    await page.locator(id("doc-zoom-fit")).click();
    await attendreValeur(pct, depart, "zoom ajusté");
    await page.locator(id("apercu-telecharger-pdf")).click();
    await statut.filter({ hasText: /PDF/ }).waitFor();
    await contexte.close();
  });
});

describe("screens, both sizes and themes", () => {
  for (const [nom, viewport] of ECRANS)
    for (const theme of THEMES)
      test(`home with the report button and the budget list, ${nom}, ${theme}: accessible, captured`, async () => {
        const { page, contexte } = await session(viewport, theme);
        await page.locator(id("btn-rapport-mois")).waitFor();
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await page.screenshot({
          path: path.join(captures, `accueil-${nom}-${theme}.png`),
          fullPage: true,
        });
        await ouvrirModule(page, "module1");
        await page.screenshot({
          path: path.join(captures, `liste-module1-${nom}-${theme}.png`),
        });
        await ouvrirCai3(page);
        await page.screenshot({
          path: path.join(captures, `fiche-module1-${nom}-${theme}.png`),
          fullPage: true,
        });
        await contexte.close();
      });
});

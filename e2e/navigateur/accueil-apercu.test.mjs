// The home's month, due-date and goal panels on a known data set, at a fixed date (31/03/2027):
// the figures and chart values, the due list's order and its WhatsApp reminder, quick add, the
// chart's month opening the budget list on that period, and what a reader sees.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  capture,
  entrerAvecRole,
  preparerSuite,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  ECRANS,
  THEMES,
  attendreAccueil,
  compte,
  fabriqueFiches,
  id,
  indicateurs,
  sessionAvecDonnees,
} from "./module-outils.mjs";

const suite = preparerSuite();
const AUJOURDHUI = "2027-03-31T10:00:00";

const fiche = fabriqueFiches();

const op = (date, sens, montant, categorie, autre = {}) =>
  fiche({
    numero_mvt: `CAI-${fiche.nombre()}`,
    date_operation: date,
    type_mouvement: sens,
    categorie,
    libelle_operation: `Opération ${fiche.nombre()}`,
    montant_mvt: montant,
    mode_paiement: "Espèces",
    statut: "Validée",
    ...autre,
  });

const CREANCE = "Entrée — Créance (On me doit)";
const DETTE = "Sortie — Dette (Je dois)";

const DONNEES = {
  budget_depenses_perso: [
    op("31/03/2027", "Entrée", 250000, "Revenu / Salaire / Activité", {
      modifie_le: "2027-03-31T09:00:00.000Z",
    }),
    op("02/03/2027", "Sortie", 60000, "Loyer / Eau / Électricité"),
    op("15/03/2027", "Sortie", 18500.5, "Alimentation & Marché"),
    op("10/03/2027", "Sortie", 12000, "Alimentation & Marché"),
    op("20/03/2027", "Sortie", 35000, "Tontine & Cotisation", {
      modifie_le: "2027-03-30T12:00:00.000Z",
    }),
    op("20/03/2027", "Sortie", 99999, "Santé / Scolarité / Divers", {
      statut: "Annulée",
    }),
    // Changed last among entries: quick add's "Revenu" starts from its category.
    op("28/02/2027", "Entrée", 185000, "Obligations sociales / Entraide", {
      modifie_le: "2027-03-31T09:30:00.000Z",
    }),
    op("28/02/2027", "Sortie", 40000, "Alimentation & Marché"),
    op("15/10/2026", "Sortie", 5000, "Transport & Téléphone"),
    op("30/09/2026", "Entrée", 777, "Revenu / Salaire / Activité"),
    op("", "Sortie", 123456, "Alimentation & Marché"),
    op("01/03/2027", "Entrée", 1000000, "Revenu / Salaire / Activité", {
      est_exemple: true,
    }),
    op("01/03/2027", "Entrée", 555, "Revenu / Salaire / Activité", {
      est_formation: true,
    }),
  ],
  credits_remboursements_perso: [
    ["CRD-A", "29/03/2027", "En retard", 10, 45000, 0],
    ["CRD-B", "05/04/2027", "À jour", 6, 35000, 175000],
    ["CRD-C", "10/04/2027", "Soldé", 6, 35000, 210000],
    ["CRD-D", "15/05/2027", "À jour", 6, 35000, 0],
  ].map(([numero, date, statut, q, p, v]) =>
    fiche({
      numero_credit: numero,
      date_prochaine: date,
      organisme_preteur: `Prêteur ${numero}`,
      type_credit: "Banque",
      quantite: q,
      prix_unitaire: p,
      montant_total: q * p,
      montant_verse: v,
      reste_a_payer: Math.max(0, q * p - v),
      statut,
    }),
  ),
  dettes_creances_perso: [
    [
      "DOS-1",
      "25/03/2027",
      CREANCE,
      "Maman Odile (Cliente marché)",
      "+242 05 000 00 02",
      35000,
      10000,
      "Échu — Relancer",
    ],
    [
      "DOS-2",
      "31/03/2027",
      DETTE,
      "Boutique Ouenze",
      "+242 06 000 00 03",
      40000,
      15000,
      "En cours",
    ],
    [
      "DOS-3",
      "02/04/2027",
      CREANCE,
      "Roger Mabiala (Collègue bureau)",
      "+242 06 000 00 01",
      50000,
      20000,
      "Partiel",
    ],
    [
      "DOS-4",
      "01/04/2027",
      CREANCE,
      "Voisin sans numéro",
      "",
      10000,
      0,
      "En cours",
    ],
    [
      "DOS-5",
      "30/03/2027",
      CREANCE,
      "Déjà réglé",
      "+242 06 000 00 09",
      5000,
      5000,
      "Soldé",
    ],
  ].map(([numero, date, nature, tiers, tel, attendu, verse, statut]) =>
    fiche({
      numero_dossier: numero,
      date_promise: date,
      type_mouvement: nature,
      nom_tiers: tiers,
      telephone: tel,
      montant_attendu: attendu,
      montant_verse: verse,
      reste_a_payer: Math.max(0, attendu - verse),
      statut,
    }),
  ),
  epargne_reserves_perso: [
    ["Matelas de sécurité", 12, 25000, 175000, "Palier 50 %+"],
    ["Caisse santé", 6, 15000, 100000, "Régulière"],
    ["Rentrée scolaire", 10, 20000, 200000, "Objectif atteint"],
  ].map(([nom, q, p, v, statut]) =>
    fiche({
      code_cagnotte: `EPA-${fiche.nombre()}`,
      date_maj: "01/03/2027",
      intitule_reserve: nom,
      quantite: q,
      prix_unitaire: p,
      montant_total: q * p,
      montant_verse: v,
      reste_a_payer: Math.max(0, q * p - v),
      statut,
    }),
  ),
  biens_objectifs_perso: [
    ["Kit solaire", 12, 40000, 240000, "En épargne"],
    ["Moto", 10, 65000, 650000, "Réalisé"],
  ].map(([nom, q, p, v, statut]) =>
    fiche({
      code_projet: `BIE-${fiche.nombre()}`,
      date_echeance: "30/06/2027",
      intitule_projet: nom,
      quantite: q,
      prix_unitaire: p,
      montant_total: q * p,
      montant_verse: v,
      reste_a_payer: Math.max(0, q * p - v),
      statut,
    }),
  ),
};

/** An owner session at the fixed date, the data set stored, back on the home panels. */
const session = (viewport = BUREAU, theme = "clair") =>
  sessionAvecDonnees(suite, {
    viewport,
    date: AUJOURDHUI,
    donnees: DONNEES,
    theme,
  });

const texte = async (page, testid) =>
  (await page.locator(id(testid)).textContent()).trim();

describe("home panels on a known data set", () => {
  test("month figures, chart bars and categories; due list order and reminder; goals", async () => {
    const { page, contexte, erreurs } = await session();
    // Computed by the worker, at the page's (fixed) date.
    assert.equal(
      await page.locator(id("apercu-accueil")).getAttribute("data-calcul"),
      "travailleur",
    );
    // Only this month's active real records: the example, the training record, the cancelled
    // one, the empty date and other months are left out; 18 500,5 makes the sums round.
    assert.deepEqual(
      [
        await texte(page, "mois-entrees"),
        await texte(page, "mois-sorties"),
        await texte(page, "mois-solde"),
      ],
      ["250 000 FCFA", "125 501 FCFA", "124 500 FCFA"],
    );
    const barres = await page
      .locator(`${id("graphique-mois")} [data-valeur]`)
      .evaluateAll((rs) =>
        rs.map((r) => `${r.dataset.testid}=${r.dataset.valeur}`),
      );
    assert.deepEqual(barres, [
      "barre-entrees-2026-10=0",
      "barre-sorties-2026-10=5000",
      "barre-entrees-2026-11=0",
      "barre-sorties-2026-11=0",
      "barre-entrees-2026-12=0",
      "barre-sorties-2026-12=0",
      "barre-entrees-2027-01=0",
      "barre-sorties-2027-01=0",
      "barre-entrees-2027-02=185000",
      "barre-sorties-2027-02=40000",
      "barre-entrees-2027-03=250000",
      "barre-sorties-2027-03=125501",
    ]);
    assert.equal(
      await page.locator(id("mois-2027-02")).getAttribute("aria-label"),
      "Février 2027 : entrées 185 000 FCFA, sorties 40 000 FCFA. Ouvrir les opérations du mois",
    );
    assert.deepEqual(
      await page
        .locator(id("categorie-mois"))
        .evaluateAll((lis) =>
          lis.map((li) => li.textContent.replace(/\s+/g, " ").trim()),
        ),
      [
        "Loyer / Eau / Électricité60 000 FCFA",
        "Tontine & Cotisation35 000 FCFA",
        "Alimentation & Marché30 501 FCFA",
      ],
    );

    const echeances = page.locator(id("echeance"));
    assert.deepEqual(
      await echeances.evaluateAll((lis) =>
        lis.map(
          (li) =>
            `${li.querySelector("strong").textContent} ${li.dataset.retard} ${li.querySelector('[data-testid="echeance-delai"]').textContent}`,
        ),
      ),
      [
        "DOS-1 true 25/03/2027 · en retard de 6 jours",
        "CRD-A true 29/03/2027 · en retard de 2 jours",
        "DOS-2 false 31/03/2027 · aujourd'hui",
        "DOS-4 false 01/04/2027 · demain",
        "DOS-3 false 02/04/2027 · dans 2 jours",
        "CRD-B false 05/04/2027 · dans 5 jours",
      ],
    );
    // Overdue ones are drawn in the alert colour.
    const couleurs = await echeances.evaluateAll((lis) =>
      lis.map(
        (li) =>
          getComputedStyle(li.querySelector('[data-testid="echeance-delai"]'))
            .color,
      ),
    );
    assert.equal(couleurs[0], "rgb(180, 35, 24)");
    assert.notEqual(couleurs[2], couleurs[0]);
    // Reminders only for the claims with a number: DOS-1 and DOS-3.
    assert.deepEqual(
      await page
        .locator(`${id("echeance")}:has(${id("rappel-whatsapp")}) strong`)
        .allTextContents(),
      ["DOS-1", "DOS-3"],
    );
    await contexte.route("https://wa.me/**", (route) =>
      route.fulfill({ status: 200, body: "ok" }),
    );
    const [onglet] = await Promise.all([
      contexte.waitForEvent("page"),
      page.locator(id("rappel-whatsapp")).first().click(),
    ]);
    await onglet.waitForLoadState();
    const lien = new URL(onglet.url());
    assert.equal(lien.origin + lien.pathname, "https://wa.me/242050000002");
    const lignes = lien.searchParams.get("text").split("\n");
    assert.deepEqual(lignes.slice(0, 3), [
      "Bonjour Maman Odile,",
      "J'espère que vous allez bien. Petit rappel amical au sujet de notre arrangement (dossier DOS-1) : il reste 25 000 FCFA à régler, convenu pour le 25/03/2027.",
      "Merci d'avance pour votre règlement, et belle journée.",
    ]);
    assert.equal(
      await texte(page, "message-accueil"),
      "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.Fermer",
    );
    await onglet.close();

    const objectifs = async (moduleId) =>
      page
        .locator(`${id(`objectifs-${moduleId}`)} ${id("objectif")}`)
        .evaluateAll((lis) =>
          lis.map((li) => li.textContent.replace(/\s+/g, " ").trim()),
        );
    assert.deepEqual(await objectifs("module2"), [
      "Caisse santé100 %Déjà épargné 100 000 FCFA / Objectif cible 90 000 FCFA · reste 0 FCFA",
      "Matelas de sécurité58 %Déjà épargné 175 000 FCFA / Objectif cible 300 000 FCFA · reste 125 000 FCFA",
    ]);
    assert.deepEqual(await objectifs("module3"), [
      "Kit solaire50 %Apport réuni 240 000 FCFA / Budget cible 480 000 FCFA · reste 240 000 FCFA",
    ]);

    // A due line opens its record's sheet.
    await echeances.nth(1).locator("button").first().click();
    await page.locator(`${id("module-module4")}[data-vue="fiche"]`).waitFor();
    assert.match(
      await page.locator(id("module-module4")).textContent(),
      /CRD-A/,
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("quick add presets the direction and the last category, amount focused", async () => {
    const { page, contexte } = await session();
    for (const [bouton, sens, categorie] of [
      ["ajout-rapide-depense", "Sortie", "Tontine & Cotisation"],
      ["ajout-rapide-revenu", "Entrée", "Obligations sociales / Entraide"],
    ]) {
      await page.locator(id(bouton)).click();
      await page.locator(id("formulaire-module1")).waitFor();
      assert.equal(
        await page.locator(id("champ-type_mouvement")).inputValue(),
        sens,
      );
      assert.equal(
        await page.locator(id("champ-categorie")).inputValue(),
        categorie,
      );
      await page.waitForFunction(
        () => document.activeElement?.id === "champ-montant_mvt",
      );
      await page.keyboard.type("7500");
      await page.locator(id("champ-libelle_operation")).fill("Saisie rapide");
      await page.locator(id("bouton-enregistrer")).click();
      await page.locator(`${id("module-module1")}[data-vue="liste"]`).waitFor();
      await page.locator(id("nav-accueil")).click();
      await attendreAccueil(page);
    }
    // Both saved today: the month's figures moved by 7 500 each way.
    assert.equal(await texte(page, "mois-entrees"), "257 500 FCFA");
    assert.equal(await texte(page, "mois-sorties"), "133 001 FCFA");
    await contexte.close();
  });

  test("a month of the chart opens the budget list on that period; the period drives the indicators", async () => {
    const { page, contexte } = await session();
    await page.locator(id("mois-2027-02")).click();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    const periode = page.locator(id("periode-module1"));
    assert.equal(await periode.inputValue(), "2027-02");
    // The Part's captions, over February only: 185 000 in, 40 000 out.
    assert.deepEqual(await indicateurs(page), [
      "185 000 FCFA",
      "40 000 FCFA",
      "145 000 FCFA",
      "2",
    ]);
    assert.equal(await compte(page, "module1"), "2 éléments");

    await periode.selectOption("MOIS_COURANT");
    // The home panel's three figures; the example is listed but not counted, the training record
    // is not listed.
    await attendreValeur(
      () => indicateurs(page),
      ["250 000 FCFA", "125 501 FCFA", "124 500 FCFA", "5"],
    );
    assert.equal(await compte(page, "module1"), "7 éléments");
    await periode.selectOption("MOIS_DERNIER");
    await attendreValeur(() => compte(page, "module1"), "2 éléments");

    // A month without records: the empty state clears the period too.
    await periode.selectOption("2026-10");
    await page.locator(id("recherche-module1")).fill("introuvable");
    await page.locator(id("liste-sans-resultat")).waitFor();
    await page.locator(`${id("liste-sans-resultat")} button`).click();
    await attendreValeur(() => periode.inputValue(), "TOUS");
    assert.equal(await compte(page, "module1"), "12 éléments");

    // From the keyboard: a month of the chart is a button too.
    await page.locator(id("nav-accueil")).click();
    await page.locator(`${id("apercu-accueil")}[aria-busy="false"]`).waitFor();
    await page.locator(id("mois-2027-03")).focus();
    await page.keyboard.press("Enter");
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    assert.equal(await periode.inputValue(), "2027-03");
    assert.equal(await compte(page, "module1"), "7 éléments");
    await contexte.close();
  });

  test("a reader sees the panels without quick add", async () => {
    const { page, contexte } = await session();
    await entrerAvecRole(page, "lecteur");
    await attendreAccueil(page);
    assert.equal(await texte(page, "mois-entrees"), "250 000 FCFA");
    assert.equal(await page.locator(id("ajout-rapide-depense")).count(), 0);
    assert.equal(await page.locator(id("ajout-rapide-revenu")).count(), 0);
    assert.equal(await page.locator(id("rappel-whatsapp")).count(), 2);
    await contexte.close();
  });
});

describe("home panels at both sizes and themes", () => {
  for (const [nom, viewport] of ECRANS)
    for (const theme of THEMES)
      test(`${nom}, ${theme}: accessible, captured`, async () => {
        const { page, contexte } = await session(viewport, theme);
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `accueil-apercu-${nom}-${theme}.png`);
        await page.locator(id("panneau-mois")).scrollIntoViewIfNeeded();
        await page.screenshot({
          path: `${new URL("../resultats/", import.meta.url).pathname}accueil-apercu-${nom}-${theme}-complet.png`,
          fullPage: true,
        });
        await contexte.close();
      });
});

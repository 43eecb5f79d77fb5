// Module 1's list opened on a large table, in Chromium with a profile on disk: the newest records
// are drawn while the rest is read, the figures wait, and what was typed or saved meanwhile holds
// once the whole table is there.
// The rest of the read is held back on purpose: from the moment the first rows are drawn, the
// test keeps a read-write transaction open on the module's table, and IndexedDB starts no later
// read of that table before it ends. The partial state is then looked at for as long as needed,
// whatever the machine's speed, and let go when the test says so.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import {
  EXCEPTIONS_PRODUIT,
  capture,
  creerProprietaire,
  demarrerServeur,
  id,
  lireTable,
  nouveauDossierProfil,
  ouvrirProfil,
  verifierAccessibilite,
} from "./outils.mjs";
import { remplir } from "./volume-module1.mjs";

const NOMBRE = 20_500;
const TABLE = "budget_depenses_perso";
const PREMIERES = 60;
const LONG = { timeout: 240_000 };
const EN_CALCUL = "calcul en cours…";
// Tall enough for every one of the first rows to be drawn, so all of them can be compared.
const HAUTE = { width: 1280, height: 3200 };
const BUREAU = { width: 1280, height: 800 };

// ---- what the stored records should give ----

const sansAccents = (t) =>
  t
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();

/** A one-word search (no space) is found in one of the record's texts, accents and case aside. */
const contient = (mot) => (f) =>
  Object.values(f).some(
    (v) => typeof v === "string" && sansAccents(v).includes(mot),
  );

/** Most recently modified first, then by id. */
function ordreCharge(fiches) {
  return [...fiches].sort((a, b) =>
    a.modifie_le !== b.modifie_le
      ? a.modifie_le < b.modifie_le
        ? 1
        : -1
      : a.id < b.id
        ? -1
        : a.id > b.id
          ? 1
          : 0,
  );
}

/** The list's default order, date descending; records of the same day keep the loaded order. */
function ordreAffiche(fiches) {
  const cle = (f) => f.date_operation.split("/").reverse().join("-");
  return ordreCharge(fiches).sort((a, b) =>
    cle(a) === cle(b) ? 0 : cle(a) < cle(b) ? 1 : -1,
  );
}

const fcfa = (n) =>
  `${n < 0 ? "-" : ""}${String(Math.abs(Math.round(n))).replace(/\B(?=(\d{3})+(?!\d))/g, " ")} FCFA`;

/** Module 1's four figures: entries, outgoings, balance (cancelled records aside), validated count. */
function indicateursAttendus(fiches) {
  let entrees = 0;
  let sorties = 0;
  for (const f of fiches) {
    if (f.statut === "Annulée") continue;
    if (f.type_mouvement === "Entrée") entrees += Number(f.montant_mvt);
    else sorties += Number(f.montant_mvt);
  }
  const validees = fiches.filter((f) => f.statut === "Validée").length;
  return [
    fcfa(entrees),
    fcfa(sorties),
    fcfa(entrees - sorties),
    String(validees),
  ];
}

const texteCompte = (n) => `${n} ${n > 1 ? "éléments" : "élément"}`;

// ---- driving the page ----

/** The home screen once its overview has read what it needs (the module would wait behind it). */
async function accueilAuRepos(page) {
  await page.locator(id("nav-accueil")).click();
  await page.locator(id("accueil")).waitFor();
  await page.waitForFunction(
    () =>
      !document.querySelector(
        '[data-testid="apercu-accueil"][aria-busy="true"]',
      ),
  );
}

/**
 * Opens module 1 and, in the same task as its first records are shown, records what the screen
 * shows and takes hold of the table (when the screen is still loading). Resolves with the record.
 */
async function ouvrirEnRetenantLeReste(page) {
  await page.evaluate(
    (table) =>
      new Promise((ok, ko) => {
        // Opened beforehand: the transaction must start in the observer's own callback.
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const base = r.result;
          base.onversionchange = () => base.close();
          const retenue = { vu: null, liberer: false, fin: null };
          window.__retenue = retenue;
          const obs = new MutationObserver(() => {
            const ecran = document.querySelector(
              '[data-testid="module-module1"]',
            );
            // Past "Chargement des données locales…": rows, or the word that none is shown.
            const montre = ecran?.querySelector(
              '[data-testid="liste-module1"] tbody tr[data-ligne], [data-testid="liste-sans-resultat"], [data-testid="liste-vide"], [data-testid="liste-recherche-en-cours"]',
            );
            if (!montre) return;
            obs.disconnect();
            const lignes = ecran.querySelectorAll(
              '[data-testid="liste-module1"] tbody tr[data-ligne]',
            );
            retenue.vu = {
              occupe: ecran.getAttribute("aria-busy"),
              ids: [...lignes].map((tr) => tr.dataset.id),
              indicateurs: [
                ...ecran.querySelectorAll(
                  '[data-testid="indicateur-module"] strong',
                ),
              ].map((s) => s.textContent),
              enCalcul: ecran.querySelectorAll(
                '[data-testid="indicateur-calcul"]',
              ).length,
            };
            if (retenue.vu.occupe !== "true") {
              base.close();
              retenue.fin = "rien à retenir";
              return;
            }
            const tx = base.transaction(table, "readwrite");
            const magasin = tx.objectStore(table);
            // A request always pending keeps the transaction open; it writes nothing.
            const tenir = () => {
              if (!retenue.liberer) magasin.get("\u{10FFFF}").onsuccess = tenir;
            };
            tenir();
            tx.oncomplete = () => {
              base.close();
              retenue.fin = "libérée";
            };
            tx.onabort = () => {
              base.close();
              retenue.fin = `abandonnée : ${tx.error}`;
            };
          });
          obs.observe(document.body, {
            childList: true,
            subtree: true,
            attributes: true,
          });
          ok();
        };
      }),
    TABLE,
  );
  await page.locator(id("nav-module1")).click();
  await page.waitForFunction(() => window.__retenue.vu !== null, null, LONG);
  return page.evaluate(() => window.__retenue.vu);
}

async function laisserFinir(page) {
  await page.evaluate(() => (window.__retenue.liberer = true));
  await page.waitForFunction(() => window.__retenue.fin !== null, null, LONG);
  assert.equal(await page.evaluate(() => window.__retenue.fin), "libérée");
  await page
    .locator(`${id("module-module1")}[aria-busy="false"]`)
    .waitFor(LONG);
}

const occupe = (page) =>
  page.locator(id("module-module1")).getAttribute("aria-busy");
const idsDessines = (page) =>
  page
    .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
    .evaluateAll((trs) => trs.map((tr) => tr.dataset.id));
const indicateurs = (page) =>
  page.locator(`${id("indicateur-module")} strong`).allTextContents();
const compte = (page) => page.locator(id("compte-module1")).textContent();

async function chercher(page, texte) {
  const boite = page.locator(id("recherche-module1"));
  await boite.fill("");
  await boite.pressSequentially(texte);
  await page
    .locator(`${id("module-module1")}[data-recherche="${texte}"]`)
    .waitFor();
}

describe("liste du module 1 sur une grande table, pendant et après le chargement", () => {
  let serveur;
  let dossier;
  let contexte;
  let page;
  let stockees;
  let dureeRemplissage;
  const erreurs = [];

  before(async () => {
    serveur = await demarrerServeur();
    dossier = nouveauDossierProfil();
    contexte = await ouvrirProfil(dossier);
    page = await contexte.newPage();
    page.setDefaultTimeout(120_000);
    page.on("pageerror", (e) => erreurs.push(e));
    await page.goto(serveur.adresse);
    await creerProprietaire(page);
    const debut = Date.now();
    await remplir(page, NOMBRE);
    dureeRemplissage = (Date.now() - debut) / 1000;
    stockees = await lireTable(page, TABLE);
  });

  // Each test leaves the table free and the list unsearched (the list remembers its search).
  afterEach(async () => {
    await page.evaluate(() => {
      if (window.__retenue) window.__retenue.liberer = true;
    });
    if ((await page.locator(id("recherche-module1")).count()) === 0) return;
    await page
      .locator(`${id("module-module1")}[aria-busy="false"]`)
      .waitFor(LONG);
    await chercher(page, "");
  });

  after(async () => {
    await contexte?.close();
    await serveur?.fermer();
    if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
  });

  test("les plus récentes d’abord, chiffres en attente, recherche tapée entre-temps appliquée à toute la table", async (t) => {
    t.diagnostic(
      `${stockees.length} fiches stockées en ${dureeRemplissage.toFixed(1)} s`,
    );
    assert.equal(stockees.length, NOMBRE);
    await page.setViewportSize(HAUTE);
    await accueilAuRepos(page);
    const vu = await ouvrirEnRetenantLeReste(page);

    // The first rows: the newest records by modification time, in the list's order.
    assert.equal(vu.occupe, "true", "the first rows came with a loading list");
    assert.deepEqual(
      vu.ids,
      ordreAffiche(ordreCharge(stockees).slice(0, PREMIERES)).map((f) => f.id),
    );
    assert.deepEqual(vu.indicateurs, Array(4).fill(EN_CALCUL));
    assert.equal(vu.enCalcul, 4);
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

    // A search typed while the rest is held back narrows the newest records for now.
    await chercher(page, "ecole");
    assert.equal(await occupe(page), "true");
    const correspond = contient("ecole");
    assert.deepEqual(
      await idsDessines(page),
      ordreAffiche(ordreCharge(stockees).slice(0, PREMIERES))
        .filter(correspond)
        .map((f) => f.id),
    );
    assert.deepEqual(await indicateurs(page), Array(4).fill(EN_CALCUL));
    await page.setViewportSize(BUREAU);
    await capture(page, "module-chargement-partiel-1280x800.png");
    await page.setViewportSize(HAUTE);

    await laisserFinir(page);

    // Once the whole table is read, the same search answers over all of it.
    const trouvees = ordreAffiche(stockees.filter(correspond));
    assert.ok(trouvees.length > PREMIERES);
    assert.equal(
      await page.locator(id("recherche-module1")).inputValue(),
      "ecole",
    );
    assert.equal(
      await page.locator(id("module-module1")).getAttribute("data-recherche"),
      "ecole",
    );
    assert.equal(await compte(page), texteCompte(trouvees.length));
    const dessines = await idsDessines(page);
    assert.ok(dessines.length >= PREMIERES, `${dessines.length} rows drawn`);
    assert.deepEqual(
      dessines,
      trouvees.slice(0, dessines.length).map((f) => f.id),
    );
    assert.deepEqual(await indicateurs(page), indicateursAttendus(trouvees));
    assert.equal(await page.locator(id("indicateur-calcul")).count(), 0);
    await page.setViewportSize(BUREAU);
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await capture(page, "module-chargement-complet-1280x800.png");

    assert.deepEqual(erreurs, []);
  });

  test("une fiche enregistrée pendant le chargement paraît une fois ; chiffres de toute la table", async () => {
    await page.setViewportSize(BUREAU);
    await accueilAuRepos(page);
    const vu = await ouvrirEnRetenantLeReste(page);
    assert.equal(vu.occupe, "true");

    const libelle = "Cantine école Kossi-4821";
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill(libelle);
    await page.locator(id("champ-montant_mvt")).fill("12345");
    await page.locator(id("bouton-enregistrer")).click();
    // Issued while the rest is held back: it is written between two batches of the read.
    assert.equal(await occupe(page), "true");

    await laisserFinir(page);
    await page.locator(id("liste-module1")).waitFor();
    assert.equal(
      (
        await page.locator(`${id("message-info-module")} span`).textContent()
      ).trim(),
      "Enregistrement créé avec succès.",
    );

    const toutes = await lireTable(page, TABLE);
    const nouvelles = toutes.filter((f) => f.libelle_operation === libelle);
    assert.equal(nouvelles.length, 1);
    assert.equal(toutes.length, NOMBRE + 1);

    await chercher(page, "kossi-4821");
    assert.equal(await compte(page), texteCompte(1));
    assert.deepEqual(await idsDessines(page), [nouvelles[0].id]);

    await chercher(page, "");
    assert.equal(await compte(page), texteCompte(NOMBRE + 1));
    assert.deepEqual(await indicateurs(page), indicateursAttendus(toutes));
    assert.deepEqual(erreurs, []);
  });

  test("une recherche qui ne trouve rien parmi les plus récentes n’annonce pas « aucun résultat » avant la fin", async () => {
    await page.setViewportSize(BUREAU);
    await accueilAuRepos(page);
    assert.equal((await ouvrirEnRetenantLeReste(page)).occupe, "true");
    // An old record, out of the newest ones drawn first.
    const ancienne = ordreCharge(stockees).at(-1);
    const numero = ancienne.numero_mvt.toLowerCase();
    await chercher(page, numero);
    assert.equal(await occupe(page), "true");
    await capture(page, "module-chargement-recherche-ancienne-1280x800.png");
    assert.equal(
      await page.locator(id("liste-sans-resultat")).count(),
      0,
      "while the table is still read, the screen says no record matches the search",
    );
    assert.equal(
      (await page.locator(id("liste-recherche-en-cours")).textContent()).trim(),
      "Recherche dans le reste de la liste…",
    );

    await laisserFinir(page);
    assert.equal(await compte(page), texteCompte(1));
    assert.deepEqual(await idsDessines(page), [ancienne.id]);
  });
});

// What a user sees on a phone and a desktop: the journal on a phone, whole references and
// headings in the desktop list, sorting from anywhere on a heading, the PIN box ready to type
// in, no stale message on the first-start screen, and nothing sticking out sideways at 390 px.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  creerProprietaire,
  deverrouiller,
  preparerSuite,
} from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  chargerExemples,
  id,
  nouvelleSession,
  ouvrirModule,
} from "./module-outils.mjs";
import { MODULES } from "./parcours.mjs";

const suite = preparerSuite();

async function ouvrirJournal(page, telephone) {
  if (telephone) {
    await page.locator(id("btn-nav-plus")).click();
    await page.locator(id("plus-journal")).click();
  } else await page.locator(id("nav-journal")).click();
  await page.locator(id("ecran-journal")).waitFor();
}

/** Elements whose content is wider than their own box (cut, or spilling out of it). */
function debordements(page, selecteur) {
  return page.locator(selecteur).evaluateAll((racines) => {
    const trouves = [];
    // Content kept for screen readers only lives in a 1-pixel box on purpose.
    const masque = (el) => {
      for (let e = el; e; e = e.parentElement)
        if (e.getBoundingClientRect().width <= 1) return true;
      return false;
    };
    for (const racine of racines)
      for (const el of [racine, ...racine.querySelectorAll("*")]) {
        if (el.closest("svg") || el.clientWidth === 0 || masque(el)) continue;
        // A text box scrolls its own value; a drop-down draws its choice over itself.
        if (el.matches("input, textarea, select, option")) continue;
        const r = el.getBoundingClientRect();
        if (
          el.scrollWidth > el.clientWidth + 1 ||
          r.right > window.innerWidth + 0.5 ||
          r.left < -0.5
        )
          trouves.push(
            `${el.tagName.toLowerCase()}.${[...el.classList].join(".")} «${(el.textContent ?? "").trim().slice(0, 40)}» ${el.scrollWidth}>${el.clientWidth}`,
          );
      }
    if (document.documentElement.scrollWidth > window.innerWidth)
      trouves.push("page scrolls sideways");
    return trouves;
  });
}

describe("journal on a phone", () => {
  test("the context title leaves Retour alone and every entry reads whole without sideways scrolling", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await chargerExemples(page);
    await ouvrirJournal(page, true);

    const barre = page.locator(id("barre-contextuelle-ecran"));
    const retour = await barre
      .locator(id("btn-retour-contextuel"))
      .boundingBox();
    const accueil = await barre
      .locator(id("btn-accueil-contextuel"))
      .boundingBox();
    const titre = await barre.locator("h2").boundingBox();
    assert.ok(titre.x >= retour.x + retour.width, "title starts after Retour");
    assert.ok(titre.x + titre.width <= accueil.x, "title ends before Accueil");

    const lignes = page.locator(id("ligne-journal"));
    assert.equal(await lignes.count(), 2);
    assert.deepEqual(
      await lignes.locator(".korvel-journal-action").allTextContents(),
      ["GENERATION_EXEMPLES", "INITIALISATION"],
    );
    for (const cellule of await lignes.locator("td").all()) {
      const b = await cellule.boundingBox();
      assert.ok(
        b.x >= 0 && b.x + b.width <= TELEPHONE.width,
        `${await cellule.textContent()} within the screen`,
      );
      assert.ok(
        b.height < 80,
        `${await cellule.textContent()} is not squeezed into a tall column`,
      );
    }
    assert.deepEqual(await debordements(page, id("ecran-journal")), []);
    await contexte.close();
  });
});

describe("full table at 1280 px", () => {
  test("no heading and no example reference is cut, and a press on a cell opens the record", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      BUREAU,
    );
    await chargerExemples(page);
    for (const m of MODULES) {
      await ouvrirModule(page, m);
      const table = page.locator(id(`liste-${m}`));
      const coupes = await table.evaluate((t) => {
        const coupe = (el) => el.scrollWidth > el.clientWidth + 1;
        const entetes = [
          ...t.querySelectorAll("thead .korvel-entete-tri"),
        ].filter(coupe);
        const references = [
          ...t.querySelectorAll("tbody tr[data-ligne] td:nth-child(2)"),
        ].filter(coupe);
        return [...entetes, ...references].map((el) => el.textContent);
      });
      assert.deepEqual(coupes, [], `${m}: cut headings or references`);
      const cadre = table.locator("xpath=..");
      assert.equal(
        await cadre.evaluate((c) => c.scrollWidth <= c.clientWidth),
        true,
        `${m}: the table fits without sideways scrolling`,
      );
    }
    // Module 5: a cell of free text, cut or not, opens the record sheet.
    await page
      .locator(`${id("liste-module5")} tbody tr[data-ligne]`)
      .first()
      .locator("td")
      .nth(4)
      .click();
    await page.locator(id("fiche-module5")).waitFor();
    await contexte.close();
  });

  test("a press anywhere on a heading sorts, not only on its text", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      BUREAU,
    );
    await chargerExemples(page);
    await ouvrirModule(page, "module1");
    const entete = page
      .locator(`${id("liste-module1")} thead th`)
      .filter({ hasText: "Montant" });
    const boite = await entete.boundingBox();
    const texte = await entete.locator(".korvel-entete-tri").evaluate((b) => {
      const r = document.createRange();
      r.selectNodeContents(b);
      return r.getBoundingClientRect();
    });
    // Right edge of the cell and its lower corner: both outside the words of the heading.
    for (const [x, y, attendu] of [
      [boite.x + boite.width - 3, boite.y + boite.height / 2, "ascending"],
      [boite.x + 3, boite.y + boite.height - 3, "descending"],
    ]) {
      assert.ok(
        x > texte.right || x < texte.left || y > texte.bottom,
        "the press lands beside the text",
      );
      await page.mouse.click(x, y);
      await attendreValeur(() => entete.getAttribute("aria-sort"), attendu);
    }
    await contexte.close();
  });
});

describe("first start", () => {
  test("a PIN message disappears once the PIN is typed again or step 2 is shown; the steps stand level", async () => {
    const contexte = await suite.navigateur.newContext({
      viewport: TELEPHONE,
      hasTouch: true,
    });
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    const erreur = page.locator(id("erreur-initialisation"));
    const creer = page.locator(id("bouton-creer-proprietaire"));

    await creer.click();
    await attendreValeur(
      () => erreur.textContent(),
      "Le code PIN doit comporter exactement 6 chiffres.",
    );
    await page.locator(id("champ-pin")).fill("123456");
    await attendreValeur(
      () => erreur.count(),
      0,
      "typing the PIN clears the message",
    );

    await page.locator(id("champ-pin")).fill("12");
    await creer.click();
    await erreur.waitFor();
    await page.getByRole("button", { name: "Configurer ma structure" }).click();
    await page.locator(id("champ-nom-structure")).waitFor();
    assert.equal(
      await erreur.count(),
      0,
      "step 2 shows no message about a field it does not have",
    );

    const etapes = await page.locator(".korvel-etapes li").evaluateAll((lis) =>
      lis.map((li) => {
        const r = li.getBoundingClientRect();
        return { haut: r.top, hauteur: r.height };
      }),
    );
    assert.equal(etapes.length, 2);
    assert.equal(etapes[0].haut, etapes[1].haut);
    assert.equal(etapes[0].hauteur, etapes[1].hauteur);
    await contexte.close();
  });
});

describe("lock screen", () => {
  test("the PIN box has the focus at start, after a manual lock, after a wrong PIN and after the automatic lock", async () => {
    const contexte = await suite.navigateur.newContext({ viewport: BUREAU });
    const page = await contexte.newPage();
    await page.clock.install();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page);
    const pinActif = () =>
      page.evaluate(() => document.activeElement?.getAttribute("data-testid"));

    await page.locator(id("bouton-verrouiller")).click();
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(await pinActif(), "login-pin", "after a manual lock");

    await page.keyboard.type("999999");
    await page.keyboard.press("Enter");
    await page.locator(id("erreur-connexion")).waitFor();
    assert.equal(await pinActif(), "login-pin", "after a wrong PIN");

    await page.keyboard.type("246810");
    await page.keyboard.press("Enter");
    await page.locator(id("accueil")).waitFor();
    await page.clock.runFor("15:16");
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(await pinActif(), "login-pin", "after the automatic lock");

    await page.reload();
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(await pinActif(), "login-pin", "when the application opens");
    await deverrouiller(page, "proprietaire", "246810");
    await page.locator(id("accueil")).waitFor();
    await contexte.close();
  });
});

describe("nothing wider than its box at 390 px", () => {
  test("journal, every module's list, form with its messages, and record sheet", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await chargerExemples(page);
    const constats = {};
    const noter = async (nom, selecteur) => {
      const d = await debordements(page, selecteur);
      if (d.length > 0) constats[nom] = d;
    };
    for (const m of MODULES) {
      await ouvrirModule(page, m);
      // Compact cells are cut with an ellipsis by design; the row opens the sheet.
      await noter(
        `${m} liste`,
        `${id(`module-${m}`)} > :not(.korvel-table-cadre)`,
      );
      await noter(`${m} table`, `${id(`liste-${m}`)} thead`);
      await page.locator(id(`ajouter-${m}`)).click();
      await page.locator(id("bouton-enregistrer")).click();
      await page.locator(".korvel-champ-erreur").first().waitFor();
      await noter(`${m} formulaire`, id(`formulaire-${m}`));
      await page.locator(id("btn-fermer-vue-module")).click();
      await page
        .locator(id(`liste-${m}`))
        .locator("tbody tr[data-ligne] td")
        .nth(1)
        .click();
      await page.locator(id(`fiche-${m}`)).waitFor();
      await noter(`${m} fiche`, id(`fiche-${m}`));
      await page.locator(id("btn-fermer-vue-module")).click();
    }
    await ouvrirJournal(page, true);
    await noter("journal", id("ecran-journal"));
    assert.deepEqual(constats, {});
    await contexte.close();
  });
});

describe("date entry", () => {
  test('"Système" closes the calendar of the form before the platform picker opens', async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      BUREAU,
    );
    await ouvrirModule(page, "module1");
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("calendrier-date_operation")).click();
    const calendrier = page.locator(id("calendrier-popover-date_operation"));
    await calendrier.waitFor();
    await calendrier.getByRole("button", { name: "Système" }).click();
    await calendrier.waitFor({ state: "detached" });
    assert.equal(
      await page
        .locator(id("calendrier-date_operation"))
        .getAttribute("aria-expanded"),
      "false",
    );
    await contexte.close();
  });
});

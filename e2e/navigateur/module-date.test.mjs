// The date entry control of the record form in Chromium: masking and messages while typing,
// segment selection, and the calendar popover with its ways to close.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { attendreValeur, preparerSuite } from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  id,
  nouvelleSession,
  ouvrirModule,
  photo,
} from "./module-outils.mjs";

const suite = preparerSuite();

async function formulaireModule1(viewport = BUREAU) {
  const session = await nouvelleSession(
    suite.navigateur,
    suite.serveur.adresse,
    viewport,
  );
  await ouvrirModule(session.page, "module1");
  await session.page.locator(id("ajouter-module1")).click();
  return session;
}

const CLE = "date_operation";
const boite = (page) => page.locator(id(`champ-${CLE}`));
const erreur = (page) => page.locator(id(`erreur-date-${CLE}`));
const popover = (page) => page.locator(id(`calendrier-popover-${CLE}`));
/** The popover is gone: waited for, as it goes once the page has handled the action. */
const popoverFerme = (page) =>
  popover(page).waitFor({ state: "detached", timeout: 5000 });

describe("saisie de date", () => {
  test("masque et messages pendant la frappe, puis à la sortie de la boîte", async () => {
    const { contexte, page } = await formulaireModule1();
    assert.deepEqual(
      [
        await boite(page).getAttribute("placeholder"),
        await boite(page).getAttribute("maxlength"),
        await boite(page).getAttribute("inputmode"),
      ],
      ["JJ/MM/AAAA", "10", "numeric"],
    );
    const cas = [
      // typed keys, box text, message ('' = none)
      ["3", "3", ""],
      ["32", "32", "Le jour doit être compris entre 01 et 31."],
      ["1513", "15/13", "Le mois doit être compris entre 01 et 12."],
      ["00", "00", "Le jour doit être compris entre 01 et 31."],
      ["20a11-2026", "20/11/2026", ""],
      [
        "29022027",
        "29/02/2027",
        "La date 29/02/2027 n'existe pas dans le calendrier.",
      ],
      ["29022028", "29/02/2028", ""],
      [
        "01011899",
        "01/01/1899",
        "L'année doit être comprise entre 1900 et 2100.",
      ],
    ];
    for (const [touches, texte, attendu] of cas) {
      await boite(page).fill("");
      await boite(page).pressSequentially(touches);
      await attendreValeur(() => boite(page).inputValue(), texte, touches);
      await attendreValeur(
        () => (attendu ? erreur(page).textContent() : erreur(page).count()),
        attendu || 0,
        touches,
      );
    }

    // Pasting an ISO date gives the display form.
    await boite(page).fill("2026-11-20");
    await attendreValeur(() => boite(page).inputValue(), "20/11/2026");

    // Leaving the box: an incomplete date gets the format message, an empty one the required one.
    await boite(page).fill("2011");
    await boite(page).blur();
    await attendreValeur(
      () => erreur(page).textContent(),
      "Format attendu : JJ/MM/AAAA (ex. 20/11/2026).",
    );
    await boite(page).fill("");
    await boite(page).blur();
    await attendreValeur(
      () => erreur(page).textContent(),
      "La date est obligatoire (format JJ/MM/AAAA).",
    );
    await contexte.close();
  });

  test("un double clic ou deux touchers rapides sélectionnent le jour, le mois ou l’année sous le curseur", async () => {
    const { contexte, page } = await formulaireModule1();
    await boite(page).fill("20/11/2026");
    for (const [caret, attendu] of [
      [1, "20"],
      [4, "11"],
      [8, "2026"],
    ]) {
      const choisi = await boite(page).evaluate(async (el, position) => {
        el.focus();
        el.setSelectionRange(position, position);
        el.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
        // The control selects in a zero-delay timer queued before this one.
        await new Promise((ok) => setTimeout(ok, 0));
        return el.value.slice(el.selectionStart, el.selectionEnd);
      }, caret);
      assert.equal(choisi, attendu);
    }
    // Two touches within 320 ms do the same on a touch screen; two slower ones do not. The page's
    // clock is set for each touch, so a slow machine cannot stretch the gap between them.
    let instant = Date.now();
    const toucher = async () => {
      await page.clock.setFixedTime(instant);
      await boite(page).evaluate((el) =>
        el.dispatchEvent(new Event("touchend", { bubbles: true })),
      );
    };
    const touches = async (ecart) => {
      instant += 10_000; // well apart from any earlier touch
      await boite(page).evaluate((el) => {
        el.focus();
        el.setSelectionRange(4, 4);
      });
      await toucher();
      instant += ecart;
      await toucher();
      return boite(page).evaluate(async (el) => {
        await new Promise((ok) => setTimeout(ok, 0));
        return el.value.slice(el.selectionStart, el.selectionEnd);
      });
    };
    assert.equal(await touches(100), "11");
    assert.equal(await touches(320), "11");
    assert.equal(await touches(400), "");
    await contexte.close();
  });
});

describe("calendrier", () => {
  test("ouverture sur la valeur, décennies bornées, choix d’un jour, Aujourd’hui", async () => {
    const { contexte, page } = await formulaireModule1();
    await boite(page).fill("20/11/2026");
    const bouton = page.locator(id(`calendrier-${CLE}`));
    assert.equal(
      await bouton.getAttribute("aria-label"),
      "Ouvrir le calendrier pour Date",
    );
    assert.equal(
      await bouton.getAttribute("title"),
      "Choisir dans le calendrier (sélection directe année / décennie)",
    );
    await bouton.click();
    await attendreValeur(
      () => popover(page).getAttribute("aria-label"),
      "Calendrier Date",
    );
    const mois = page.locator(id(`cal-mois-${CLE}`));
    const annee = page.locator(id(`cal-annee-${CLE}`));
    assert.deepEqual(
      [await mois.inputValue(), await annee.inputValue()],
      ["11", "2026"],
    );
    assert.equal(await annee.locator("option").count(), 131);
    assert.deepEqual(
      await popover(page)
        .locator(".korvel-calendrier-jour-semaine")
        .allTextContents(),
      ["Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"],
    );
    // November 2026 starts on a Sunday: six blanks, then 30 days; the 20th is marked.
    assert.equal(
      await popover(page)
        .locator(".korvel-calendrier-grille > span[aria-hidden]")
        .count(),
      6,
    );
    assert.equal(
      await popover(page).locator(".korvel-calendrier-grille button").count(),
      30,
    );
    assert.equal(
      await popover(page).locator("button.actif").textContent(),
      "20",
    );
    await photo(page, "module-calendrier-1280x800.png");

    const moins = page.locator(id(`cal-decennie-moins-${CLE}`));
    const plus = page.locator(id(`cal-decennie-plus-${CLE}`));
    assert.deepEqual(
      [await moins.getAttribute("title"), await plus.getAttribute("title")],
      ["Reculer de 10 ans", "Avancer de 10 ans"],
    );
    for (const [action, attendu] of [
      [() => moins.click(), "2016"],
      [() => annee.selectOption("1925"), "1925"],
      [() => moins.click(), "1920"],
      [() => annee.selectOption("2045"), "2045"],
      [() => plus.click(), "2050"],
      [() => plus.click(), "2050"],
    ]) {
      await action();
      await attendreValeur(() => annee.inputValue(), attendu);
    }
    await annee.selectOption("2028");
    await mois.selectOption({ label: "Février" });
    await attendreValeur(
      () => popover(page).locator(".korvel-calendrier-grille button").count(),
      29,
    );
    await popover(page)
      .getByRole("button", { name: "29", exact: true })
      .click();
    await popoverFerme(page);
    await attendreValeur(() => boite(page).inputValue(), "29/02/2028");

    await boite(page).fill("32");
    await bouton.click();
    await popover(page).getByRole("button", { name: "Aujourd'hui" }).click();
    const aujourdhui = await page.evaluate(() => {
      const d = new Date();
      return `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}/${d.getFullYear()}`;
    });
    await attendreValeur(() => boite(page).inputValue(), aujourdhui);
    await erreur(page).waitFor({ state: "detached" });
    await popoverFerme(page);
    await contexte.close();
  });

  test("Échap, un appui hors du contrôle, « Fermer » et Retour ferment seulement le calendrier", async () => {
    // A tablet width gives the frame's Back button in the header.
    const { contexte, page } = await formulaireModule1({
      width: 900,
      height: 800,
    });
    const ouvrir = () => page.locator(id(`calendrier-${CLE}`)).click();
    await page.locator(id("champ-libelle_operation")).fill("Saisie en cours");

    // Escape at once: the key comes in the frame the popover first shows in.
    await ouvrir();
    await page.keyboard.press("Escape");
    await popoverFerme(page);

    await ouvrir();
    await page.locator(`${id("formulaire-module1")} h3`).click();
    await popoverFerme(page);

    await ouvrir();
    await popover(page).getByRole("button", { name: "Fermer" }).click();
    await popoverFerme(page);

    // Back as a phone's Back key gives it: no press anywhere on the page.
    await ouvrir();
    await page.locator(id("btn-retour-header")).evaluate((b) => b.click());
    await popoverFerme(page);
    assert.equal(await page.locator(id("modal-protection-saisie")).count(), 0);
    assert.equal(
      await page.locator(id("champ-libelle_operation")).inputValue(),
      "Saisie en cours",
    );
    // The next Back reaches the form, which is dirty: the leave dialog.
    await page.locator(id("btn-retour-header")).evaluate((b) => b.click());
    await page.locator(id("modal-protection-saisie")).waitFor();
    // And the one after that closes the dialog, leaving the form as it was.
    await page.locator(id("btn-retour-header")).evaluate((b) => b.click());
    await page
      .locator(id("modal-protection-saisie"))
      .waitFor({ state: "detached" });
    assert.equal(
      await page.locator(id("champ-libelle_operation")).inputValue(),
      "Saisie en cours",
    );
    await contexte.close();
  });

  test("« Système » ouvre le sélecteur natif et convertit sa réponse ISO", async () => {
    const { contexte, page } = await formulaireModule1(TELEPHONE);
    await page.locator(id(`calendrier-${CLE}`)).click();
    await photo(page, "module-calendrier-390x844.png");
    const systeme = popover(page).getByRole("button", { name: "Système" });
    assert.equal(await systeme.getAttribute("title"), "Sélecteur système");
    await systeme.click();
    // The picker's answer, as the platform would hand it back.
    await page.locator(id(`datepicker-${CLE}`)).evaluate((el) => {
      el.value = "2027-03-09";
      el.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await attendreValeur(() => boite(page).inputValue(), "09/03/2027");
    await popoverFerme(page);
    await contexte.close();
  });
});

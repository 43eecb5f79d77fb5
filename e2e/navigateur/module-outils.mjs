// Shared by the module screen suites: an owner already set up through the real first start,
// opening a module from the frame's menus, and reading what the list shows.
import { capture, creerProprietaire, id } from "./outils.mjs";

export const BUREAU = { width: 1280, height: 800 };
export const TELEPHONE = { width: 390, height: 844 };

/** A fresh browser context on the built interface, past owner creation, on the home screen. */
export async function nouvelleSession(navigateur, adresse, viewport = BUREAU) {
  // The owner is created at desktop size (the set-up screen is not what is under test here),
  // then the window takes the requested size.
  const contexte = await navigateur.newContext({ viewport: BUREAU });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e));
  await page.goto(adresse);
  await creerProprietaire(page);
  await page.setViewportSize(viewport);
  const largeur =
    viewport.width < 640
      ? "telephone"
      : viewport.width < 1024
        ? "tablette"
        : "bureau";
  await page.locator(`.korvel-app[data-largeur="${largeur}"]`).waitFor();
  return { contexte, page, erreurs };
}

/** WhatsApp is never reached from a test: its address answers locally, in `contexte`. */
export function whatsAppLocal(contexte) {
  return contexte.route(/^https:\/\/wa\.me\//, (route) =>
    route.fulfill({
      status: 200,
      contentType: "text/html",
      body: "<title>wa</title>",
    }),
  );
}

export async function ouvrirModule(page, moduleId) {
  const lateral = page.locator(id(`nav-${moduleId}`));
  if (await lateral.isVisible()) await lateral.click();
  else {
    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id(`drawer-${moduleId}`)).click();
  }
  await page
    .locator(`${id(`module-${moduleId}`)}[aria-busy="false"]`)
    .waitFor();
}

export async function chargerExemples(page) {
  await page.locator(id("charger-exemples-accueil")).click();
  await page
    .locator(id("charger-exemples-accueil"))
    .waitFor({ state: "detached" });
}

export const compte = (page, moduleId) =>
  page.locator(id(`compte-${moduleId}`)).textContent();

export async function indicateurs(page) {
  return page.locator(`${id("indicateur-module")} strong`).allTextContents();
}

/** Rows of the list table as text cells (check box and action columns left out). */
export async function lignes(page, moduleId) {
  return page
    .locator(`${id(`liste-${moduleId}`)} tbody tr[data-ligne]`)
    .evaluateAll((trs) =>
      trs.map((tr) =>
        [...tr.querySelectorAll("td")]
          .filter(
            (td) =>
              !td.querySelector("input[type=checkbox]") &&
              !td.querySelector("button"),
          )
          .map((td) => td.textContent.trim()),
      ),
    );
}

export async function message(page) {
  return (
    await page.locator(`${id("message-info-module")} span`).textContent()
  ).trim();
}

export { capture as photo, id };

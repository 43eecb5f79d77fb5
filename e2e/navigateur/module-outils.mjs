// Shared by the module screen suites: an owner already set up through the real first start, with
// a known data set or the examples and in a chosen theme, opening a module from the frame's menus,
// and reading what the list and its messages show.
import { capture, creerProprietaire, id, remplirTables } from "./outils.mjs";

export const BUREAU = { width: 1280, height: 800 };
export const TELEPHONE = { width: 390, height: 844 };
/** The two window sizes the screens are captured at, each with the name its files carry. */
export const ECRANS = [
  ["bureau", BUREAU],
  ["telephone", TELEPHONE],
];
export const TAILLES = [
  ["390x844", TELEPHONE],
  ["1280x800", BUREAU],
];
export const THEMES = ["clair", "sombre"];

/**
 * A maker of records as the store keeps them, numbered in the order they are made (`fiche-1`,
 * `op-1`, …) and modified one second apart; `fiche.nombre()` answers how many were made so far.
 */
export function fabriqueFiches() {
  let n = 0;
  const fiche = (valeurs) => {
    n++;
    return {
      id: `fiche-${n}`,
      op_uuid: `op-${n}`,
      version_enregistrement: 1,
      cree_le: "2027-01-01T00:00:00.000Z",
      modifie_le: `2027-01-01T00:00:${String(n).padStart(2, "0")}.000Z`,
      est_exemple: false,
      est_formation: false,
      ...valeurs,
    };
  };
  fiche.nombre = () => n;
  return fiche;
}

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

/** The home once its panels are computed. */
export const attendreAccueil = (page) =>
  page.locator(`${id("apercu-accueil")}[aria-busy="false"]`).waitFor();

/**
 * An owner session (nouvelleSession) with the clock fixed at `date` and `donnees` stored, loaded
 * again in `theme` when one is given, back on the computed home.
 */
export async function sessionAvecDonnees(
  suite,
  { viewport = BUREAU, date, donnees, theme },
) {
  const s = await nouvelleSession(
    suite.navigateur,
    suite.serveur.adresse,
    viewport,
  );
  await s.page.clock.setFixedTime(date);
  await remplirTables(s.page, donnees);
  if (theme)
    await s.page.evaluate(
      (t) => localStorage.setItem("korvel-theme", t),
      theme,
    );
  await s.page.reload();
  await attendreAccueil(s.page);
  return s;
}

/** The page loaded again in theme `t`, back on the home with its menus. */
export async function changerTheme(page, t) {
  await page.evaluate((v) => localStorage.setItem("korvel-theme", v), t);
  await page.reload();
  await page.locator(`html[data-theme="${t}"]`).waitFor();
  // The menus are drawn once the home is back: a module opened before would find none.
  await page.locator(id("accueil")).waitFor();
}

/**
 * An owner session (nouvelleSession) on module `moduleId`, the examples loaded first when asked
 * and the page in `theme` when one is given.
 */
export async function sessionModule(
  suite,
  { viewport = BUREAU, exemples = false, theme, moduleId = "module1" } = {},
) {
  const s = await nouvelleSession(
    suite.navigateur,
    suite.serveur.adresse,
    viewport,
  );
  if (exemples) await chargerExemples(s.page);
  if (theme) await changerTheme(s.page, theme);
  await ouvrirModule(s.page, moduleId);
  return s;
}

/** A monthly proposal on the home, found by its label. */
export const proposition = (page, libelle) =>
  page.locator(id("proposition"), { hasText: libelle });

/** Presses `bouton` ("proposition-saisir", "proposition-ignorer") on a proposal; it leaves the list. */
export async function traiterProposition(page, libelle, bouton) {
  await proposition(page, libelle).locator(id(bouton)).click();
  await proposition(page, libelle).waitFor({ state: "detached" });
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

/** The text of `selecteur`, its white space run together. */
export const texteNormalise = async (page, selecteur) =>
  (await page.locator(selecteur).textContent()).replace(/\s+/g, " ").trim();

/** A field's value on the open record sheet of `moduleId`. */
export const champFiche = (page, moduleId, cle) =>
  texteNormalise(page, `${id(`fiche-${moduleId}`)} [data-cle="${cle}"] dd`);

/** The payment history rows of the open record sheet of `moduleId`, as text cells. */
export const historiqueVersements = (page, moduleId) =>
  page
    .locator(
      `${id(`historique-versements-${moduleId}`)} ${id("versement-ligne")}`,
    )
    .evaluateAll((trs) =>
      trs.map((tr) =>
        [...tr.querySelectorAll("td")].map((td) => td.textContent.trim()),
      ),
    );

/** Waits for the module's message to hold `debut`, and answers the whole message. */
export async function attendreMessage(page, debut) {
  await page.waitForFunction(
    ([sel, d]) => document.querySelector(sel)?.textContent.includes(d),
    [`${id("message-info-module")} span`, debut],
  );
  return message(page);
}

/** Confirms module 1's CSV preview, adding the lines already stored too when asked. */
export async function confirmerImportCsv(
  page,
  { avecDejaEnregistrees = false } = {},
) {
  const dialogue = page.locator(id("apercu-import-csv-module1"));
  await dialogue.waitFor();
  if (avecDejaEnregistrees)
    await dialogue.locator(id("apercu-csv-avec-deja-enregistrees")).check();
  await dialogue.locator(id("confirmer-import-csv")).click();
  await dialogue.waitFor({ state: "detached" });
}

export { capture as photo, id };

// Shared by the browser suites of the frame: a static server over the built interface, Chromium
// through playwright-core, and small fixtures that read or seed the page's IndexedDB.
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { isDeepStrictEqual } from "node:util";
import assert from "node:assert/strict";

const ici = path.dirname(fileURLToPath(import.meta.url));
export const racineUi = path.resolve(ici, "../../ui");
export const dossierResultats = path.resolve(ici, "../resultats");
const requireUi = createRequire(path.join(racineUi, "package.json"));
export const { chromium } = requireUi("playwright-core");

const ARGS_CHROMIUM = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

/**
 * Builds the interface into a folder of this run (ui/dist is shared with other builds that may
 * empty it at any moment) and serves it on a loopback port.
 */
export async function demarrerServeur() {
  const dist = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-dist-"));
  const { build } = await import(requireUi.resolve("vite"));
  await build({
    root: racineUi,
    logLevel: "error",
    build: { outDir: dist, emptyOutDir: true },
  });
  const serveur = http.createServer((req, res) => {
    const chemin = decodeURIComponent(
      new URL(req.url ?? "/", "http://x").pathname,
    );
    const relatif = chemin === "/" ? "index.html" : chemin.replace(/^\/+/, "");
    const fichier = path.resolve(dist, relatif);
    if (
      !fichier.startsWith(dist + path.sep) ||
      !fs.existsSync(fichier) ||
      !fs.statSync(fichier).isFile()
    ) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("Not Found");
      return;
    }
    res.writeHead(200, {
      "Content-Type":
        TYPES[path.extname(fichier)] ?? "application/octet-stream",
    });
    fs.createReadStream(fichier).pipe(res);
  });
  await new Promise((ok) => serveur.listen(0, "127.0.0.1", ok));
  const { port } = serveur.address();
  return {
    adresse: `http://127.0.0.1:${port}/`,
    fermer: async () => {
      await new Promise((ok) => serveur.close(ok));
      fs.rmSync(dist, { recursive: true, force: true });
    },
  };
}

export function lancerNavigateur() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ARGS_CHROMIUM,
  });
}

/** A browser profile on disk, so a test can close the application and open it again. */
export function nouveauDossierProfil() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "korvel-profil-"));
}

export function ouvrirProfil(dossier, options = {}) {
  return chromium.launchPersistentContext(dossier, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ARGS_CHROMIUM,
    viewport: { width: 1280, height: 800 },
    ...options,
  });
}

/** Registers the file's hooks: one built interface served and one Chromium for all its tests. */
export function preparerSuite() {
  const suite = { serveur: null, navigateur: null };
  before(async () => {
    suite.serveur = await demarrerServeur();
    suite.navigateur = await lancerNavigateur();
  });
  after(async () => {
    await suite.navigateur?.close();
    await suite.serveur?.fermer();
  });
  return suite;
}

export const id = (testid) => `[data-testid="${testid}"]`;

/**
 * Reads `lire()` again until it answers `attendu` (deep equality; a RegExp is matched against a
 * text): after an action a screen changes at its own pace, so a read made at once may see the
 * page before the change. Past `delaiMs` it fails with the last answer read, or the read's error.
 */
export async function attendreValeur(lire, attendu, message, delaiMs = 10000) {
  const fin = Date.now() + delaiMs;
  for (;;) {
    let vu;
    let erreur;
    try {
      vu = await lire();
      if (attendu instanceof RegExp) {
        if (typeof vu === "string" && attendu.test(vu)) return vu;
      } else if (isDeepStrictEqual(vu, attendu)) return vu;
    } catch (e) {
      erreur = e;
    }
    if (Date.now() > fin) {
      if (erreur) throw erreur;
      const dit = `${message ? `${message} : ` : ""}après ${delaiMs} ms, lu ${JSON.stringify(vu)}`;
      if (attendu instanceof RegExp) assert.match(String(vu), attendu, dit);
      assert.deepEqual(vu, attendu, dit);
    }
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

/** First start: fills step 1 only and creates the owner; resolves on the home screen. */
export async function creerProprietaire(
  page,
  { identifiant = "proprietaire", pin = "246810" } = {},
) {
  await page.locator(id("champ-identifiant")).fill(identifiant);
  await page.locator(id("champ-pin")).fill(pin);
  await page.locator(id("bouton-creer-proprietaire")).click();
  await page.locator(id("accueil")).waitFor();
}

export async function deverrouiller(page, identifiant, pin) {
  const champ = page.locator(id("login-identifiant"));
  if ((await champ.evaluate((el) => el.tagName)) === "SELECT")
    await champ.selectOption(identifiant);
  else await champ.fill(identifiant);
  await page.locator(id("login-pin")).fill(pin);
  await page.locator(id("bouton-deverrouiller")).click();
}

/**
 * All records of one table of the application's database, read inside the page. Opened without
 * a version: whatever version the application brought it to.
 */
export function lireTable(page, table) {
  return page.evaluate(
    (t) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const q = r.result.transaction(t).objectStore(t).getAll();
          q.onsuccess = () => {
            r.result.close();
            ok(q.result);
          };
          q.onerror = () => ko(q.error);
        };
      }),
    table,
  );
}

/** Stores `donnees` (`{ table: [records] }`) in the application's database, in one transaction. */
export function remplirTables(page, donnees) {
  return page.evaluate(
    (d) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const tables = Object.keys(d);
          const tx = r.result.transaction(tables, "readwrite");
          for (const t of tables)
            for (const f of d[t]) tx.objectStore(t).put(f);
          tx.oncomplete = () => {
            r.result.close();
            ok();
          };
          tx.onerror = () => ko(tx.error);
        };
      }),
    donnees,
  );
}

/** A collaborator account as the team screen would store it, hashed here with Node's own PBKDF2. */
export function compteCollaborateur({
  identifiant,
  role,
  pin,
  actif = true,
  nom_complet = identifiant,
}) {
  const sel_hex = crypto.randomBytes(16).toString("hex");
  const hash = (secret) =>
    crypto
      .pbkdf2Sync(secret, Buffer.from(sel_hex, "hex"), 600000, 32, "sha256")
      .toString("hex");
  return {
    id: crypto.randomUUID(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet,
    role,
    sel_hex,
    pin_hash_hex: hash(pin),
    mot_de_passe_hash_hex: hash("motdepasse"),
    actif,
    premier_acces: true,
    telephone_whatsapp: "",
    cree_le: new Date().toISOString(),
  };
}

export function ajouterComptes(page, comptes) {
  return remplirTables(page, { comptes });
}

/** Stores `compte` and makes it the page's session, then loads the page again. */
export async function entrerCommeCompte(page, compte) {
  await ajouterComptes(page, [compte]);
  await page.evaluate(
    (uid) => sessionStorage.setItem("korvel-session-uid", uid),
    compte.id,
  );
  await page.reload();
}

/** A collaborator with `role` (PIN 135790) made the page's session; answers the account. */
export async function entrerAvecRole(page, role, identifiant = role) {
  const compte = compteCollaborateur({ identifiant, role, pin: "135790" });
  await entrerCommeCompte(page, compte);
  return compte;
}

export function capture(page, nom) {
  fs.mkdirSync(dossierResultats, { recursive: true });
  return page.screenshot({
    path: path.join(dossierResultats, nom),
    fullPage: false,
  });
}

const cheminAxe = path.join(racineUi, "node_modules/axe-core/axe.min.js");

/**
 * Waits for the transitions running on the page (a theme change, a button left under the
 * pointer): axe reads colours as they stand, and half-way through one a text fails its contrast.
 */
export async function finAnimations(page) {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
}

/**
 * Violations that texts fixed by the product impose, each with its reason. Nothing else is excused.
 */
export const EXCEPTIONS_PRODUIT = [
  {
    regle: "label-content-name-mismatch",
    cible: 'data-testid="bouton-menu-mobile"',
    raison:
      'the phone menu button reads "Modules" while its accessible name is "Menu principal": both texts are fixed',
  },
];

/**
 * Runs axe-core on the page as it stands and fails on any serious or critical violation,
 * except those listed: `exceptions` is a list of `{ regle, cible, raison }` where `cible` is a
 * text found in the failing element's selector or HTML. Returns the violations kept aside.
 */
export async function verifierAccessibilite(page, exceptions = []) {
  if (!(await page.evaluate(() => typeof window.axe === "object")))
    await page.addScriptTag({ path: cheminAxe });
  await finAnimations(page);
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document, {
      resultTypes: ["violations"],
    });
    return r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .flatMap((v) =>
        v.nodes.map((n) => ({
          regle: v.id,
          impact: v.impact,
          cible: n.target.join(" "),
          html: n.html.slice(0, 160),
          resume: n.failureSummary?.split("\n").slice(0, 2).join(" "),
        })),
      );
  });
  const excusees = [];
  const restantes = [];
  for (const v of violations) {
    const ex = exceptions.find(
      (e) =>
        e.regle === v.regle &&
        (v.cible.includes(e.cible) || v.html.includes(e.cible)),
    );
    (ex ? excusees : restantes).push(v);
  }
  if (restantes.length > 0)
    throw new Error(
      `axe-core: ${restantes.length} violation(s) sérieuse(s) ou critique(s) :\n` +
        restantes
          .map(
            (v) =>
              `- ${v.regle} (${v.impact}) ${v.cible}\n  ${v.html}\n  ${v.resume}`,
          )
          .join("\n"),
    );
  return excusees;
}

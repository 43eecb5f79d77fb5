// The settings screen's document cards in a real browser: identity, visuals with image import,
// country, orientation memory; accessibility and screenshots at desktop and phone sizes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import zlib from "node:zlib";
import {
  attendreValeur,
  capture,
  finAnimations,
  id,
  lireTable,
  preparerSuite,
  racineUi,
} from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  chargerExemples,
  lignes,
  nouvelleSession,
  ouvrirModule,
} from "./module-outils.mjs";
import { imagesFicheVierge } from "./documents-outils.mjs";

const suite = preparerSuite();

// A real 2×2 PNG (red pixels), written by hand so no image library is needed.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

/** A whole black-and-white PNG, one bit a pixel: even 15 000 × 15 000 pixels weigh a few dozen Ko. */
function pngNoirEtBlanc(largeur, hauteur) {
  const morceau = (type, donnees) => {
    const corps = Buffer.concat([Buffer.from(type, "latin1"), donnees]);
    const taille = Buffer.alloc(4);
    taille.writeUInt32BE(donnees.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(corps));
    return Buffer.concat([taille, corps, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(largeur, 0);
  ihdr.writeUInt32BE(hauteur, 4);
  ihdr[8] = 1;
  const lignes = Buffer.alloc((Math.ceil(largeur / 8) + 1) * hauteur);
  return Buffer.concat([
    PNG.subarray(0, 8),
    morceau("IHDR", ihdr),
    morceau("IDAT", zlib.deflateSync(lignes, { level: 9 })),
    morceau("IEND", Buffer.alloc(0)),
  ]);
}

/** Width and height written in a PNG data URL's header. */
function taillePng(dataUrl) {
  const [entete, donnees] = dataUrl.split(",");
  assert.equal(entete, "data:image/png;base64");
  const octets = Buffer.from(donnees, "base64");
  return [octets.readUInt32BE(16), octets.readUInt32BE(20)];
}

async function ouvrirParametres(page) {
  const bouton = page.locator(id("bouton-parametres"));
  if (await bouton.isVisible()) await bouton.click();
  else {
    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id("drawer-parametres")).click();
  }
  await page.locator(id("ecran-parametres")).waitFor();
}

const message = async (page) =>
  (await page.locator(`${id("message-parametres")} span`).textContent()).trim();

async function structureStockee(page) {
  const lignesParametres = await lireTable(page, "parametres");
  return lignesParametres.find((l) => l.cle === "structure")?.valeur;
}

async function violationsGraves(page) {
  await page.addScriptTag({
    path: path.join(racineUi, "node_modules/axe-core/axe.min.js"),
  });
  await finAnimations(page);
  // The settings screen only: the frame around it has its own suites.
  const resultat = await page.evaluate(() =>
    window.axe.run('[data-testid="ecran-parametres"]', {
      runOnly: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"],
    }),
  );
  return resultat.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
    );
}

describe("cartes documentaires des paramètres", () => {
  test("un fichier qui n'est pas une image, ou trop lourd, est refusé et rien n'est gardé", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirParametres(page);
    const gros = Buffer.concat([PNG, Buffer.alloc(1024 * 1024)]);
    for (const [fichier, attendu] of [
      [
        {
          name: "logo.png",
          mimeType: "image/png",
          buffer: Buffer.from("pas une image"),
        },
        "n'est pas une image PNG, JPEG ou WebP",
      ],
      [
        { name: "logo.png", mimeType: "image/png", buffer: gros },
        "la limite est de 1 024 Ko",
      ],
    ]) {
      await page.locator(id("fichier-logo")).setInputFiles(fichier);
      await page.locator(id("message-parametres")).waitFor();
      const texte = await message(page);
      assert.ok(
        texte.startsWith("Impossible de charger ce fichier image."),
        texte,
      );
      assert.ok(texte.includes(attendu), texte);
      await page.locator(`${id("message-parametres")} button`).click();
    }
    assert.equal(await page.locator(id("vignette-logo")).count(), 0);
    assert.equal(await page.locator(id("case-logo")).isChecked(), false);
    // The set-up wrote the first record; the refused files changed none of it.
    const stockee = await structureStockee(page);
    assert.equal(stockee.logoDataUrl, undefined);
    assert.equal(stockee.afficherLogo, false);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("une image acceptée est enregistrée avec le nom non encore soumis, puis le retour au manuscrit garde les images", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirParametres(page);
    await page.locator(id("param-nom-org")).fill("Famille Okemba");
    await page.locator(id("fichier-signature")).setInputFiles({
      name: "signature.png",
      mimeType: "image/png",
      buffer: PNG,
    });
    await page.locator(id("vignette-signature")).waitFor();
    assert.equal(
      await message(page),
      "Visuel importé et activé pour vos documents A4.",
    );
    assert.equal(await page.locator(id("case-signature")).isChecked(), true);
    let stockee = await structureStockee(page);
    assert.equal(stockee.nomOrganisme, "Famille Okemba");
    assert.equal(
      stockee.signatureDataUrl,
      `data:image/png;base64,${PNG.toString("base64")}`,
    );
    assert.equal(stockee.apposerSignature, true);

    // The same file chosen again is a new choice (the chooser was cleared).
    assert.equal(await page.locator(id("fichier-signature")).inputValue(), "");

    await page.locator(id("case-logo")).check();
    await page.locator(id("btn-retour-manuscrit")).click();
    await page
      .locator(id("message-parametres"))
      .getByText("Retour au manuscrit activé", { exact: false })
      .waitFor();
    assert.equal(await page.locator(id("case-signature")).isChecked(), false);
    stockee = await structureStockee(page);
    assert.equal(stockee.apposerSignature, false);
    assert.equal(stockee.afficherLogo, true);
    assert.ok(stockee.signatureDataUrl.startsWith("data:image/png;base64,"));

    const journal = await lireTable(page, "journal");
    const maj = journal.filter((e) => e.action === "MAJ_PARAMETRES");
    assert.equal(maj.length, 3);
    assert.ok(
      maj.every(
        (e) =>
          e.cible === "structure" &&
          e.details === "Famille Okemba" &&
          e.utilisateur === "proprietaire",
      ),
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("un WebP devient un PNG imprimé dans le PDF, une grande image est réduite, une immense est refusée", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirParametres(page);
    // A real WebP from the browser's own encoder, with a transparent left quarter.
    const webp = Buffer.from(
      await page.evaluate(() => {
        const c = document.createElement("canvas");
        c.width = 800;
        c.height = 400;
        const x = c.getContext("2d");
        x.fillStyle = "#1D3F91";
        x.fillRect(200, 0, 600, 400);
        return c.toDataURL("image/webp", 0.9).split(",")[1];
      }),
      "base64",
    );
    assert.equal(webp.subarray(8, 12).toString(), "WEBP");
    await page.locator(id("fichier-logo")).setInputFiles({
      name: "logo.webp",
      mimeType: "image/webp",
      buffer: webp,
    });
    await page.locator(id("vignette-logo")).waitFor();
    assert.equal(
      await message(page),
      "Visuel importé et activé pour vos documents A4.",
    );
    let stockee = await structureStockee(page);
    assert.deepEqual(taillePng(stockee.logoDataUrl), [600, 300]);
    assert.equal(stockee.afficherLogo, true);
    assert.equal(
      await page.locator(id("vignette-logo")).getAttribute("src"),
      stockee.logoDataUrl,
    );

    // Larger than a document needs: drawn again, 600 pixels on its longest side.
    await page.locator(id("fichier-cachet")).setInputFiles({
      name: "cachet.png",
      mimeType: "image/png",
      buffer: pngNoirEtBlanc(1200, 2400),
    });
    await page.waitForFunction(() => {
      const img = document.querySelector('[data-testid="vignette-cachet"]');
      return img?.complete && img.naturalHeight === 600;
    });
    stockee = await structureStockee(page);
    assert.deepEqual(taillePng(stockee.cachetDataUrl), [300, 600]);

    // 15 000 × 15 000 pixels in a small file: refused from its header, nothing stored.
    const immense = pngNoirEtBlanc(15000, 15000);
    assert.ok(immense.length < 1024 * 1024, `${immense.length} octets`);
    await page.locator(id("fichier-signature")).setInputFiles({
      name: "signature.png",
      mimeType: "image/png",
      buffer: immense,
    });
    await page
      .locator(id("message-parametres"))
      .getByText("15000 × 15000 pixels", { exact: false })
      .waitFor();
    assert.equal(
      await message(page),
      "Impossible de charger ce fichier image. Cette image mesure 15000 × 15000 pixels : la limite est de 24 millions de pixels, choisissez une image plus petite.",
    );
    assert.equal(await page.locator(id("vignette-signature")).count(), 0);
    stockee = await structureStockee(page);
    assert.equal(stockee.signatureDataUrl, undefined);
    assert.equal(stockee.apposerSignature, false);

    // The blank form carries the logo: the PDF holds one 600 × 300 picture (its transparency beside it).
    await page.locator(id("btn-retour-contextuel")).click();
    await page.locator(id("accueil")).waitFor();
    await ouvrirModule(page, "module1");
    const images = await imagesFicheVierge(page, "module1");
    assert.deepEqual(images, [
      ["image", "600", "300"],
      ["smask", "600", "300"],
    ]);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("changer de pays réécrit devise et mentions, et les montants des listes suivent après enregistrement", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await chargerExemples(page);
    await ouvrirParametres(page);
    await page.locator(id("param-mentions")).fill("Texte tapé à la main");
    await page.locator(id("param-pays")).selectOption("CD");
    await attendreValeur(
      () => page.locator(id("param-mentions")).inputValue(),
      "République démocratique du Congo\nDevise : CDF (CDF)",
    );
    // Not saved yet: the stored record still has the set-up's country.
    assert.equal((await structureStockee(page)).devise, "FCFA");
    await page.locator(id("btn-sauver-structure")).click();
    await page
      .locator(id("message-parametres"))
      .getByText("Identité et préférences documentaires enregistrées.")
      .waitFor();
    const stockee = await structureStockee(page);
    assert.equal(stockee.paysCode, "CD");
    assert.equal(stockee.devise, "CDF");

    await ouvrirModule(page, "module1");
    const montants = (await lignes(page, "module1")).map((l) => l.at(-1));
    assert.ok(
      montants.length > 0 && montants.every((m) => m.endsWith(" CDF")),
      montants.join(" | "),
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("l'identité modifiée reste en mémoire en quittant l'écran, jusqu'à son enregistrement", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    const avant = await structureStockee(page);
    const quitterEtRevenir = async () => {
      await page.locator(id("btn-retour-contextuel")).click();
      await page.locator(id("accueil")).waitFor();
      await ouvrirParametres(page);
    };
    const champs = () =>
      Promise.all(
        ["param-nom-org", "param-pays", "param-mentions"].map((t) =>
          page.locator(id(t)).inputValue(),
        ),
      );
    await ouvrirParametres(page);
    await page.locator(id("param-nom-org")).fill("Famille Okemba");
    await page.locator(id("param-pays")).selectOption("SN");
    await quitterEtRevenir();
    await attendreValeur(champs, [
      "Famille Okemba",
      "SN",
      "Sénégal\nDevise : FCFA (XOF)",
    ]);
    assert.deepEqual(await structureStockee(page), avant);

    await page.locator(id("btn-sauver-structure")).click();
    await page
      .locator(id("message-parametres"))
      .getByText("Identité et préférences documentaires enregistrées.")
      .waitFor();
    await attendreValeur(
      async () => (await structureStockee(page)).nomOrganisme,
      "Famille Okemba",
    );
    await page.locator(id("param-ville")).fill("Dakar");
    await quitterEtRevenir();
    await attendreValeur(
      () => page.locator(id("param-ville")).inputValue(),
      "Dakar",
    );
    assert.equal(
      await page.locator(id("param-nom-org")).inputValue(),
      "Famille Okemba",
    );
    assert.equal(
      (await structureStockee(page)).villeSignature,
      avant.villeSignature,
    );

    // Unsaved edits live as long as the window, like the record in memory.
    await page.reload();
    await page.locator(id("accueil")).waitFor();
    await ouvrirParametres(page);
    await attendreValeur(
      () => page.locator(id("param-ville")).inputValue(),
      avant.villeSignature,
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("l'orientation est mémorisée, rétablie, et relue à chaque arrivée sur l'écran", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await ouvrirParametres(page);
    await page.locator(id("param-orientation-liste-portrait")).click();
    await attendreValeur(
      () => message(page),
      "Orientation des états récapitulatifs enregistrée : Portrait.",
    );
    assert.deepEqual(
      JSON.parse(
        await page.evaluate(() =>
          localStorage.getItem("korvel-doc-orientation-v1"),
        ),
      ),
      { fiche: "portrait", liste: "portrait", vierge: "landscape" },
    );
    await page.locator(id("btn-reset-orientation")).click();
    await attendreValeur(
      () => message(page),
      "Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).",
    );
    assert.equal(
      await page.evaluate(() =>
        localStorage.getItem("korvel-doc-orientation-v1"),
      ),
      null,
    );
    assert.equal(
      await page
        .locator(id("param-orientation-liste-landscape"))
        .getAttribute("aria-checked"),
      "true",
    );

    // Changed elsewhere (another screen of this device): read again on the next arrival.
    await page.evaluate(() =>
      localStorage.setItem(
        "korvel-doc-orientation-v1",
        '{"fiche":"landscape","liste":"Paysage"}',
      ),
    );
    await page.locator(id("btn-retour-contextuel")).click();
    await page.locator(id("accueil")).waitFor();
    await ouvrirParametres(page);
    assert.equal(
      await page
        .locator(id("param-orientation-fiche-landscape"))
        .getAttribute("aria-checked"),
      "true",
    );
    assert.equal(
      await page
        .locator(id("param-orientation-liste-landscape"))
        .getAttribute("aria-checked"),
      "true",
    );
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  for (const [taille, viewport] of [
    ["bureau", BUREAU],
    ["telephone", TELEPHONE],
  ]) {
    test(`accessibilité et captures (${taille}, thèmes clair et sombre)`, async () => {
      const { contexte, page, erreurs } = await nouvelleSession(
        suite.navigateur,
        suite.serveur.adresse,
        viewport,
      );
      await ouvrirParametres(page);
      await page
        .locator(id("fichier-logo"))
        .setInputFiles({ name: "l.png", mimeType: "image/png", buffer: PNG });
      await page.locator(id("vignette-logo")).waitFor();
      if (taille === "telephone") {
        await page.locator(id("ancres-parametres")).waitFor();
        await page.locator(id("ancre-param-orientation")).click();
        await page.waitForFunction(() => {
          const carte = document.getElementById("param-orientation");
          const haut = carte.getBoundingClientRect().top;
          return haut >= 0 && haut < window.innerHeight / 2;
        });
        await page.evaluate(() => window.scrollTo(0, 0));
      } else {
        assert.equal(await page.locator(id("ancres-parametres")).count(), 0);
      }
      for (const theme of ["clair", "sombre"]) {
        if (theme === "sombre") {
          const bouton = page.locator(id("bouton-theme"));
          if (await bouton.isVisible()) await bouton.click();
          else {
            await page.locator(id("bouton-menu-mobile")).click();
            await page.locator(id("drawer-theme")).click();
          }
          await page.waitForFunction(
            () => document.documentElement.dataset.theme === "sombre",
          );
        }
        assert.deepEqual(
          await violationsGraves(page),
          [],
          `${taille} ${theme}`,
        );
        await capture(page, `reglages-${taille}-${theme}.png`);
        await page.evaluate(() =>
          window.scrollTo(0, document.body.scrollHeight / 3),
        );
        await capture(page, `reglages-${taille}-${theme}-suite.png`);
        await page.evaluate(() => window.scrollTo(0, 0));
      }
      assert.deepEqual(erreurs, []);
      await contexte.close();
    });
  }
});

// Captures every screen of the application at desktop and phone size, in both themes, into
// e2e/resultats/captures/<theme>-<size>/NN-<screen>.png, to be looked at by a person.
//   node e2e/captures.mjs            all four combinations
//   node e2e/captures.mjs sombre 390 only the dark theme at phone size
import fs from "node:fs";
import path from "node:path";
import {
  demarrerServeur,
  dossierResultats,
  lancerNavigateur,
} from "./navigateur/outils.mjs";
import { parcourirEcrans } from "./navigateur/parcours.mjs";

const TAILLES = {
  1280: { width: 1280, height: 800 },
  390: { width: 390, height: 844 },
};
const THEMES = ["clair", "sombre"];

const [filtreTheme, filtreTaille] = process.argv.slice(2);

async function parcourir(navigateur, adresse, theme, taille) {
  const telephone = taille === 390;
  const dossier = path.join(dossierResultats, "captures", `${theme}-${taille}`);
  fs.rmSync(dossier, { recursive: true, force: true });
  fs.mkdirSync(dossier, { recursive: true });
  const contexte = await navigateur.newContext({
    viewport: TAILLES[taille],
    hasTouch: telephone,
    isMobile: telephone,
  });
  await contexte.addInitScript((t) => {
    if (!sessionStorage.getItem("korvel-captures-theme")) {
      localStorage.setItem("korvel-theme", t);
      sessionStorage.setItem("korvel-captures-theme", t);
    }
  }, theme);
  const page = await contexte.newPage();
  page.setDefaultTimeout(15000);
  let n = 0;
  const photo = async (nom) => {
    n += 1;
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({
      path: path.join(dossier, `${String(n).padStart(2, "0")}-${nom}.png`),
      fullPage: true,
    });
  };
  await page.goto(adresse);
  await parcourirEcrans(page, { telephone }, photo);
  await contexte.close();
  return n;
}

const serveur = await demarrerServeur();
const navigateur = await lancerNavigateur();
try {
  for (const theme of THEMES) {
    if (filtreTheme && filtreTheme !== theme) continue;
    for (const taille of Object.keys(TAILLES).map(Number)) {
      if (filtreTaille && Number(filtreTaille) !== taille) continue;
      const n = await parcourir(navigateur, serveur.adresse, theme, taille);
      console.log(`${theme} ${taille}: ${n} captures`);
    }
  }
} finally {
  await navigateur.close();
  await serveur.fermer();
}

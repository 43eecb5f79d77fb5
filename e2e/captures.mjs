// Captures every screen of the application at desktop and phone size, in both themes, into
// e2e/resultats/captures/<theme>-<size>/NN-<screen>.png, to be looked at by a person.
//   node e2e/captures.mjs            all four combinations
//   node e2e/captures.mjs sombre 390 only the dark theme at phone size
import fs from "node:fs";
import path from "node:path";
import {
  creerProprietaire,
  deverrouiller,
  demarrerServeur,
  dossierResultats,
  id,
  lancerNavigateur,
} from "./navigateur/outils.mjs";

const TAILLES = {
  1280: { width: 1280, height: 800 },
  390: { width: 390, height: 844 },
};
const THEMES = ["clair", "sombre"];
const MODULES = ["module1", "module2", "module3", "module4", "module5"];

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
  let n = 0;
  const photo = async (nom) => {
    n += 1;
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({
      path: path.join(dossier, `${String(n).padStart(2, "0")}-${nom}.png`),
      fullPage: true,
    });
  };
  const cliquer = (testid) => page.locator(id(testid)).first().click();
  const menu = async (testid) => {
    // Phone: "Plus" holds the admin entries; wider: the side bar.
    if (telephone) {
      await cliquer("btn-nav-plus");
      await page.locator(id("drawer-plus")).waitFor();
    }
    await cliquer(testid);
  };

  await page.goto(adresse);
  await page.locator(id("champ-identifiant")).waitFor();
  await photo("initialisation-etape1");
  await page.getByRole("button", { name: "Configurer ma structure" }).click();
  await photo("initialisation-etape2");
  await page.getByRole("button", { name: "Précédent" }).click();
  await creerProprietaire(page);
  await photo("accueil-vide");
  await cliquer("charger-exemples-accueil");
  await page
    .locator(id("charger-exemples-accueil"))
    .waitFor({ state: "detached" });
  await photo("accueil");

  if (telephone) {
    await cliquer("bouton-menu-mobile");
    await page.locator(id("drawer-modules")).waitFor();
    await photo("menu-modules");
    await cliquer("bouton-menu-mobile");
    await cliquer("btn-nav-plus");
    await page.locator(id("drawer-plus")).waitFor();
    await photo("menu-plus");
    await cliquer("btn-nav-plus");
  }

  for (const m of MODULES) {
    if (telephone) {
      await cliquer("bouton-menu-mobile");
      await cliquer(`drawer-${m}`);
    } else await cliquer(`nav-${m}`);
    await page.locator(`${id(`module-${m}`)}[aria-busy="false"]`).waitFor();
    await photo(`${m}-liste`);
    await cliquer(`ajouter-${m}`);
    await page.locator(id(`formulaire-${m}`)).waitFor();
    await photo(`${m}-formulaire`);
    await cliquer("bouton-enregistrer");
    await photo(`${m}-formulaire-erreurs`);
    if (telephone) await cliquer("btn-fermer-vue-module");
    else await page.getByRole("button", { name: "Annuler" }).click();
    if (await page.locator(id("modal-protection-saisie")).isVisible())
      await cliquer("btn-abandonner-saisie");
    if (telephone) {
      await cliquer(`btn-actions-ligne-${m}`);
      await page.locator(id(`menu-actions-ligne-${m}`)).waitFor();
      await photo(`${m}-feuille-actions`);
      await cliquer(`action-ouvrir-${m}`);
    } else {
      await page
        .locator(`${id(`liste-${m}`)} tbody tr[data-ligne]`)
        .first()
        .getByRole("button", { name: "Ouvrir" })
        .click();
    }
    await page.locator(id(`fiche-${m}`)).waitFor();
    await photo(`${m}-fiche`);
    if (telephone) await cliquer("btn-fermer-vue-module");
    else await cliquer("btn-retour-liste");
  }

  // Dialogs of module 1: leave with input, deletion.
  if (telephone) {
    await cliquer("bouton-menu-mobile");
    await cliquer("drawer-module1");
  } else await cliquer("nav-module1");
  await cliquer("ajouter-module1");
  await page.locator(id("champ-libelle_operation")).fill("Courses du marché");
  await page.locator(id("champ-date_operation")).fill("31/02/2026");
  if (telephone) await cliquer("btn-fermer-vue-module");
  else await page.getByRole("button", { name: "Annuler" }).click();
  await page.locator(id("modal-protection-saisie")).waitFor();
  await photo("dialogue-quitter-formulaire");
  await cliquer("btn-enregistrer-quitter");
  await photo("formulaire-erreur-date");
  await cliquer("btn-abandonner-saisie").catch(() => {});
  if (await page.locator(id("modal-protection-saisie")).isVisible())
    await cliquer("btn-abandonner-saisie");
  if (telephone) await cliquer("btn-fermer-vue-module");
  else await page.getByRole("button", { name: "Annuler" }).click();
  if (await page.locator(id("modal-protection-saisie")).isVisible())
    await cliquer("btn-abandonner-saisie");
  await page
    .locator(`${id("liste-module1")} tbody input[type=checkbox]`)
    .first()
    .check();
  await cliquer("supprimer-selection-module1");
  await page.locator(id("dialogue-suppression")).waitFor();
  await photo("dialogue-suppression");
  await page.getByRole("button", { name: "Annuler" }).click();

  await menu(telephone ? "plus-journal" : "nav-journal");
  await page.locator(id("ecran-journal")).waitFor();
  await cliquer("btn-verifier-journal");
  await page.locator(id("resultat-journal")).waitFor();
  await photo("journal");

  if (telephone) {
    await cliquer("bouton-menu-mobile");
    await cliquer("drawer-parametres");
  } else await cliquer("bouton-parametres");
  await page.locator(id("apercu-reglages-form")).waitFor();
  await photo("parametres");

  await cliquer("bouton-verrouiller");
  await page.locator(id("ecran-connexion")).waitFor();
  await photo("verrouillage");
  await page.locator(id("login-pin")).fill("111111");
  await cliquer("bouton-deverrouiller");
  await page.getByRole("alert").waitFor();
  await photo("verrouillage-erreur");
  await deverrouiller(page, "proprietaire", "246810");
  await page.locator(id("accueil")).waitFor();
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

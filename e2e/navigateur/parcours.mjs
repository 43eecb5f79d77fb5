// A walk through every screen of the application as a new owner sees it, from the first start
// to the lock screen, calling `visiter(nom)` on each: the captures script photographs them and
// the accessibility suite checks them.
import { creerProprietaire, deverrouiller, id } from "./outils.mjs";

export const MODULES = ["module1", "module2", "module3", "module4", "module5"];

export async function parcourirEcrans(page, { telephone }, visiter) {
  const cliquer = (testid) => page.locator(id(testid)).first().click();
  const abandonnerSiDemande = async () => {
    if (await page.locator(id("modal-protection-saisie")).isVisible())
      await cliquer("btn-abandonner-saisie");
  };
  const ouvrirModule = async (m) => {
    if (telephone) {
      await cliquer("bouton-menu-mobile");
      await cliquer(`drawer-${m}`);
    } else await cliquer(`nav-${m}`);
    await page.locator(`${id(`module-${m}`)}[aria-busy="false"]`).waitFor();
  };
  const quitterVue = async () => {
    if (telephone) await cliquer("btn-fermer-vue-module");
    else await cliquer("btn-retour-liste");
    await abandonnerSiDemande();
  };

  await page.locator(id("champ-identifiant")).waitFor();
  await visiter("initialisation-etape1");
  await page.getByRole("button", { name: "Configurer ma structure" }).click();
  await visiter("initialisation-etape2");
  await page.getByRole("button", { name: "Précédent" }).click();
  await creerProprietaire(page);
  await visiter("accueil-vide");
  await cliquer("charger-exemples-accueil");
  await page
    .locator(id("charger-exemples-accueil"))
    .waitFor({ state: "detached" });
  await visiter("accueil");

  if (telephone) {
    await cliquer("bouton-menu-mobile");
    await page.locator(id("drawer-modules")).waitFor();
    await visiter("menu-modules");
    await cliquer("bouton-menu-mobile");
    await cliquer("btn-nav-plus");
    await page.locator(id("drawer-plus")).waitFor();
    await visiter("menu-plus");
    await cliquer("btn-nav-plus");
  }

  for (const m of MODULES) {
    await ouvrirModule(m);
    await visiter(`${m}-liste`);
    await cliquer(`ajouter-${m}`);
    await page.locator(id(`formulaire-${m}`)).waitFor();
    await visiter(`${m}-formulaire`);
    await cliquer("bouton-enregistrer");
    await page.locator(".korvel-champ-erreur").first().waitFor();
    await visiter(`${m}-formulaire-erreurs`);
    await quitterVue();
    if (telephone) {
      await cliquer(`btn-actions-ligne-${m}`);
      await page.locator(id(`menu-actions-ligne-${m}`)).waitFor();
      await visiter(`${m}-feuille-actions`);
      await cliquer(`action-ouvrir-${m}`);
    } else {
      await page
        .locator(`${id(`liste-${m}`)} tbody tr[data-ligne]`)
        .first()
        .getByRole("button", { name: "Ouvrir" })
        .click();
    }
    await page.locator(id(`fiche-${m}`)).waitFor();
    await visiter(`${m}-fiche`);
    await quitterVue();
  }

  // Module 1's dialogs and the date calendar.
  await ouvrirModule("module1");
  await cliquer("ajouter-module1");
  await cliquer("calendrier-date_operation");
  await page.locator(id("calendrier-popover-date_operation")).waitFor();
  await visiter("calendrier");
  await page
    .getByRole("button", { name: "Fermer", exact: true })
    .last()
    .click();
  await page.locator(id("champ-libelle_operation")).fill("Courses du marché");
  await page.locator(id("champ-date_operation")).fill("31/02/2026");
  if (telephone) await cliquer("btn-fermer-vue-module");
  else await page.getByRole("button", { name: "Annuler", exact: true }).click();
  await page.locator(id("modal-protection-saisie")).waitFor();
  await visiter("dialogue-quitter-formulaire");
  await cliquer("btn-enregistrer-quitter");
  await page.locator(id("erreur-date-date_operation")).waitFor();
  await visiter("formulaire-erreur-date");
  if (telephone) await cliquer("bouton-menu-mobile");
  await cliquer(telephone ? "drawer-module2" : "nav-module2");
  await page.locator(id("modal-protection-nav")).waitFor();
  await visiter("dialogue-quitter-navigation");
  await cliquer("btn-quitter-sans-enregistrer");
  await page.locator(`${id("module-module2")}[aria-busy="false"]`).waitFor();
  await page
    .locator(`${id("liste-module2")} tbody input[type=checkbox]`)
    .first()
    .check();
  await cliquer("supprimer-selection-module2");
  await page.locator(id("dialogue-suppression")).waitFor();
  await visiter("dialogue-suppression");
  await page.getByRole("button", { name: "Annuler", exact: true }).click();

  if (telephone) {
    await cliquer("btn-nav-plus");
    await cliquer("plus-journal");
  } else await cliquer("nav-journal");
  await page.locator(id("ecran-journal")).waitFor();
  await cliquer("btn-verifier-journal");
  await page.locator(id("resultat-journal")).waitFor();
  await visiter("journal");

  if (telephone) {
    await cliquer("bouton-menu-mobile");
    await cliquer("drawer-parametres");
  } else await cliquer("bouton-parametres");
  await page.locator(id("apercu-reglages-form")).waitFor();
  await visiter("parametres");

  await cliquer("bouton-verrouiller");
  await page.locator(id("ecran-connexion")).waitFor();
  await visiter("verrouillage");
  await page.locator(id("login-pin")).fill("111111");
  await cliquer("bouton-deverrouiller");
  await page.locator(id("erreur-connexion")).waitFor();
  await visiter("verrouillage-erreur");
  await deverrouiller(page, "proprietaire", "246810");
  await page.locator(id("accueil")).waitFor();
}

// What a collaborator sees on a device joined over the Wi-Fi, against the real server: the join
// screen, the banner on the home screen and a module list, on a phone and a desktop in both
// themes, checked with axe-core and photographed; the banner's logout ends the session on the host.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import {
  capture,
  EXCEPTIONS_PRODUIT,
  id,
  lancerNavigateur,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  compte,
  construireInterface,
  contexteAppareil,
  hoteWifi,
  instantane,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
const moussa = compte({
  identifiant: "moussa",
  nom_complet: "Moussa Traoré",
  role: "operateur",
  pin: "864209",
  motDePasse: "moussa-2026",
});

const fiches = Array.from({ length: 6 }, (_, i) => ({
  id: `r-${i}`,
  numero_mvt: `CAI-2026-00${i + 1}`,
  date_operation: `0${i + 1}/12/2026`,
  type_mouvement: i === 0 ? "Entrée" : "Sortie",
  categorie: i === 0 ? "Revenu / Salaire / Activité" : "Alimentation & Marché",
  libelle_operation: i === 0 ? "Vente de pagnes" : `Marché semaine ${i}`,
  montant_mvt: i === 0 ? 150000 : 4500 * i,
  mode_paiement: "MTN Mobile Money",
  statut: "Validée",
  op_uuid: `op-${i}`,
  version_enregistrement: 1,
  cree_le: "2026-12-01T08:00:00.000Z",
  modifie_le: "2026-12-01T08:00:00.000Z",
  est_exemple: false,
  est_formation: false,
}));

const TAILLES = [
  ["390", { width: 390, height: 844 }],
  ["1280", { width: 1280, height: 800 }],
];
const etat = { dist: null, hote: null, navigateur: null };

describe("écrans de l'appareil rejoint", () => {
  before(async () => {
    etat.dist = await construireInterface();
    etat.hote = hoteWifi(etat.dist);
    await etat.hote.demarrer(
      instantane({ comptes: [moussa], tables: { [TABLE]: fiches } }),
    );
    etat.navigateur = await lancerNavigateur();
  });

  after(async () => {
    await etat.navigateur?.close();
    await etat.hote?.arreter();
    etat.hote?.nettoyer();
    if (etat.dist) fs.rmSync(etat.dist, { recursive: true, force: true });
  });

  for (const theme of ["clair", "sombre"])
    for (const [nom, taille] of TAILLES)
      test(`${theme}, ${nom} px : rejoindre, bandeau, liste, déconnexion`, async () => {
        const contexte = await contexteAppareil(etat.navigateur, taille);
        await contexte.addInitScript(
          (t) => localStorage.setItem("korvel-theme", t),
          theme,
        );
        const page = await contexte.newPage();
        const erreurs = [];
        page.on("pageerror", (e) => erreurs.push(e));
        await page.goto(`${etat.hote.adresse}/`);
        await page.locator(id("ecran-rejoindre-equipe")).waitFor();
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `appareil-rejoindre-${theme}-${nom}.png`);

        await page.locator(id("onglet-connexion-directe")).click();
        await page.locator(id("wifi-login-identifiant")).fill("moussa");
        await page.locator(id("wifi-login-mdp")).fill("moussa-2026");
        await page.locator(id("wifi-login-pin")).fill("864209");
        await page.locator(id("btn-connexion-collaborateur-wifi")).click();
        await page.locator(id("accueil")).waitFor({ timeout: 60_000 });
        await page
          .locator(id("kpi-total-fiches"))
          .filter({ hasText: /^6$/ })
          .waitFor();
        assert.equal(
          await page.locator(id("statut-wifi-secondaire")).textContent(),
          "Connecté au Wi-Fi équipe · Moussa Traoré (Opérateur)",
        );
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `appareil-accueil-${theme}-${nom}.png`);

        const lateral = page.locator(id("nav-module1"));
        if (await lateral.isVisible()) await lateral.click();
        else {
          await page.locator(id("bouton-menu-mobile")).click();
          await page.locator(id("drawer-module1")).click();
        }
        await page
          .locator(`${id("module-module1")}[aria-busy="false"]`)
          .waitFor();
        assert.equal(await page.locator("tr[data-ligne]").count(), 6);
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `appareil-module1-${theme}-${nom}.png`);

        const jeton = await page.evaluate(() =>
          sessionStorage.getItem("korvel-wifi-secondary-token"),
        );
        await page.locator(id("btn-deconnexion-wifi")).click();
        await page.locator(id("ecran-rejoindre-equipe")).waitFor();
        assert.equal(
          await page.locator(id("erreur-rejoindre")).textContent(),
          "Vous avez été déconnecté de l'équipe.",
        );
        let r;
        for (let i = 0; i < 50; i++) {
          r = await etat.hote.api("/api/wifi/snapshot", { jeton });
          if (r.statut === 401) break;
          await new Promise((ok) => setTimeout(ok, 100));
        }
        assert.equal(r.statut, 401);
        assert.deepEqual(erreurs, []);
        await contexte.close();
      });
});

// What a collaborator sees on a device joined over the Wi-Fi, against the real server: the join
// screen, the banner on the home screen and a module list, on a phone and a desktop in both
// themes, checked with axe-core and photographed; the banner's logout ends the session on the host.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  capture,
  EXCEPTIONS_PRODUIT,
  id,
  verifierAccessibilite,
} from "./outils.mjs";
import { ouvrirModule } from "./module-outils.mjs";
import {
  attendreStatut,
  compte,
  connexionDirecte,
  ficheBudget,
  instantane,
  pageAppareil,
  preparerHote,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
const MOUSSA = {
  identifiant: "moussa",
  pin: "864209",
  motDePasse: "moussa-2026",
};
const moussa = compte({
  ...MOUSSA,
  nom_complet: "Moussa Traoré",
  role: "operateur",
});

const fiches = Array.from({ length: 6 }, (_, i) =>
  ficheBudget(
    `r-${i}`,
    i === 0 ? "Vente de pagnes" : `Marché semaine ${i}`,
    i === 0 ? 150000 : 4500 * i,
    1,
    {
      numero_mvt: `CAI-2026-00${i + 1}`,
      date_operation: `0${i + 1}/12/2026`,
      type_mouvement: i === 0 ? "Entrée" : "Sortie",
      categorie:
        i === 0 ? "Revenu / Salaire / Activité" : "Alimentation & Marché",
      mode_paiement: "MTN Mobile Money",
      op_uuid: `op-${i}`,
    },
  ),
);

const TAILLES = [
  ["390", { width: 390, height: 844 }],
  ["1280", { width: 1280, height: 800 }],
];
describe("écrans de l'appareil rejoint", () => {
  const etat = preparerHote(
    instantane({ comptes: [moussa], tables: { [TABLE]: fiches } }),
  );

  for (const theme of ["clair", "sombre"])
    for (const [nom, taille] of TAILLES)
      test(`${theme}, ${nom} px : rejoindre, bandeau, liste, déconnexion`, async () => {
        const { contexte, page, erreurs } = await pageAppareil(
          etat.navigateur,
          taille,
          theme,
        );
        await page.goto(`${etat.hote.adresse}/`);
        await page.locator(id("ecran-rejoindre-equipe")).waitFor();
        await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        await capture(page, `appareil-rejoindre-${theme}-${nom}.png`);

        await connexionDirecte(page, MOUSSA);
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

        await ouvrirModule(page, "module1");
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
        const r = await attendreStatut(
          etat.hote,
          "/api/wifi/snapshot",
          jeton,
          401,
        );
        assert.equal(r.statut, 401);
        assert.deepEqual(erreurs, []);
        await contexte.close();
      });
});

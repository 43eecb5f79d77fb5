// A phone joined to a host holding many records opens module 1 and sees its newest rows while the
// rest of the table is still on its way, then the whole list, each record once; in Chromium against
// the real server, in a page without crypto.subtle.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { attendreValeur, id } from "./outils.mjs";
import { TELEPHONE, compte as compteModule } from "./module-outils.mjs";
import {
  compte,
  ficheBudget,
  instantane,
  pageAppareil,
  preparerHote,
  rejoindreHote,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
const N = 6_000;
const ACCES = { identifiant: "fatou", pin: "314159", motDePasse: "fatou-2026" };
const fatou = compte({ ...ACCES, nom_complet: "Fatou Sow", role: "operateur" });

// Modified one minute apart: record N - 1 is the newest, record 0 the oldest.
const fiches = Array.from({ length: N }, (_, i) => {
  const instant = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
  return ficheBudget(
    `v-${String(i).padStart(5, "0")}`,
    `Achat n° ${i}`,
    100 + i,
    1,
    {
      numero_mvt: `CAI-2026-${String(i).padStart(5, "0")}`,
      cree_le: instant,
      modifie_le: instant,
    },
  );
});
const plusRecente = fiches[N - 1];
const plusAncienne = fiches[0];

describe("appareil rejoint, hôte de plusieurs milliers de fiches", () => {
  const etat = preparerHote(
    instantane({ comptes: [fatou], tables: { [TABLE]: fiches } }),
  );

  test("le module 1 montre ses fiches les plus récentes avant d'avoir tout reçu, puis la liste entière", async () => {
    const { contexte, page, erreurs } = await pageAppareil(
      etat.navigateur,
      TELEPHONE,
    );
    // Every page of the module's table after its first one is held until the test lets it go.
    let lacher;
    const lache = new Promise((ok) => (lacher = ok));
    const retenues = [];
    const demandes = [];
    await page.route(/\/api\/wifi\/(table|snapshot)/, async (route) => {
      const url = new URL(route.request().url());
      demandes.push(url.pathname + url.search);
      if (
        url.pathname === "/api/wifi/table" &&
        url.searchParams.get("table") === TABLE &&
        url.searchParams.get("debut") !== "0"
      ) {
        retenues.push(url.search);
        await lache;
      }
      await route.continue();
    });

    await rejoindreHote(page, etat.hote, ACCES);
    await page.locator(id("bas-module1")).click();

    // The newest record is drawn while the rest of its table is held back.
    await page
      .locator(`${id("liste-module1")} tr[data-id="${plusRecente.id}"]`)
      .waitFor();
    assert.equal(
      await page.locator(id("module-module1")).getAttribute("aria-busy"),
      "true",
    );
    assert.ok(retenues.length >= 1, "la suite de la table est demandée");
    assert.equal(
      await page
        .locator(`${id("liste-module1")} tr[data-id="${plusAncienne.id}"]`)
        .count(),
      0,
    );
    // Nothing asked the host for the whole store with its tables.
    assert.deepEqual(
      demandes.filter(
        (d) => d.startsWith("/api/wifi/snapshot") && !d.includes("tables=0"),
      ),
      [],
    );

    lacher();
    await page
      .locator(`${id("module-module1")}[aria-busy="false"]`)
      .waitFor({ timeout: 30_000 });
    await attendreValeur(
      () => compteModule(page, "module1"),
      /^6\s?000 éléments$/u,
      "toutes les fiches de l'hôte, chacune une fois",
    );
    // The later pages were asked at the revision of the first one.
    const revisions = new Set(
      retenues.map((q) => new URLSearchParams(q).get("revision")),
    );
    assert.equal(revisions.size, 1);
    assert.notEqual([...revisions][0], null);

    // The oldest record came with the later pages: the search finds it.
    await page.locator(id("recherche-module1")).fill("Achat n° 0");
    await page
      .locator(`${id("liste-module1")} tr[data-id="${plusAncienne.id}"]`)
      .waitFor();
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

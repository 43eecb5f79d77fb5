// A phone joined over the Wi-Fi opening module 1 of a host holding many records, in Chromium with
// the CPU slowed four times (a phone-class processor), against the real server (the harness):
//  - right after its login, while the host's tables are still being read;
//  - again once they are held (three openings from the home screen, median);
//  - the longest main-thread task from the opening to the full list, and from it to the end.
// The reference, same browser, same run, same slowed CPU and screen size: the owner's page opening
// the same records held in its own store (first opening, then the median of three).
// Each figure is from the click to the first rows in the page, at the next frame.
// Run from the repository root:  node bench/reseau/lecture-module.bench.mjs [records]
// (the harness must be built: see lan/README.md, or named by KORVEL_HARNAIS; `RALENTI` sets the CPU
// factor, default 4; `DETAIL=1` also prints the phone's requests to the host and its long tasks).
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import {
  compte,
  connexionDirecte,
  construireInterface,
  contexteAppareil,
  hoteWifi,
  instantane,
} from "../../e2e/navigateur/hote-wifi.mjs";
import {
  creerProprietaire,
  demarrerServeur,
  id,
  lancerNavigateur,
} from "../../e2e/navigateur/outils.mjs";
import { remplir } from "../../e2e/navigateur/volume-module1.mjs";

const TAILLES = process.argv[2] ? [Number(process.argv[2])] : [10_000, 50_000];
const RALENTI = Number(process.env.RALENTI ?? 4);
const TELEPHONE = { width: 390, height: 844 };
const UA_TELEPHONE =
  "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";
const ACCES = { identifiant: "awa", pin: "135790", motDePasse: "awa-2026" };

/** The same records as the owner's store gets from `remplir` (volume-module1.mjs), for the host. */
function fichesBudget(n) {
  const mots = ["marché", "loyer", "électricité", "tontine", "transport"];
  const mots2 = ["école", "santé", "baptême", "riz", "moto"];
  const categories = [
    "Revenu / Salaire / Activité",
    "Alimentation & Marché",
    "Loyer / Eau / Électricité",
    "Tontine & Cotisation",
  ];
  const statuts = ["Validée", "Charge fixe", "Imprévu", "À maîtriser"];
  const base = Date.UTC(2026, 0, 1);
  return Array.from({ length: n }, (_, i) => {
    const instant = new Date(base + i * 60_000).toISOString();
    return {
      id: crypto.randomUUID(),
      op_uuid: crypto.randomUUID(),
      version_enregistrement: 1,
      cree_le: instant,
      modifie_le: instant,
      est_exemple: false,
      est_formation: false,
      numero_mvt: `CAI-2026-${String(i).padStart(5, "0")}`,
      date_operation: `${String((i % 28) + 1).padStart(2, "0")}/${String((i % 12) + 1).padStart(2, "0")}/2026`,
      type_mouvement: i % 3 === 0 ? "Entrée" : "Sortie",
      categorie: categories[i % categories.length],
      libelle_operation: `${mots[i % 5]} ${mots2[(i * 7) % 5]} n° ${i}`,
      montant_mvt: 500 + ((i * 7919) % 200_000),
      mode_paiement: "Espèces",
      statut: statuts[i % statuts.length],
      observations: `Note ${i} ${mots[(i * 3) % 5]}`,
    };
  });
}

/** Long tasks of the page, kept from its start (read back by `tacheMax`). */
function observerTaches(contexte) {
  return contexte.addInitScript(() => {
    window.__taches = [];
    new PerformanceObserver((l) => {
      for (const e of l.getEntries())
        window.__taches.push([e.startTime, e.duration]);
    }).observe({ type: "longtask", buffered: true });
  });
}

const tacheMax = (page, depuis, jusqua = Infinity) =>
  page.evaluate(
    ([a, b]) =>
      Math.max(
        0,
        ...window.__taches
          .filter(([debut]) => debut >= a && debut <= b)
          .map(([, duree]) => duree),
      ),
    [depuis, jusqua],
  );

/**
 * Opens module 1 from the phone's bottom bar and answers, from the click, the first rows at the
 * next frame, the full list (the screen no longer busy), and the click's time in the page.
 */
async function ouvrirModule1(page) {
  const mesure = page.evaluate(
    () =>
      new Promise((ok) => {
        const ecran = () =>
          document.querySelector('[data-testid="module-module1"]');
        const lignes = () =>
          document.querySelector(
            '[data-testid="liste-module1"] tbody tr[data-ligne]',
          ) !== null;
        // Pages of the host's tables read when the first rows are drawn, and when the list is whole.
        const requetes = (chemin) =>
          performance
            .getEntriesByType("resource")
            .filter(
              (e) => e.name.includes(chemin) && !e.name.includes("tables=0"),
            );
        const r = {
          t0: 0,
          premieres: 0,
          complete: 0,
          pagesAvant: 0,
          pages: 0,
        };
        let vues = false;
        const suivre = () => {
          if (!vues && lignes()) {
            vues = true;
            requestAnimationFrame(() => {
              r.premieres = performance.now() - r.t0;
              r.pagesAvant = requetes("/api/wifi/table").length;
              suivre();
            });
          }
          if (r.premieres && ecran()?.getAttribute("aria-busy") === "false") {
            r.complete = performance.now() - r.t0;
            r.pages = requetes("/api/wifi/table").length;
            obs.disconnect();
            ok(r);
          }
        };
        const obs = new MutationObserver(suivre);
        obs.observe(document.body, {
          childList: true,
          subtree: true,
          attributes: true,
        });
        document.addEventListener(
          "click",
          () => {
            r.t0 = performance.now();
          },
          { capture: true, once: true },
        );
        // A list already complete at the first frame is seen by the next mutation or frame.
        const sonder = () => {
          suivre();
          if (!r.complete) requestAnimationFrame(sonder);
        };
        requestAnimationFrame(sonder);
      }),
  );
  await page.locator(id("bas-module1")).click();
  return mesure;
}

async function retourAccueil(page) {
  await page.locator(id("bouton-menu-mobile")).click();
  await page.locator(id("drawer-accueil")).click();
  await page.locator(id("accueil")).waitFor();
  await page.waitForTimeout(300);
}

async function ralentir(contexte, page) {
  const cdp = await contexte.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: RALENTI });
}

const mediane = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
const ms = (x) => `${x.toFixed(0)} ms`;

/** The phone: login, module 1 at once, then three openings once the snapshot is held. */
async function appareil(navigateur, hote) {
  const contexte = await contexteAppareil(navigateur, TELEPHONE);
  await observerTaches(contexte);
  const page = await contexte.newPage();
  page.on("pageerror", (e) =>
    console.error(`# erreur dans la page : ${e.message}`),
  );
  await ralentir(contexte, page);
  await page.goto(`${hote.adresse}/`);
  await page.locator(id("ecran-rejoindre-equipe")).waitFor();
  await connexionDirecte(page, ACCES);
  const premiere = await ouvrirModule1(page);
  const tachePremiere = await tacheMax(
    page,
    premiere.t0,
    premiere.t0 + premiere.complete,
  );
  // The host's tables held: no request to the host for two seconds.
  const requetes = () =>
    page.evaluate(
      () =>
        performance
          .getEntriesByType("resource")
          .filter((e) => e.name.includes("/api/wifi/")).length,
    );
  for (let avant = -1, n = await requetes(); n !== avant;) {
    await page.waitForTimeout(2000);
    [avant, n] = [n, await requetes()];
  }
  const reouvertures = [];
  for (let essai = 0; essai < 3; essai++) {
    await retourAccueil(page);
    reouvertures.push(await ouvrirModule1(page));
  }
  const tacheTout = await tacheMax(page, premiere.t0);
  if (process.env.DETAIL)
    console.log(
      await page.evaluate((t0) => {
        const api = performance
          .getEntriesByType("resource")
          .filter((e) => e.name.includes("/api/wifi/"))
          .map(
            (e) =>
              `${(e.responseEnd - t0).toFixed(0)} ${e.name.replace(/^.*\/api\/wifi\//, "")}`,
          );
        const taches = window.__taches.map(
          ([d, t]) => `${(d - t0).toFixed(0)} tâche ${t.toFixed(0)} ms`,
        );
        return [...api, ...taches]
          .sort((a, b) => parseFloat(a) - parseFloat(b))
          .join("\n");
      }, premiere.t0),
    );
  await contexte.close();
  return { premiere, tachePremiere, reouvertures, tacheTout };
}

/** The owner's page, the same records in its own store. */
async function local(navigateur, serveur, n) {
  const contexte = await navigateur.newContext({
    viewport: { width: 1280, height: 800 },
    userAgent: UA_TELEPHONE,
  });
  await observerTaches(contexte);
  const page = await contexte.newPage();
  page.on("pageerror", (e) =>
    console.error(`# erreur dans la page : ${e.message}`),
  );
  await page.goto(serveur.adresse);
  await creerProprietaire(page);
  await remplir(page, n);
  await page.setViewportSize(TELEPHONE);
  await page.reload();
  await page.locator(id("accueil")).waitFor();
  await ralentir(contexte, page);
  await page.waitForTimeout(1500);
  const ouvertures = [];
  for (let essai = 0; essai < 4; essai++) {
    if (essai > 0) await retourAccueil(page);
    ouvertures.push(await ouvrirModule1(page));
  }
  const tachePremiere = await tacheMax(
    page,
    ouvertures[0].t0,
    ouvertures[0].t0 + ouvertures[0].complete,
  );
  await contexte.close();
  return {
    premiere: ouvertures[0],
    reouvertures: ouvertures.slice(1),
    tachePremiere,
  };
}

console.log(
  `Processeur ralenti ${RALENTI}× (CDP Emulation.setCPUThrottlingRate), écran 390×844 ; ` +
    `charge de la machine ${os
      .loadavg()
      .map((c) => c.toFixed(1))
      .join(" / ")} (1, 5, 15 min), ${os.cpus().length} cœurs`,
);
const dist = await construireInterface();
const serveur = await demarrerServeur();
const navigateur = await lancerNavigateur();
try {
  for (const n of TAILLES) {
    const awa = compte({
      ...ACCES,
      nom_complet: "Awa Diallo",
      role: "operateur",
    });
    const hote = hoteWifi(dist);
    try {
      await hote.demarrer(
        instantane({
          comptes: [awa],
          tables: { budget_depenses_perso: fichesBudget(n) },
        }),
      );
      console.log(`\n${n} fiches (charge ${os.loadavg()[0].toFixed(1)})`);
      const a = await appareil(navigateur, hote);
      const l = await local(navigateur, serveur, n);
      const ra = mediane(a.reouvertures.map((o) => o.premieres));
      const rl = mediane(l.reouvertures.map((o) => o.premieres));
      console.log(
        `  appareil, juste après la connexion (pages de tables lues : ${a.premiere.pagesAvant} aux premières lignes, ${a.premiere.pages} à la liste complète) : ` +
          `premières lignes ${ms(a.premiere.premieres)}, liste complète ${ms(a.premiere.complete)}, tâche la plus longue ${ms(a.tachePremiere)}`,
      );
      console.log(
        `  local, première ouverture : premières lignes ${ms(l.premiere.premieres)}, liste complète ${ms(l.premiere.complete)}, ` +
          `tâche la plus longue ${ms(l.tachePremiere)}`,
      );
      console.log(
        `  appareil / local, première ouverture : ${(a.premiere.premieres / l.premiere.premieres).toFixed(2)}× (cible ≤ 1,5×)`,
      );
      console.log(
        `  appareil, tables tenues : premières lignes ${a.reouvertures.map((o) => ms(o.premieres)).join(", ")} ; ` +
          `liste complète ${a.reouvertures.map((o) => ms(o.complete)).join(", ")}`,
      );
      console.log(
        `  local, réouvertures : premières lignes ${l.reouvertures.map((o) => ms(o.premieres)).join(", ")} ; ` +
          `liste complète ${l.reouvertures.map((o) => ms(o.complete)).join(", ")}`,
      );
      console.log(
        `  appareil / local, réouvertures (médianes) : ${(ra / rl).toFixed(2)}× (cible ≤ 1,5×)`,
      );
      console.log(
        `  appareil, tâche la plus longue de la première ouverture à la fin (tables lues en arrière-plan comprises) : ${ms(a.tacheTout)}`,
      );
    } finally {
      await hote.arreter();
      hote.nettoyer();
    }
  }
} finally {
  await navigateur.close();
  await serveur.fermer();
  fs.rmSync(dist, { recursive: true, force: true });
}

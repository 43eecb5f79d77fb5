// Module list in a real browser (Chromium) at 10 000 and 50 000 records of module 1:
//  - opening the module: from the click in the side bar to its first rows in the page;
//  - a search keystroke: from the input event to the updated rows in the page;
//  - rows drawn, and what selection and totals see.
//  - while the rest of the table loads: a keystroke in the search box, and the longest wait any
//    input could meet between the first rows and the full list;
// Each timing is reported twice: "rendu" stops when the rows are in the document (the work the
// interface does); "image" waits for the next animation frame, which a headless browser paces
// at 60 Hz, so it adds up to one frame of waiting to the same work.
// The opening is also given as a ratio to its floor, measured in the same run and the same page:
// a bare IndexedDB getAll of the same records on a fresh connection. The profile is on disk, as
// the desktop window's is.
// Run from the repository root:  node bench/module/liste.bench.mjs [records]
import fs from "node:fs";
import {
  creerProprietaire,
  demarrerServeur,
  nouveauDossierProfil,
  ouvrirProfil,
} from "../../e2e/navigateur/outils.mjs";
import { id } from "../../e2e/navigateur/module-outils.mjs";
import {
  SAISIES,
  frappesDe,
  remplir,
} from "../../e2e/navigateur/volume-module1.mjs";

// One size may be given on the command line, for example 10000.
const TAILLES = process.argv[2] ? [Number(process.argv[2])] : [10_000, 50_000];

/** Installs, inside the page, a timer that resolves when `condition` holds in the document. */
function preparerChrono(page) {
  return page.evaluate(() => {
    window.__chrono = (condition) =>
      new Promise((ok) => {
        const t0 = performance.now();
        const fin = () => {
          const rendu = performance.now() - t0;
          requestAnimationFrame(() =>
            ok({ rendu, image: performance.now() - t0 }),
          );
        };
        if (condition()) return fin();
        const obs = new MutationObserver(() => {
          if (condition()) {
            obs.disconnect();
            fin();
          }
        });
        obs.observe(document.body, {
          childList: true,
          subtree: true,
          characterData: true,
          attributes: true,
        });
      });
  });
}

/** The floor: a fresh connection and a getAll of the module table, timed inside the page. */
function getAllNu(page) {
  return page.evaluate(
    () =>
      new Promise((ok, ko) => {
        const t0 = performance.now();
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const q = r.result
            .transaction("budget_depenses_perso")
            .objectStore("budget_depenses_perso")
            .getAll();
          q.onsuccess = () => {
            const duree = performance.now() - t0;
            r.result.close();
            ok({ duree, n: q.result.length });
          };
          q.onerror = () => ko(q.error);
        };
      }),
  );
}

/**
 * The home screen once its overview has read what it needs: opened sooner, the module's reads
 * wait behind the overview's in the database.
 */
async function accueilAuRepos(page) {
  await page.locator(id("accueil")).waitFor();
  await page.waitForFunction(
    () =>
      !document.querySelector(
        '[data-testid="apercu-accueil"][aria-busy="true"]',
      ),
  );
}

const mediane = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

const serveur = await demarrerServeur();
const dossiers = [];
try {
  for (const n of TAILLES) {
    const dossier = nouveauDossierProfil();
    dossiers.push(dossier);
    const contexte = await ouvrirProfil(dossier);
    const page = await contexte.newPage();
    await page.goto(serveur.adresse);
    await creerProprietaire(page);
    const debutRemplissage = Date.now();
    await remplir(page, n);
    console.log(
      `\n${n} fiches (stockées en ${((Date.now() - debutRemplissage) / 1000).toFixed(1)} s)`,
    );

    // Opening: three times, from the home screen each time.
    const ouvertures = [];
    for (let essai = 0; essai < 3; essai++) {
      await page.locator(id("nav-accueil")).click();
      await accueilAuRepos(page);
      await preparerChrono(page);
      const mesure = page.evaluate(() =>
        window.__chrono(
          () =>
            document.querySelector(
              '[data-testid="liste-module1"] tbody tr[data-ligne]',
            ) !== null,
        ),
      );
      await page.locator(id("nav-module1")).click();
      ouvertures.push(await mesure);
    }
    console.log(
      `  ouverture du module → premières lignes à l'écran : rendu ${ouvertures.map((o) => ms(o.rendu)).join(", ")} ; ` +
        `image ${ouvertures.map((o) => ms(o.image)).join(", ")}`,
    );
    const planchers = [];
    for (let essai = 0; essai < 3; essai++)
      planchers.push(await getAllNu(page));
    const plancher = mediane(planchers.map((p) => p.duree));
    const ouverture = mediane(ouvertures.map((o) => o.image));
    console.log(
      `  plancher, getAll nu de ${planchers[0].n} fiches : ${planchers.map((p) => ms(p.duree)).join(", ")} ; ` +
        `premières lignes à l'écran (image) / plancher = ${(ouverture / plancher).toFixed(2)}× (médianes, cible ≤ 0,3×)`,
    );
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();

    // While the rest loads: from the first rows, a probe posts a task every few milliseconds and
    // keeps the longest wait one met until the list is complete (what any input would wait at
    // worst); a real key press in the search box is timed from its event time to its handling.
    const pendant = [];
    for (let essai = 0; essai < 3; essai++) {
      await page.locator(id("nav-accueil")).click();
      await accueilAuRepos(page);
      await page.evaluate(() => {
        window.__pendant = new Promise((ok) => {
          const ecran = () =>
            document.querySelector('[data-testid="module-module1"]');
          const premieres = () =>
            document.querySelector(
              '[data-testid="liste-module1"] tbody tr[data-ligne]',
            ) !== null;
          const resultat = { attenteMax: 0, frappe: null, fin: 0, debut: 0 };
          document.addEventListener(
            "input",
            (e) => {
              if (e.target?.dataset?.testid !== "recherche-module1") return;
              resultat.frappe = {
                delai: performance.now() - e.timeStamp,
                pendantChargement:
                  ecran()?.getAttribute("aria-busy") === "true",
              };
            },
            { capture: true, once: true },
          );
          const sonder = () => {
            const t = performance.now();
            setTimeout(() => {
              resultat.attenteMax = Math.max(
                resultat.attenteMax,
                performance.now() - t,
              );
              if (ecran()?.getAttribute("aria-busy") === "false") {
                resultat.fin = performance.now() - resultat.debut;
                ok(resultat);
              } else sonder();
            }, 0);
          };
          const obs = new MutationObserver(() => {
            if (!premieres()) return;
            obs.disconnect();
            resultat.debut = performance.now();
            window.__premieres = true;
            sonder();
          });
          obs.observe(document.body, {
            childList: true,
            subtree: true,
            attributes: true,
          });
        });
      });
      await page.locator(id("nav-module1")).click();
      await page.waitForFunction(() => window.__premieres === true, null, {
        polling: 1,
      });
      await page.locator(id("recherche-module1")).press("t");
      const r = await page.evaluate(() => window.__pendant);
      await page.evaluate(() => (window.__premieres = false));
      pendant.push(r);
      await page.locator(id("recherche-module1")).fill("");
    }
    console.log(
      `  pendant le chargement du reste (${pendant.map((p) => ms(p.fin)).join(", ")} après les premières lignes) : ` +
        `attente max d'une tâche ${pendant.map((p) => ms(p.attenteMax)).join(", ")} ; ` +
        `frappe ${pendant
          .map((p) =>
            p.frappe
              ? `${ms(p.frappe.delai)}${p.frappe.pendantChargement ? "" : " (liste déjà complète)"}`
              : "non reçue",
          )
          .join(", ")} (cible ≤ 50 ms)`,
    );

    // Keystrokes: each input event times until the table shows the new rows (or the empty state).
    await preparerChrono(page);
    const frappes = [];
    for (let tour = 0; tour < 2; tour++) {
      for (const texte of [...frappesDe(SAISIES[tour]), ""]) {
        frappes.push(
          await page.evaluate((valeur) => {
            const boite = document.querySelector(
              '[data-testid="recherche-module1"]',
            );
            const ecran = document.querySelector(
              '[data-testid="module-module1"]',
            );
            // The screen states the search its rows answer; rows and count change in the same render.
            const mesure = window.__chrono(
              () => ecran.dataset.recherche === valeur,
            );
            boite.value = valeur;
            boite.dispatchEvent(new Event("input", { bubbles: true }));
            return mesure;
          }, texte),
        );
      }
    }
    const rendus = frappes.map((f) => f.rendu);
    const images = frappes.map((f) => f.image);
    console.log(
      `  frappe de recherche → liste à jour : rendu médiane ${ms(mediane(rendus))}, max ${ms(Math.max(...rendus))} ; ` +
        `image médiane ${ms(mediane(images))}, max ${ms(Math.max(...images))} (cible ≤ ${n <= 10_000 ? 16 : 50} ms)`,
    );

    await page.locator(id("recherche-module1")).fill("tontine");
    const lignesDom = await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .count();
    const compte = await page.locator(id("compte-module1")).textContent();
    await page.locator(id("tout-selectionner")).check();
    const bouton = await page
      .locator(id("supprimer-selection-module1"))
      .textContent();
    console.log(
      `  « tontine » : ${compte}, ${lignesDom} lignes dans la page, sélection « ${bouton} »`,
    );
    await page.locator(id("tout-selectionner")).uncheck();

    // Phone: the compact table's totals row covers every shown record.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.locator(id("ligne-totaux-module1")).waitFor();
    const totaux = await page
      .locator(`${id("ligne-totaux-module1")} td`)
      .allTextContents();
    const lignesTel = await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .count();
    console.log(
      `  téléphone : totaux « ${totaux.filter(Boolean).join(" | ")} », ${lignesTel} lignes dans la page`,
    );

    // Scrolled deep into the full list, the rows drawn are those in view.
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator(id("recherche-module1")).fill("");
    await page.evaluate(() =>
      window.scrollTo(0, document.documentElement.scrollHeight / 2),
    );
    await page.waitForTimeout(100);
    const visibles = await page
      .locator(`${id("liste-module1")} tbody tr[data-ligne]`)
      .evaluateAll((trs) => {
        const dedans = trs.filter((tr) => {
          const r = tr.getBoundingClientRect();
          return r.bottom > 0 && r.top < innerHeight;
        });
        return { dessinees: trs.length, dansLaVue: dedans.length };
      });
    console.log(
      `  au milieu de la liste : ${visibles.dessinees} lignes dessinées, dont ${visibles.dansLaVue} dans la vue`,
    );
    await contexte.close();
  }
} finally {
  await serveur.fermer();
  for (const d of dossiers) fs.rmSync(d, { recursive: true, force: true });
}

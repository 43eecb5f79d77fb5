// Home panels at 10 000 and 50 000 budget records, in Chromium, against the budget list's own
// indicator work measured in the same page and run:
//  - panneaux : read the five tables and compute the month, due-date and goal figures in the
//    worker, as the home does, then draw the three panels (Preact render, SVG chart included);
//    the same work done in the window is printed for reference;
//  - liste : the list screen's load (chargerFiches: read, sort, search index, indicator shares),
//    its shown records and its four indicators.
// Both are timed inside the page, alternated, seven times each; medians and their ratio are
// printed. The longest main-thread task (PerformanceObserver "longtask", ≥ 50 ms) seen during
// each is printed too: a keystroke arriving then waits at most that long. The pure computation
// of the month figures (no read) is timed alone. Modules run from the development server (the
// page imports them), so absolute times are those of unminified code; the ratio compares like
// with like.
// Run from the repository root:  node bench/accueil/apercu.bench.mjs [records]
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const racineUi = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../ui",
);
const requireUi = createRequire(path.join(racineUi, "package.json"));
const { chromium } = requireUi("playwright-core");
const { createServer } = await import(requireUi.resolve("vite"));

const TAILLES = process.argv[2] ? [Number(process.argv[2])] : [10_000, 50_000];
const ESSAIS = 7;

const serveur = await createServer({
  root: racineUi,
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0 },
});
await serveur.listen();
const adresse = `http://127.0.0.1:${serveur.httpServer.address().port}/`;
const navigateur = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
  ],
});

const mediane = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

try {
  for (const n of TAILLES) {
    const contexte = await navigateur.newContext();
    const page = await contexte.newPage();
    await page.goto(adresse);
    const mesures = await page.evaluate(
      async ({ n, essais }) => {
        const core = await import("/src/core/index.ts");
        const apercu = await import("/src/core/apercu.ts");
        const { calculerApercu } =
          await import("/src/screens/accueil/calculApercu.ts");
        const { calculerHorsFil } =
          await import("/src/screens/accueil/travailleur.ts");
        const { PanneauMois } =
          await import("/src/screens/accueil/PanneauMois.tsx");
        const { PanneauEcheances } =
          await import("/src/screens/accueil/PanneauEcheances.tsx");
        const { PanneauObjectifs } =
          await import("/src/screens/accueil/PanneauObjectifs.tsx");
        // The same optimised Preact the components were given (a bare name does not resolve here).
        const source = await (await fetch("/src/screens/contexte.ts")).text();
        const { h, render } = await import(
          /from "(\/node_modules\/\.vite\/deps\/preact\.js[^"]*)"/.exec(
            source,
          )[1]
        );

        const nomBase = `bench-apercu-${n}`;
        const magasin = await core.ouvrirMagasin({ nom: nomBase });
        const module1 = core.moduleParId("module1");
        const categories = module1.champs.find(
          (c) => c.cle === "categorie",
        ).options;
        const maintenant = new Date();
        const lot = [];
        for (let i = 0; i < n; i++) {
          // Two years of records back from today, a few per day.
          const jour = new Date(
            maintenant.getFullYear(),
            maintenant.getMonth(),
            maintenant.getDate() - (i % 730),
          );
          const instant = new Date(
            Date.UTC(2026, 0, 1) + i * 60_000,
          ).toISOString();
          lot.push({
            id: crypto.randomUUID(),
            op_uuid: crypto.randomUUID(),
            version_enregistrement: 1,
            cree_le: instant,
            modifie_le: instant,
            est_exemple: false,
            est_formation: false,
            numero_mvt: `CAI-${i}`,
            date_operation: core.dateDuJour(jour),
            type_mouvement: i % 3 === 0 ? "Entrée" : "Sortie",
            categorie: categories[i % categories.length],
            libelle_operation: `Opération ${i}`,
            montant_mvt: 500 + ((i * 7919) % 200_000),
            mode_paiement: "Espèces",
            statut: i % 50 === 0 ? "Annulée" : "Validée",
            observations: `Note ${i}`,
          });
        }
        for (let i = 0; i < n; i += 5000)
          await magasin.mettreLot(module1.table, lot.slice(i, i + 5000));
        // A household's worth of the other modules.
        for (const m of ["module2", "module3", "module4", "module5"]) {
          const def = core.moduleParId(m);
          await magasin.mettreLot(
            def.table,
            Array.from({ length: 40 }, (_, i) => ({
              ...core.calculerChamps(def, {
                ...def.exemples[i % def.exemples.length],
              }),
              id: `${m}-${i}`,
              op_uuid: `op-${m}-${i}`,
              version_enregistrement: 1,
              cree_le: "2026-01-01T00:00:00.000Z",
              modifie_le: "2026-01-01T00:00:00.000Z",
              est_exemple: false,
            })),
          );
        }

        let plusLongue = 0;
        const obs = new PerformanceObserver((l) => {
          for (const e of l.getEntries())
            plusLongue = Math.max(plusLongue, e.duration);
        });
        obs.observe({ type: "longtask", buffered: false });
        const image = () =>
          new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
        const hote = document.createElement("div");
        document.body.append(hote);

        // As the home does: in the worker, or (dansFenetre) in the window itself.
        async function panneaux(dansFenetre = false) {
          const t0 = performance.now();
          const a = dansFenetre
            ? await calculerApercu((t) => magasin.lireTout(t), new Date())
            : await calculerHorsFil(nomBase, new Date());
          render(
            h("div", null, [
              h(PanneauMois, {
                budget: a.budget,
                devise: "FCFA",
                ajouter: () => {},
                ouvrirMois: () => {},
              }),
              h(PanneauEcheances, {
                echeances: a.echeances,
                devise: "FCFA",
                ouvrir: () => {},
                rappeler: () => {},
              }),
              h(PanneauObjectifs, {
                groupes: [
                  {
                    moduleId: "module2",
                    titre: "É",
                    libelleVerse: "D",
                    libelleCible: "O",
                    objectifs: a.epargne,
                  },
                ],
                devise: "FCFA",
                ouvrir: () => {},
              }),
            ]),
            hote,
          );
          const duree = performance.now() - t0;
          if (
            !hote.querySelector(
              '[data-testid="graphique-mois"] rect[data-valeur]',
            )
          )
            throw new Error("rien dessiné");
          render(null, hote);
          return { duree, entrees: a.budget.entrees };
        }
        async function liste() {
          const t0 = performance.now();
          const chargees = await core.chargerFiches(magasin, module1, false);
          const etat = core.etatListeInitial(module1);
          const ind = core.calculerIndicateurs(
            module1,
            core.fichesAffichees(chargees, etat, module1),
          );
          return {
            duree: performance.now() - t0,
            n: chargees.length,
            total: ind[0].valeur,
          };
        }

        const r = {
          panneaux: [],
          liste: [],
          tachePanneaux: [],
          tacheListe: [],
          calcul: [],
          fenetre: [],
          tacheFenetre: [],
        };
        for (let e = 0; e < essais; e++) {
          await image();
          plusLongue = 0;
          const p = await panneaux();
          await image();
          r.panneaux.push(p.duree);
          r.tachePanneaux.push(plusLongue);
          plusLongue = 0;
          const l = await liste();
          await image();
          r.liste.push(l.duree);
          r.tacheListe.push(plusLongue);
          r.n = l.n;
          r.entreesMois = p.entrees;
          plusLongue = 0;
          const f = await panneaux(true);
          await image();
          r.fenetre.push(f.duree);
          r.tacheFenetre.push(plusLongue);
          if (f.entrees !== p.entrees)
            throw new Error("travailleur et fenêtre diffèrent");
        }
        const base = apercu.baseApercu(await magasin.lireTout(module1.table));
        for (let e = 0; e < essais; e++) {
          const t0 = performance.now();
          apercu.resumeBudget(base, new Date());
          r.calcul.push(performance.now() - t0);
        }
        obs.disconnect();
        magasin.fermer();
        return r;
      },
      { n, essais: ESSAIS },
    );
    const p = mediane(mesures.panneaux);
    const l = mediane(mesures.liste);
    console.log(
      `\n${mesures.n} fiches du budget (entrées du mois : ${mesures.entreesMois})`,
    );
    console.log(
      `  panneaux de l'accueil (lecture + calcul dans le travailleur, dessin) : ${mesures.panneaux.map(ms).join(", ")} → médiane ${ms(p)}`,
    );
    console.log(
      `  indicateurs de la liste (chargerFiches + affichées + indicateurs) : ${mesures.liste.map(ms).join(", ")} → médiane ${ms(l)}`,
    );
    console.log(
      `  rapport panneaux / liste = ${(p / l).toFixed(2)}× (cible ≤ 1,5×)`,
    );
    console.log(
      `  calcul seul du mois (resumeBudget, sans lecture) : médiane ${ms(mediane(mesures.calcul))}, max ${ms(Math.max(...mesures.calcul))}`,
    );
    console.log(
      `  plus longue tâche du fil principal : panneaux ${ms(Math.max(...mesures.tachePanneaux))}, liste ${ms(Math.max(...mesures.tacheListe))} (0 = aucune tâche ≥ 50 ms)`,
    );
    console.log(
      `  pour mémoire, panneaux calculés dans la fenêtre : médiane ${ms(mediane(mesures.fenetre))}, plus longue tâche ${ms(Math.max(...mesures.tacheFenetre))}`,
    );
    await contexte.close();
  }
} finally {
  await navigateur.close();
  await serveur.close();
}

// Second part, in the built interface as a user meets it: arriving on the home screen (counts
// and panels) from the budget list, against opening the budget list from the home screen, with
// the same records. While each runs, keys are pressed every 20 ms; the page notes how long each
// keydown waited between the browser receiving it and its handler (event.timeStamp → handler).
const {
  creerProprietaire,
  demarrerServeur: demarrerServeurConstruit,
  lancerNavigateur,
} = await import("../../e2e/navigateur/outils.mjs");
const construit = await demarrerServeurConstruit();
const navigateurConstruit = await lancerNavigateur();
const id = (t) => `[data-testid="${t}"]`;
try {
  for (const n of TAILLES) {
    const contexte = await navigateurConstruit.newContext({
      viewport: { width: 1280, height: 800 },
    });
    const page = await contexte.newPage();
    await page.goto(construit.adresse);
    await creerProprietaire(page);
    await page.evaluate(
      (total) =>
        new Promise((ok, ko) => {
          const r = indexedDB.open("korvel_com_korvel_pecule");
          r.onerror = () => ko(r.error);
          r.onsuccess = () => {
            const tx = r.result.transaction(
              "budget_depenses_perso",
              "readwrite",
            );
            const table = tx.objectStore("budget_depenses_perso");
            const auj = new Date();
            for (let i = 0; i < total; i++) {
              const d = new Date(
                auj.getFullYear(),
                auj.getMonth(),
                auj.getDate() - (i % 730),
              );
              const instant = new Date(
                Date.UTC(2026, 0, 1) + i * 60_000,
              ).toISOString();
              table.put({
                id: crypto.randomUUID(),
                op_uuid: crypto.randomUUID(),
                version_enregistrement: 1,
                cree_le: instant,
                modifie_le: instant,
                est_exemple: false,
                est_formation: false,
                numero_mvt: `CAI-${i}`,
                date_operation: `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}/${d.getFullYear()}`,
                type_mouvement: i % 3 === 0 ? "Entrée" : "Sortie",
                categorie: "Alimentation & Marché",
                libelle_operation: `Opération ${i}`,
                montant_mvt: 500 + ((i * 7919) % 200_000),
                mode_paiement: "Espèces",
                statut: "Validée",
                observations: `Note ${i}`,
              });
            }
            tx.oncomplete = () => {
              r.result.close();
              ok();
            };
            tx.onerror = () => ko(tx.error);
          };
        }),
      n,
    );
    await page.evaluate(() => {
      window.__attentes = [];
      document.addEventListener("keydown", (e) =>
        window.__attentes.push(performance.now() - e.timeStamp),
      );
    });

    /** Clicks `depart`, presses keys until `fin` shows; the duration and the longest key wait. */
    async function mesurer(depart, fin) {
      await page.evaluate(() => (window.__attentes = []));
      const t0 = Date.now();
      let fini = false;
      const arrivee = page
        .locator(fin)
        .first()
        .waitFor({ timeout: 120_000 })
        .then(() => (fini = true));
      await page.locator(depart).click();
      while (!fini) {
        await page.keyboard.press("Shift");
        await new Promise((ok) => setTimeout(ok, 20));
      }
      await arrivee;
      const duree = Date.now() - t0;
      const attentes = await page.evaluate(() => window.__attentes);
      return {
        duree,
        attente: Math.max(0, ...attentes),
        frappes: attentes.length,
      };
    }

    const accueil = [];
    const liste = [];
    for (let e = 0; e < 3; e++) {
      liste.push(
        await mesurer(
          id("nav-module1"),
          `${id("module-module1")}[aria-busy="false"] ${id("indicateur-module")}`,
        ),
      );
      accueil.push(
        await mesurer(
          id("nav-accueil"),
          `${id("apercu-accueil")}[aria-busy="false"] ${id("mois-entrees")}`,
        ),
      );
    }
    const ma = mediane(accueil.map((m) => m.duree));
    const ml = mediane(liste.map((m) => m.duree));
    console.log(
      `\n${n} fiches, interface construite (clic → prêt, côté Playwright) :`,
    );
    console.log(
      `  arrivée à l'accueil (comptes + panneaux) : ${accueil.map((m) => ms(m.duree)).join(", ")} ; attente max d'une frappe ${ms(Math.max(...accueil.map((m) => m.attente)))} sur ${accueil.reduce((s, m) => s + m.frappes, 0)} frappes`,
    );
    console.log(
      `  ouverture de la liste (indicateurs) : ${liste.map((m) => ms(m.duree)).join(", ")} ; attente max d'une frappe ${ms(Math.max(...liste.map((m) => m.attente)))} sur ${liste.reduce((s, m) => s + m.frappes, 0)} frappes`,
    );
    console.log(
      `  rapport accueil / liste = ${(ma / ml).toFixed(2)}× (médianes)`,
    );
    await contexte.close();
  }
} finally {
  await navigateurConstruit.close();
  await construit.fermer();
}

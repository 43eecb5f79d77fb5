// Module 1's list at 10 000 and 50 000 records in both engines of the same run: the desktop
// window (WebKitGTK, driven through WebKitWebDriver, under its own Xvfb when no display is set)
// and headless Chromium (the phones' engine), same built interface, same records, both with a
// profile on disk. Every figure is timed inside the page; ratios are taken within the run.
//
//   node bench/module/moteurs.bench.mjs [records]      (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule node bench/module/moteurs.bench.mjs
//
// Printed per engine and size (medians; for keystrokes the mean and p90 too):
//  - bare IndexedDB getAll of the table (the floor) and opening → first rows / whole list (the
//    first opening reads its first rows; the next two draw those it read; one more, after the
//    saves wrote to the table, reads them again);
//  - the longest wait an input meets between the first rows and the whole list (worst of three);
//  - search keystrokes typed while the rest of the table loads (two more openings), each to the
//    list drawn for it;
//  - search keystroke → list updated (seen on the screen's search attribute alone; also with an
//    observer of the whole page, as the first runs timed it);
//  - save from the form → list updated, against the module's full reopen;
//  - arrival home → counts shown;
//  - the window's web process resident memory.
// What the figures taught about JavaScriptCore is in moteurs.md beside this file.
//
// Headless Chromium runs with --disable-gpu and draws on the CPU. On a machine without a GPU render
// node the window rasters on the CPU too (the program asks it of WebKit, rather than a software GL
// on the same cores as the page); WEBKIT_SKIA_ENABLE_CPU_RENDERING set by hand is kept. The run
// says which.
import fs from "node:fs";
import os from "node:os";
import { dansChromiumNeuf } from "../commun/chromium.mjs";
import {
  dansFenetreNeuve,
  mediane,
  programmeConstruit,
} from "../commun/fenetre.mjs";
import { descendants } from "../../e2e/desktop/webdriver.mjs";
import {
  SAISIES,
  frappesDe,
  remplirTable,
} from "../../e2e/navigateur/volume-module1.mjs";
import { demarrerServeur } from "../../e2e/navigateur/outils.mjs";

const binaire = programmeConstruit();
const TAILLES = process.argv[2] ? [Number(process.argv[2])] : [10_000, 50_000];
const TOURS_FRAPPES = 3;
const PIN = "246810";
const REPOS_MS = 10_000;

// Everything below runs inside the page: the window and Chromium get the very same text.
const OUTILS_PAGE = `
const sel = (t) => document.querySelector('[data-testid="' + t + '"]');
const image = () => new Promise((ok) => requestAnimationFrame(() => ok()));
// Resolves with the time from now until condition() holds, checked on every change the observer
// reports (by default every change of the page); fails after a minute with what the screen shows,
// so that a step that never ends is reported. Where a step knows what will change, it observes
// that alone: an observer of the whole page costs the engine a record per changed node (hundreds
// when rows are drawn), paid more dearly by WebKit than by Chromium, and those records are then
// the engines' garbage to collect; that cost is the bench's, not the program's.
const TOUTE_LA_PAGE = { childList: true, subtree: true, characterData: true, attributes: true };
const chrono = (condition, cible = document.body, options = TOUTE_LA_PAGE) => new Promise((ok, ko) => {
  const t0 = performance.now();
  if (condition()) return ok(0);
  const limite = setTimeout(() => {
    obs.disconnect();
    const e = document.querySelector('[data-testid="module-module1"]');
    ko(new Error('condition not met after 60 s: ' + condition + ' (vue ' + e?.dataset.vue + ', bouton ' + document.querySelector('[data-testid="bouton-enregistrer"]')?.outerHTML + ', aria-busy ' +
      e?.getAttribute('aria-busy') + ', message ' + document.querySelector('[data-testid="message-info-module"]')?.textContent + ')'));
  }, 60000);
  const obs = new MutationObserver(() => {
    if (condition()) { obs.disconnect(); clearTimeout(limite); ok(performance.now() - t0); }
  });
  obs.observe(cible, options);
});
const attribut = (nom) => ({ attributes: true, attributeFilter: [nom] });
// Puts valeur in the search box as typing does; resolves once the screen drew its list for it
// (seen on its search attribute alone, or with an observer of the whole page).
const taper = (valeur, toutePage = false) => {
  const ecran = sel('module-module1');
  const fin = toutePage
    ? chrono(() => ecran.dataset.recherche === valeur)
    : chrono(() => ecran.dataset.recherche === valeur, ecran, attribut('data-recherche'));
  const boite = sel('recherche-module1');
  boite.value = valeur;
  boite.dispatchEvent(new Event('input', { bubbles: true }));
  return fin;
};
const ouvrirBase = () => new Promise((ok, ko) => {
  const r = indexedDB.open('korvel_com_korvel_pecule');
  r.onerror = () => ko(r.error);
  r.onsuccess = () => ok(r.result);
});
`;

const ETAPES = {
  // Stores records straight into the module table, as a restore would, from a worker of its own:
  // the objects and strings made for the records are then that worker's garbage, not collected
  // by the page's engine in the middle of the first opening timed after.
  remplir: `async (args) => {
    const source = 'onmessage = async (e) => { try { postMessage({ ok: await (' + (${remplirTable.toString()}) + ')(e.data) }); }' +
      ' catch (erreur) { postMessage({ erreur: String(erreur) }); } };';
    const adresse = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const travailleur = new Worker(adresse);
    try {
      const r = await new Promise((ok, ko) => {
        travailleur.onmessage = (e) => ok(e.data);
        travailleur.onerror = (e) => ko(new Error(e.message || 'remplissage impossible'));
        travailleur.postMessage(args);
      });
      if (r.erreur) throw new Error(r.erreur);
      return r.ok;
    } finally {
      travailleur.terminate();
      URL.revokeObjectURL(adresse);
    }
  }`,
  plancher: `async () => {
    const t0 = performance.now();
    const db = await ouvrirBase();
    const n = await new Promise((ok, ko) => {
      const q = db.transaction('budget_depenses_perso').objectStore('budget_depenses_perso').getAll();
      q.onsuccess = () => ok(q.result.length);
      q.onerror = () => ko(q.error);
    });
    const duree = performance.now() - t0;
    db.close();
    return { duree, n };
  }`,
  accueil: `async ({ attendu }) => {
    sel('nav-accueil').click();
    const t0 = performance.now();
    await chrono(() => sel('kpi-total-fiches') && sel('kpi-total-fiches').textContent === String(attendu));
    return performance.now() - t0;
  }`,
  ouvrir: `async ({ textes } = {}) => {
    const t0 = performance.now();
    // Rows inserted, then the screen's busy mark: nodes added or removed, then that one attribute.
    const premieres = chrono(
      () => document.querySelector('[data-testid="liste-module1"] tbody tr[data-ligne]') !== null,
      document.body,
      { childList: true, subtree: true },
    );
    const complete = premieres.then(async (p) => {
      const e = sel('module-module1');
      return p + (await chrono(() => e.getAttribute('aria-busy') === 'false', e, attribut('aria-busy')));
    });
    sel('nav-module1').click();
    const p = await premieres;
    // From the first rows to the whole list, a probe posts a task after each one it gets and
    // keeps the longest wait: what an input would wait at worst while the rest loads.
    let fini = false;
    complete.then(() => (fini = true));
    const sonde = new Promise((ok) => {
      let attenteMax = 0;
      const sonder = () => {
        const t = performance.now();
        setTimeout(() => {
          attenteMax = Math.max(attenteMax, performance.now() - t);
          if (fini) ok(attenteMax);
          else sonder();
        }, 0);
      };
      sonder();
    });
    await image();
    const premieresImage = performance.now() - t0;
    // Typed while the rest loads, one letter after the last one's drawing and the next frame,
    // as long as the list is incomplete: each timed to the screen's search attribute.
    const pendant = [];
    for (const valeur of textes ?? []) {
      if (fini) break;
      const t1 = performance.now();
      await taper(valeur);
      pendant.push(performance.now() - t1);
      await image();
    }
    const c = await complete;
    if (textes) await taper('');
    return { premieres: p, premieresImage, complete: c, attenteMax: await sonde, pendant };
  }`,
  // The screen shows the search it drew its list for: that attribute is set in the same drawing
  // as the rows, and an observer's report comes once the whole drawing is done.
  frappes: `async ({ textes, toutePage }) => {
    const mesures = [];
    for (const valeur of textes) {
      await image();
      const t0 = performance.now();
      await taper(valeur, toutePage);
      const rendu = performance.now() - t0;
      await image();
      mesures.push({ rendu, image: performance.now() - t0 });
    }
    return mesures;
  }`,
  // Edits the first shown record's label and saves: from the press to the list showing it.
  enregistrer: `async ({ libelle }) => {
    document.querySelector('[data-testid="modifier-ligne-module1"]').click();
    await chrono(() => sel('champ-libelle_operation') !== null);
    const champ = sel('champ-libelle_operation');
    champ.value = libelle;
    champ.dispatchEvent(new Event('input', { bubbles: true }));
    await image();
    const t0 = performance.now();
    // The list view is back with the result message: the in-place update is in that render.
    const fin = chrono(() => {
      const e = sel('module-module1');
      const m = sel('message-info-module');
      return e !== null && e.dataset.vue === 'liste' && m !== null && m.textContent.includes('enregistr');
    });
    sel('bouton-enregistrer').click();
    await fin;
    const t = performance.now() - t0;
    sel('message-info-module').querySelector('button').click();
    return t;
  }`,
};

const script = (etape, args = {}) =>
  `${OUTILS_PAGE}\nreturn (${ETAPES[etape]})(${JSON.stringify(args)});`;

const ms = (v) => `${v.toFixed(1)} ms`;
const p90 = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length * 0.9)];

/** The same steps whatever drives the page: `executer(etape, args)` runs one inside it. */
async function scenario(executer, n) {
  for (let debut = 0; debut < n; debut += 10_000)
    await executer("remplir", { debut, total: Math.min(10_000, n - debut) });
  const accueils = [];
  const ouvertures = [];
  for (let i = 0; i < 3; i++) {
    accueils.push(await executer("accueil", { attendu: n }));
    ouvertures.push(await executer("ouvrir"));
  }
  // Two more openings with letters typed while the rest of the table loads.
  const pendant = [];
  for (let i = 0; i < 2; i++) {
    accueils.push(await executer("accueil", { attendu: n }));
    const o = await executer("ouvrir", {
      textes: frappesDe(SAISIES[2 * TOURS_FRAPPES + i]).slice(0, 6),
    });
    pendant.push(...o.pendant);
  }
  const planchers = [];
  for (let i = 0; i < 3; i++)
    planchers.push((await executer("plancher")).duree);
  const frappes = [];
  const frappesToutePage = [];
  // Each round types its own search, then empties the box.
  const tapees = (tour) => [...frappesDe(SAISIES[tour]), ""];
  for (let i = 0; i < TOURS_FRAPPES; i++) {
    frappes.push(...(await executer("frappes", { textes: tapees(2 * i) })));
    frappesToutePage.push(
      ...(await executer("frappes", {
        textes: tapees(2 * i + 1),
        toutePage: true,
      })),
    );
  }
  const sauvegardes = [];
  for (let i = 0; i < 3; i++)
    sauvegardes.push(
      await executer("enregistrer", { libelle: `Modifiée ${i}` }).catch((e) => {
        console.error(`# enregistrement ${i} : ${e.message}`);
        return NaN;
      }),
    );
  // An older build may never show the expected count in time: the figure is then left out.
  const accueilApres = await executer("accueil", { attendu: n }).catch(
    () => NaN,
  );
  // The saves wrote to the table: this opening reads its first rows instead of drawing those the
  // last one read, with the screen's code warm (unlike the very first opening).
  const apresEcriture = await executer("ouvrir").catch(() => ({
    premieres: NaN,
  }));
  return {
    plancher: mediane(planchers),
    premieres: mediane(ouvertures.map((o) => o.premieres)),
    premieresImage: mediane(ouvertures.map((o) => o.premieresImage)),
    complete: mediane(ouvertures.map((o) => o.complete)),
    attenteMax: Math.max(...ouvertures.map((o) => o.attenteMax)),
    attentes: ouvertures.map((o) => o.attenteMax),
    premieresParOuverture: ouvertures.map((o) => o.premieres),
    premieresApresEcriture: apresEcriture.premieres,
    frappesPendant: pendant,
    frappePendantMax: pendant.length ? Math.max(...pendant) : NaN,
    frappePendant: pendant.length ? mediane(pendant) : NaN,
    frappe: mediane(frappes.map((f) => f.rendu)),
    frappeP90: p90(frappes.map((f) => f.rendu)),
    // The window's clock counts whole milliseconds: its median moves by whole steps, the mean not.
    frappeMoyenne:
      frappes.reduce((somme, f) => somme + f.rendu, 0) / frappes.length,
    frappeMax: Math.max(...frappes.map((f) => f.rendu)),
    frappeImage: mediane(frappes.map((f) => f.image)),
    frappeToutePage: mediane(frappesToutePage.map((f) => f.rendu)),
    sauvegarde: mediane(sauvegardes),
    accueil: mediane(
      [...accueils.slice(1), accueilApres].filter((v) => !Number.isNaN(v)),
    ),
  };
}

/** Resident and peak resident memory of the window's web process, in MB. */
function memoireRss(pids) {
  let total = 0;
  let pic = 0;
  for (const pid of pids) {
    try {
      const statut = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const nom = /^Name:\s*(.*)$/m.exec(statut)?.[1] ?? "";
      if (!/WebProcess|WebKitWebProc/i.test(nom)) continue;
      total += Number(/^VmRSS:\s*(\d+)/m.exec(statut)?.[1] ?? 0);
      pic += Number(/^VmHWM:\s*(\d+)/m.exec(statut)?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return { rss: total / 1024, pic: pic / 1024 };
}

const dansFenetre = (n) =>
  dansFenetreNeuve(
    binaire,
    { prefixe: "korvel-bench-moteurs-", pin: PIN },
    async (executer) => {
      const figures = await scenario(
        (etape, args) =>
          executer(`(async () => { ${script(etape, args)} })()`, etape),
        n,
      );
      figures.rss = memoireRss(descendants(process.pid));
      // The same list left open and untouched for a while: what the engine gave back meanwhile.
      await new Promise((ok) => setTimeout(ok, REPOS_MS));
      figures.rssRepos = memoireRss(descendants(process.pid));
      return figures;
    },
  );

const dansChromium = (serveur, n) =>
  dansChromiumNeuf(serveur, PIN, (page) =>
    scenario(async (etape, args) => {
      if (process.env.KORVEL_BANC_TRACE)
        console.error(`# ${etape} ${JSON.stringify(args ?? {})}`);
      return page.evaluate(`(async () => { ${script(etape, args)} })()`);
    }, n),
  );

// Without a GPU render node the program itself rasters on the CPU (host/platform/linux).
const noeudRendu =
  fs.existsSync("/dev/dri") &&
  fs.readdirSync("/dev/dri").some((n) => n.startsWith("renderD"));
console.log(
  `dessin de la fenêtre : ${
    process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING === "1"
      ? "processeur (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1)"
      : noeudRendu
        ? "GL du système"
        : "processeur (pas de nœud de rendu dans /dev/dri : le programme ne passe pas par un GL logiciel)"
  }`,
);
console.log(
  `charge de la machine (1, 5, 15 min) : ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ")}`,
);
const serveur = await demarrerServeur();
try {
  for (const n of TAILLES) {
    // KORVEL_BANC_CHROMIUM_SEUL=1 skips the window (to try the steps quickly).
    const c = await dansChromium(serveur, n);
    const w = process.env.KORVEL_BANC_CHROMIUM_SEUL ? c : await dansFenetre(n);
    const ligne = (libelle, cle, apres = "") =>
      console.log(
        `  ${libelle.padEnd(44)} fenêtre ${ms(w[cle]).padStart(10)}   chromium ${ms(c[cle]).padStart(10)}   ` +
          `fenêtre/chromium ${(w[cle] / c[cle]).toFixed(2)}×${apres}`,
      );
    console.log(
      `\n${n} fiches (charge ${os
        .loadavg()
        .map((v) => v.toFixed(2))
        .join(" ")})`,
    );
    ligne("getAll nu de la table (plancher)", "plancher");
    ligne("ouverture → premières lignes", "premieres");
    // The first opening reads its first rows; the next ones draw those it read, unless a write came.
    console.log(
      `  ${"  les mêmes, ouverture par ouverture".padEnd(44)} fenêtre ${w.premieresParOuverture.map((v) => v.toFixed(0)).join(" / ")} ms   ` +
        `chromium ${c.premieresParOuverture.map((v) => v.toFixed(0)).join(" / ")} ms`,
    );
    ligne("après une écriture → premières lignes", "premieresApresEcriture");
    ligne("ouverture → premières lignes (image)", "premieresImage");
    ligne("ouverture → liste complète", "complete");
    ligne(
      "attente max d'une entrée pendant le reste",
      "attenteMax",
      " (cible ≤ 50 ms)",
    );
    // The first opening comes right after the table was filled, the others after the home.
    console.log(
      `  ${"  la même, ouverture par ouverture".padEnd(44)} fenêtre ${w.attentes.map((v) => v.toFixed(0)).join(" / ")} ms   ` +
        `chromium ${c.attentes.map((v) => v.toFixed(0)).join(" / ")} ms`,
    );
    ligne(
      "frappe pendant le reste → liste (max)",
      "frappePendantMax",
      " (cible ≤ 50 ms)",
    );
    ligne("frappe pendant le reste → liste (médiane)", "frappePendant");
    console.log(
      `  ${"  frappes tapées pendant le reste".padEnd(44)} fenêtre ${w.frappesPendant.length}   chromium ${c.frappesPendant.length}`,
    );
    ligne("frappe de recherche → liste (médiane)", "frappe");
    ligne("frappe de recherche → liste (moyenne)", "frappeMoyenne");
    ligne("frappe de recherche → liste (p90)", "frappeP90");
    ligne("frappe de recherche → liste (max)", "frappeMax");
    ligne("frappe de recherche → image suivante", "frappeImage");
    ligne("frappe, observateur de toute la page", "frappeToutePage");
    ligne("enregistrement → liste à jour", "sauvegarde");
    ligne("arrivée à l'accueil → compteurs", "accueil");
    for (const [nom, f] of [
      ["fenêtre", w],
      ["chromium", c],
    ]) {
      console.log(
        `  ${nom} : premières lignes / getAll nu ${(f.premieres / f.plancher).toFixed(2)} (cible ≤ 0,3 ; ` +
          `après une écriture ${(f.premieresApresEcriture / f.plancher).toFixed(2)} ; ` +
          `à l'image suivante ${(f.premieresImage / f.plancher).toFixed(2)}) ; ` +
          `enregistrement / réouverture ${(f.sauvegarde / f.complete).toFixed(2)} (cible ≤ 0,2)`,
      );
    }
    console.log(
      `  frappe : fenêtre / chromium ${(w.frappe / c.frappe).toFixed(2)} (cible ≤ 2) ; fenêtre ${ms(w.frappe)} ` +
        `(cible ≤ 16 ms à 10 000)`,
    );
    console.log(
      `  mémoire résidente du processus web de la fenêtre : ${w.rss.rss.toFixed(0)} Mo (pic ${w.rss.pic.toFixed(0)} Mo ; ` +
        `${w.rssRepos ? w.rssRepos.rss.toFixed(0) : "?"} Mo après ${REPOS_MS / 1000} s de repos, la liste ouverte ; cible ≤ 400 Mo à 50 000)`,
    );
  }
} finally {
  await serveur.fermer();
}

// Cold start of the desktop window: from the process start to the lock screen drawn, against a
// bare WebKitGTK window drawing a one-line page, measured in the same run. Target: ≤ 1.3×.
//
//   node bench/demarrage/mesurer.mjs          (uses build/korvel-pecule and build/korvel-fenetre-nue)
//
// Both programs are started by WebKitWebDriver; the start is the process's own start time
// (/proc), the end a performance mark the page sets once the screen has been painted. Needs
// WebKitWebDriver; starts its own Xvfb when no display is set.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as pause } from "node:timers/promises";
import { affichage, mediane, programmeConstruit } from "../commun/fenetre.mjs";
import {
  RACINE_PROJET,
  attendre,
  demarrerPilote,
  ouvrirSession,
} from "../../e2e/desktop/webdriver.mjs";

const programme = programmeConstruit();
const fenetreNue = path.join(RACINE_PROJET, "build", "korvel-fenetre-nue");
const TOURS = Number(process.env.KORVEL_TOURS ?? 7);
const MARQUE = "korvel-ecran-pret";
const TICS_PAR_SECONDE = Number(
  execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }),
);

// The process's start as a wall-clock time in ms (the kernel counts it in ticks since boot).
function debutProcessus(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const champs = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const debutTics = Number(champs[19]); // field 22 of stat
  const depuisDemarrageMachine =
    Number(fs.readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
  const demarrageMachine = Date.now() - depuisDemarrageMachine;
  return demarrageMachine + (debutTics * 1000) / TICS_PAR_SECONDE;
}

async function unDemarrage(pilote, binaire) {
  const session = await ouvrirSession(pilote, binaire);
  try {
    const [pid] = pilote.programmes(binaire);
    if (!pid) throw new Error(`no running ${binaire} under the driver`);
    const debut = debutProcessus(pid);
    await attendre(
      session,
      `performance.getEntriesByName('${MARQUE}').length > 0`,
      120000,
    );
    const { origine, marque } = await session.executer(`
      arguments[arguments.length - 1]({ origine: performance.timeOrigin,
        marque: performance.timeOrigin + performance.getEntriesByName('${MARQUE}')[0].startTime });`);
    // Where the time goes: up to the page's navigation start (process, toolkit, web processes),
    // then from there to the painted screen (page files, scripts, storage, layout).
    return {
      total: marque - debut,
      avantPage: origine - debut,
      page: marque - origine,
    };
  } finally {
    await session.fermer().catch(() => {});
    for (let i = 0; i < 100 && pilote.programmes(binaire).length > 0; i++)
      await pause(50);
  }
}

for (const b of [programme, fenetreNue]) {
  if (!fs.existsSync(b)) {
    console.error(`Programme introuvable : ${b} (cmake --build build).`);
    process.exit(1);
  }
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-bench-demarrage-"));
const ecran = await affichage();
const pilote = await demarrerPilote({
  ...process.env,
  ...ecran.env,
  HOME: temp,
  XDG_DATA_HOME: path.join(temp, "share"),
  XDG_CACHE_HOME: path.join(temp, "cache"),
  XDG_CONFIG_HOME: path.join(temp, "config"),
});
try {
  // An owner, so that every measured start opens on the lock screen.
  const session = await ouvrirSession(pilote, programme);
  try {
    await attendre(
      session,
      `document.querySelector('[data-testid="champ-identifiant"]')`,
      60000,
    );
    await session.saisir(
      await session.element('[data-testid="champ-pin"]'),
      "135790",
    );
    await session.cliquer(
      await session.element('[data-testid="bouton-creer-proprietaire"]'),
    );
    await attendre(
      session,
      `document.querySelector('[data-testid="accueil"]')`,
      120000,
    );
  } finally {
    await session.fermer();
    for (let i = 0; i < 100 && pilote.programmes(programme).length > 0; i++)
      await pause(50);
  }

  // Rounds alternate the two programs so both meet the same load; the first round only warms up.
  const fenetre = [];
  const nue = [];
  const parties = {
    fenetre: { avantPage: [], page: [] },
    nue: { avantPage: [], page: [] },
  };
  for (let i = 0; i <= TOURS; i++) {
    const f = await unDemarrage(pilote, programme);
    const n = await unDemarrage(pilote, fenetreNue);
    if (i === 0) continue;
    fenetre.push(f.total);
    nue.push(n.total);
    for (const [nom, r] of [
      ["fenetre", f],
      ["nue", n],
    ]) {
      parties[nom].avantPage.push(r.avantPage);
      parties[nom].page.push(r.page);
    }
  }
  const f = mediane(fenetre);
  const n = mediane(nue);
  const liste = (v) => v.map((x) => x.toFixed(0)).join(" ");
  console.log(
    `Démarrage à froid, ${TOURS} tours, médianes (début du processus → écran peint) :`,
  );
  console.log(
    `  fenêtre du programme, écran de verrouillage : ${f.toFixed(0)} ms   [${liste(fenetre)}]`,
  );
  console.log(
    `  fenêtre WebKitGTK nue, page d'une ligne      : ${n.toFixed(0)} ms   [${liste(nue)}]`,
  );
  for (const [nom, libelle] of [
    ["fenetre", "programme"],
    ["nue", "fenêtre nue"],
  ]) {
    console.log(
      `  ${libelle} : ${mediane(parties[nom].avantPage).toFixed(0)} ms jusqu'au début de la page, ` +
        `${mediane(parties[nom].page).toFixed(0)} ms de la page à l'écran peint`,
    );
  }
  console.log(
    `  rapport programme / fenêtre nue : ${(f / n).toFixed(2)} (objectif ≤ 1,30)`,
  );
} finally {
  await pilote.tuerProgrammes();
  pilote.arreter();
  ecran.arreter();
  fs.rmSync(temp, { recursive: true, force: true });
}

// What sharing over the Wi-Fi costs the owner's machine while nothing changes: the real desktop
// window with many records in module 1 (50 000 unless told), on its home screen, no device
// connected, for 60 s without sharing and then 60 s with the server switched on, same window, same
// run. Measured from /proc: user + system CPU time of the program and every process under it
// (WebKit's web and network processes), as a share of one core over the wall time.
//
//   node bench/reseau/partage-inactif.bench.mjs [records]      (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule DUREE_S=60 node bench/reseau/partage-inactif.bench.mjs
//
// Needs WebKitWebDriver; starts its own Xvfb when no display is set. The server's revision, asked
// before and after the shared phase, tells how many snapshots were pushed meanwhile.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import { setTimeout as pause } from "node:timers/promises";
import { affichage, programmeConstruit } from "../commun/fenetre.mjs";
import {
  attendre,
  descendants,
  ouvrirSession,
  preparerProgramme,
} from "../../e2e/desktop/webdriver.mjs";
import {
  PROPRIETAIRE,
  activerServeur,
  cliquer,
  creerProprietaire,
  ouvrirEquipe,
} from "../../e2e/desktop/wifi-outils.mjs";
import { remplirTable } from "../../e2e/navigateur/volume-module1.mjs";

const binaire = programmeConstruit();
const FICHES = Number(process.argv[2] ?? 50_000);
const DUREE_S = Number(process.env.DUREE_S ?? 60);
// Left to settle before each phase: the home counts, the first cycles after the switch.
const REPOS_S = 10;
const TOP = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

const milliers = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, " ");
const pourcent = (v) => v.toFixed(2);
const charge = () =>
  os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ");

/** Name and user + system ticks of a process, or null once it has ended. */
function temps(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const nom = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    // Fields from the 3rd on, after "pid (command) ": utime and stime are the 14th and 15th.
    const champs = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return { nom, ticks: Number(champs[11]) + Number(champs[12]) };
  } catch {
    return null;
  }
}

/** The program the driver started (the copied binary) and every process under it. */
function processusDuProgramme(copie) {
  const programme = descendants(process.pid).find((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`) === copie;
    } catch {
      return false;
    }
  });
  if (!programme) throw new Error(`programme ${copie} introuvable dans /proc`);
  return [programme, ...descendants(programme)];
}

/** CPU per process over `duree` seconds, as a share of one core (percent). */
async function mesurer(pids, duree) {
  const avant = new Map(pids.map((pid) => [pid, temps(pid)]));
  const t0 = process.hrtime.bigint();
  await pause(duree * 1000);
  const secondes = Number(process.hrtime.bigint() - t0) / 1e9;
  const parProcessus = [];
  for (const pid of pids) {
    const a = avant.get(pid);
    const b = temps(pid);
    if (!a || !b) continue;
    parProcessus.push({
      pid,
      nom: b.nom,
      part: ((b.ticks - a.ticks) / TOP / secondes) * 100,
    });
  }
  return {
    total: parProcessus.reduce((s, p) => s + p.part, 0),
    parProcessus,
  };
}

const detail = (m) =>
  m.parProcessus.map((p) => `${p.nom} ${pourcent(p.part)} %`).join(", ");

async function revision(session) {
  const etat = JSON.parse(
    await session.executer(`
      const fini = arguments[arguments.length - 1];
      window.korvelPont.postMessage(JSON.stringify({ commande: 'etat_serveur_wifi', arguments: {} })).then(fini, (e) => fini('{}'));`),
  );
  return etat.revision;
}

async function accueil(session) {
  await cliquer(session, '[data-testid="nav-accueil"]');
  await attendre(
    session,
    `document.querySelector('[data-testid="kpi-total-fiches"]')?.textContent === ${JSON.stringify(String(FICHES))}`,
    60000,
  );
}

/** The records stored straight into module 1's table from a worker, as a restore would write them. */
async function remplir(session) {
  const r = await session.executer(
    `const fini = arguments[arguments.length - 1];
     const source = 'onmessage = async (e) => { try { postMessage({ ok: await (' + (${remplirTable.toString()}) + ')(e.data) }); }' +
       ' catch (erreur) { postMessage({ erreur: String(erreur) }); } };';
     const adresse = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
     const travailleur = new Worker(adresse);
     travailleur.onmessage = (e) => { travailleur.terminate(); URL.revokeObjectURL(adresse); fini(e.data); };
     travailleur.onerror = (e) => fini({ erreur: e.message || 'remplissage impossible' });
     travailleur.postMessage(arguments[0]);`,
    [{ debut: 0, total: FICHES }],
  );
  if (!r?.ok) throw new Error(`remplissage : ${r?.erreur}`);
}

console.log(`charge de la machine (1, 5, 15 min) au départ : ${charge()}`);
const ecran = await affichage();
const programme = await preparerProgramme(
  binaire,
  "korvel-bench-partage-",
  ecran.env,
);
let session;
try {
  session = await ouvrirSession(programme.pilote, programme.binaire);
  await session.redimensionner(1280, 800);
  await creerProprietaire(session, ...PROPRIETAIRE);
  await remplir(session);
  await accueil(session);
  const pids = processusDuProgramme(programme.binaire);

  await pause(REPOS_S * 1000);
  const sans = await mesurer(pids, DUREE_S);
  console.log(
    `sans partage, ${DUREE_S} s à l'accueil : ${pourcent(sans.total)} % d'un cœur (${detail(sans)})`,
  );

  await ouvrirEquipe(session);
  await activerServeur(session);
  await accueil(session);
  await pause(REPOS_S * 1000);
  const r0 = await revision(session);
  const avec = await mesurer(pids, DUREE_S);
  const r1 = await revision(session);
  console.log(
    `partage actif, ${DUREE_S} s à l'accueil : ${pourcent(avec.total)} % d'un cœur (${detail(avec)}); ` +
      `instantanés poussés pendant la mesure : ${r1 - r0}`,
  );
  console.log(`charge de la machine (1, 5, 15 min) à la fin : ${charge()}`);
  console.log(
    `partage inactif à ${milliers(FICHES)} fiches : ${pourcent(avec.total)} % d'un cœur, ` +
      `sans partage ${pourcent(sans.total)} %, écart ${pourcent(avec.total - sans.total)} points`,
  );
} finally {
  await session?.fermer().catch(() => {});
  await programme.nettoyer();
  ecran.arreter();
}

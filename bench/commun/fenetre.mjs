// Shared by the benchmarks that drive the desktop window: the built program, a display to draw
// on, a fresh program with its owner created, scripts run in it, and the median.
import { spawn } from "node:child_process";
import fs from "node:fs";
import { setTimeout as pause } from "node:timers/promises";
import {
  BINAIRE_CONSTRUIT,
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "../../e2e/desktop/webdriver.mjs";

export const mediane = (v) =>
  [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/** The built program (`build/korvel-pecule`, or KORVEL_BINAIRE); ends the run when it is missing. */
export function programmeConstruit() {
  const binaire = BINAIRE_CONSTRUIT;
  if (!fs.existsSync(binaire)) {
    console.error(
      `Programme introuvable : ${binaire} (construisez-le ou donnez KORVEL_BINAIRE).`,
    );
    process.exit(1);
  }
  return binaire;
}

/** The current display, or a private Xvfb started for this run (stopped by `arreter`). */
export async function affichage() {
  if (process.env.DISPLAY) return { env: {}, arreter: () => {} };
  const numero = 90 + Math.floor(Math.random() * 100);
  const xvfb = spawn(
    "Xvfb",
    [`:${numero}`, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    { stdio: "ignore" },
  );
  await pause(800);
  return {
    env: { DISPLAY: `:${numero}` },
    arreter: () => xvfb.kill("SIGTERM"),
  };
}

const saisir = (testid, valeur) => `
  { const el = document.querySelector('[data-testid="${testid}"]');
    el.value = ${JSON.stringify(valeur)};
    el.dispatchEvent(new Event('input', { bubbles: true })); }`;

/**
 * The program started afresh in a scratch folder on `ecran`, driven through WebKitWebDriver, its
 * owner created (PIN, and identifier when given) and the home screen shown. `fermer` ends it and
 * removes the home.
 */
export async function fenetreNeuve(
  binaire,
  ecran,
  { prefixe, pin, identifiant, largeur, hauteur },
) {
  const programme = await preparerProgramme(binaire, prefixe, ecran.env);
  let session;
  const fermer = async () => {
    await session?.fermer().catch(() => {});
    await programme.nettoyer();
  };
  try {
    session = await ouvrirSession(programme.pilote, programme.binaire);
    if (largeur) await session.redimensionner(largeur, hauteur).catch(() => {});
    await attendre(
      session,
      `document.querySelector('[data-testid="champ-identifiant"]')`,
      30000,
    );
    await session.executer(`
      const fini = arguments[arguments.length - 1];
      ${identifiant ? saisir("champ-identifiant", identifiant) : ""}
      ${saisir("champ-pin", pin)}
      document.querySelector('[data-testid="bouton-creer-proprietaire"]').click();
      const t = setInterval(() => { if (document.querySelector('[data-testid="accueil"]')) { clearInterval(t); fini(true); } }, 50);`);
    return { session, fermer };
  } catch (e) {
    await fermer();
    throw e;
  }
}

/**
 * Runs `corps(executer)` against a fresh window at 1280×800 on a display of its own, its owner
 * created with `pin`; `executer(expression, etape)` evaluates a script expression in the page and
 * answers what it resolves to, and a rejection in the page fails the run, named by `etape`. The
 * window and the display go afterwards.
 */
export async function dansFenetreNeuve(binaire, { prefixe, pin }, corps) {
  const ecran = await affichage();
  let fenetre;
  try {
    fenetre = await fenetreNeuve(binaire, ecran, {
      prefixe,
      pin,
      largeur: 1280,
      hauteur: 800,
    });
    const { session } = fenetre;
    const executer = async (expression, etape) => {
      const r = await session.executer(`
        const fini = arguments[arguments.length - 1];
        Promise.resolve(${expression}).then(fini, (e) => fini({ erreur: String(e && e.stack || e) }));`);
      if (r && r.erreur)
        throw new Error(etape ? `${etape}: ${r.erreur}` : r.erreur);
      return r;
    };
    return await corps(executer);
  } finally {
    await fenetre?.fermer();
    ecran.arreter();
  }
}

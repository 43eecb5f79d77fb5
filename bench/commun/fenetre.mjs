// Shared by the benchmarks that drive the desktop window: the built program, a display to draw
// on, a fresh program with its owner created, and the median.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as pause } from "node:timers/promises";
import {
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "../../e2e/desktop/webdriver.mjs";

export const mediane = (v) =>
  [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const racine = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

/** The built program (`build/korvel-pecule`, or KORVEL_BINAIRE); ends the run when it is missing. */
export function programmeConstruit() {
  const binaire =
    process.env.KORVEL_BINAIRE ?? path.join(racine, "build", "korvel-pecule");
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

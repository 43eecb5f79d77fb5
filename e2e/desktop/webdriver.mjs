// A small W3C WebDriver client for WebKitWebDriver, which drives the real desktop window.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { setTimeout as pause } from "node:timers/promises";
import { fileURLToPath } from "node:url";

export const RACINE_PROJET = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
/** The program the build makes, or the one KORVEL_BINAIRE names. */
export const BINAIRE_CONSTRUIT =
  process.env.KORVEL_BINAIRE ??
  path.join(RACINE_PROJET, "build", "korvel-pecule");

export async function portLibre() {
  return new Promise((resolve, reject) => {
    const serveur = net.createServer();
    serveur.once("error", reject);
    serveur.listen(0, "127.0.0.1", () => {
      const { port } = serveur.address();
      serveur.close(() => resolve(port));
    });
  });
}

async function lancerPilote(env) {
  const port = await portLibre();
  const processus = spawn(
    "WebKitWebDriver",
    [`--port=${port}`, "--host=127.0.0.1"],
    {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  let journal = "";
  processus.stdout.on("data", (d) => (journal += d));
  processus.stderr.on("data", (d) => (journal += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return { base, processus, journal: () => journal };
    } catch {
      // not listening yet
    }
    await pause(100);
  }
  processus.kill("SIGKILL");
  throw new Error(`WebKitWebDriver did not start:\n${journal}`);
}

// Every process below `racine` (its children, theirs…), read from /proc: the program the driver
// launched and WebKit's helper processes.
export function descendants(racine) {
  const enfants = new Map();
  for (const nom of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(nom)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${nom}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // "pid (command) state ppid …": the command may hold spaces and parentheses.
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!enfants.has(parent)) enfants.set(parent, []);
    enfants.get(parent).push(Number(nom));
  }
  const trouves = [];
  const aVoir = [...(enfants.get(racine) ?? [])];
  while (aVoir.length) {
    const pid = aVoir.pop();
    trouves.push(pid);
    aVoir.push(...(enfants.get(pid) ?? []));
  }
  return trouves;
}

function enVie(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function executable(pid) {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

// Kills the given processes by id and waits until they are gone (a zombie still counts until
// its parent reaps it, so the wait is bounded).
async function tuer(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  for (let i = 0; i < 50 && pids.some(enVie); i++) await pause(100);
}

// The driver can be restarted: a browser launch that never attaches its automation session
// leaves the driver waiting for good, so the only way on is a fresh driver.
export async function demarrerPilote(env) {
  let courant = await lancerPilote(env);
  return {
    get base() {
      return courant.base;
    },
    journal: () => courant.journal(),
    arreter: () => courant.processus.kill("SIGTERM"),
    // Ids of the running copies of `binaire` this driver started: never a copy started elsewhere.
    programmes: (binaire) =>
      descendants(courant.processus.pid).filter(
        (pid) => executable(pid) === fs.realpathSync(binaire),
      ),
    // Kills what this driver started (the program and its helpers), by id, then the driver's
    // own children are gone too.
    tuerProgrammes: () => tuer(descendants(courant.processus.pid)),
    async relancer() {
      const anciens = descendants(courant.processus.pid);
      await tuer([...anciens, courant.processus.pid]);
      courant = await lancerPilote(env);
    },
  };
}

async function requete(methode, url, corps, signal) {
  const r = await fetch(url, {
    method: methode,
    headers: corps ? { "Content-Type": "application/json" } : {},
    body: corps ? JSON.stringify(corps) : undefined,
    signal,
  });
  const json = await r.json();
  if (!r.ok)
    throw new Error(`${methode} ${url}: ${JSON.stringify(json.value)}`);
  return json.value;
}

const DELAI_SESSION_MS = 60_000;
const ESSAIS_SESSION = 3;

// Starts the program through the driver. A launch whose automation session never attaches is
// killed and retried with a fresh driver; the driver's output is kept for the failure message.
export async function ouvrirSession(pilote, binaire) {
  const echecs = [];
  const raisons = [];
  for (let essai = 1; essai <= ESSAIS_SESSION; essai++) {
    try {
      const valeur = await requete(
        "POST",
        `${pilote.base}/session`,
        {
          capabilities: {
            alwaysMatch: {
              "webkitgtk:browserOptions": { binary: binaire, args: [] },
            },
          },
        },
        AbortSignal.timeout(DELAI_SESSION_MS),
      );
      if (essai > 1)
        console.log(
          `# session opened at attempt ${essai} after: ${raisons.join("; ")}`,
        );
      return sessionOuverte(pilote, valeur.sessionId, binaire);
    } catch (e) {
      raisons.push(`${e.name}: ${e.message}`);
      echecs.push(`${e.name}: ${e.message}\n${pilote.journal()}`);
      await pilote.relancer();
    }
  }
  throw new Error(
    `no WebDriver session after ${ESSAIS_SESSION} attempts:\n${echecs.join("\n---\n")}`,
  );
}

// A session the driver no longer knows. The driver deletes it when the page's web process ends
// ("page crash or hang") as well as when the program is gone; the error says which it was, and
// what the driver and the program printed.
const SESSION_PERDUE = /invalid session id|session deleted|page crash/i;

function sessionOuverte(pilote, sessionId, binaire) {
  const url = `${pilote.base}/session/${sessionId}`;
  const appel = (...a) =>
    requete(...a).catch((e) => {
      if (SESSION_PERDUE.test(e.message)) {
        let programme;
        try {
          programme =
            pilote.programmes(binaire).length > 0
              ? "the program still runs: its page's web process ended"
              : "the program is no longer running";
        } catch {
          programme = "the program's file is gone";
        }
        e.message += `\n# ${programme}; driver and program output:\n${pilote.journal().slice(-6000)}`;
      }
      throw e;
    });
  return {
    executer: (script, args = []) =>
      appel("POST", `${url}/execute/async`, { script, args }),
    adresse: () => appel("GET", `${url}/url`),
    // Resolves once the driver saw the navigation end, loaded or refused. A refused one may never
    // end for the driver: the wait is then bounded by `attenteMs`, after which it rejects.
    naviguer: async (adresse, attenteMs = 5000) => {
      await appel("POST", `${url}/timeouts`, { pageLoad: attenteMs });
      try {
        return await appel("POST", `${url}/url`, { url: adresse });
      } finally {
        await appel("POST", `${url}/timeouts`, { pageLoad: 300_000 });
      }
    },
    titre: () => appel("GET", `${url}/title`),
    rectangle: () => appel("GET", `${url}/window/rect`),
    redimensionner: (width, height) =>
      appel("POST", `${url}/window/rect`, { width, height }),
    capture: () => appel("GET", `${url}/screenshot`),
    // Elements by CSS selector; typing and clicks go through the window's real input events.
    element: async (css) =>
      Object.values(
        await appel("POST", `${url}/element`, {
          using: "css selector",
          value: css,
        }),
      )[0],
    saisir: (element, texte) =>
      appel("POST", `${url}/element/${element}/value`, { text: texte }),
    // Select all, then delete, from the keyboard: the page sees an input event as for a person.
    // The driver's own clear fires only change, so a field whose state follows input kept its
    // old value and drew it back at its next drawing.
    effacer: (element) =>
      appel("POST", `${url}/element/${element}/value`, {
        text: "\uE009a\uE009\uE003",
      }),
    cliquer: (element) => appel("POST", `${url}/element/${element}/click`, {}),
    texte: (element) => appel("GET", `${url}/element/${element}/text`),
    fermer: () => appel("DELETE", url),
  };
}

// Waits until `condition` (a script returning a boolean) holds in the page.
export async function attendre(session, condition, delaiMs = 15000) {
  const fin = Date.now() + delaiMs;
  let derniere;
  while (Date.now() < fin) {
    try {
      if (
        await session.executer(
          `const fini = arguments[arguments.length - 1]; fini(!!(${condition}));`,
        )
      )
        return;
    } catch (e) {
      // Asking again cannot bring a lost session back.
      if (SESSION_PERDUE.test(e.message)) throw e;
      derniere = e;
    }
    await pause(150);
  }
  // What the window shows then, to tell a wrong screen from a slow one.
  const ecran = await session
    .executer(
      `arguments[arguments.length - 1]((document.body?.innerText ?? '').replace(/\\s+/g, ' ').slice(0, 400))`,
    )
    .catch((e) => `(illisible : ${e.message})`);
  throw new Error(
    `condition not met: ${condition}${derniere ? ` (${derniere.message})` : ""}; the window shows: ${ecran}`,
  );
}

/**
 * The built program copied into a scratch folder far from the source tree (the interface must
 * come from inside the executable), with its own home, and a driver to start it (with `env`
 * added to its environment, a display for instance). `nettoyer` ends what is left and removes
 * the folder.
 */
export async function preparerProgramme(binaireConstruit, prefixe, env = {}) {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), prefixe));
  fs.mkdirSync(path.join(temp, "bin"));
  const binaire = path.join(temp, "bin", "korvel-pecule");
  fs.copyFileSync(binaireConstruit, binaire);
  fs.chmodSync(binaire, 0o755);
  const maison = path.join(temp, "maison");
  fs.mkdirSync(maison);
  const pilote = await demarrerPilote({
    ...process.env,
    ...env,
    HOME: maison,
    XDG_DATA_HOME: path.join(maison, ".local", "share"),
    XDG_CACHE_HOME: path.join(maison, ".cache"),
    XDG_CONFIG_HOME: path.join(maison, ".config"),
  });
  return {
    temp,
    binaire,
    pilote,
    async nettoyer() {
      // A window left behind by a failed test would keep writing its caches into the folder.
      await pilote.tuerProgrammes();
      pilote.arreter();
      // WebKit's helper processes may still be flushing caches for a moment after the window closed.
      // A folder that cannot be removed is reported, never in place of the run's own outcome.
      try {
        fs.rmSync(temp, {
          recursive: true,
          force: true,
          maxRetries: 10,
          retryDelay: 200,
        });
      } catch (e) {
        console.error(
          `# dossier temporaire laissé : ${temp} (${e.code ?? e.message})`,
        );
      }
    },
  };
}

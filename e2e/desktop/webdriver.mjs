// A small W3C WebDriver client for WebKitWebDriver, which drives the real desktop window.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { setTimeout as pause } from 'node:timers/promises';

export async function portLibre() {
  return new Promise((resolve, reject) => {
    const serveur = net.createServer();
    serveur.once('error', reject);
    serveur.listen(0, '127.0.0.1', () => {
      const { port } = serveur.address();
      serveur.close(() => resolve(port));
    });
  });
}

export async function demarrerPilote(env) {
  const port = await portLibre();
  const processus = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let journal = '';
  processus.stdout.on('data', (d) => (journal += d));
  processus.stderr.on('data', (d) => (journal += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return { base, arreter: () => processus.kill('SIGTERM'), journal: () => journal };
    } catch {
      // not listening yet
    }
    await pause(100);
  }
  processus.kill('SIGKILL');
  throw new Error(`WebKitWebDriver did not start:\n${journal}`);
}

async function requete(methode, url, corps) {
  const r = await fetch(url, {
    method: methode,
    headers: corps ? { 'Content-Type': 'application/json' } : {},
    body: corps ? JSON.stringify(corps) : undefined,
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${methode} ${url}: ${JSON.stringify(json.value)}`);
  return json.value;
}

export async function ouvrirSession(pilote, binaire) {
  const valeur = await requete('POST', `${pilote.base}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: binaire, args: [] } } },
  });
  const url = `${pilote.base}/session/${valeur.sessionId}`;
  return {
    executer: (script, args = []) => requete('POST', `${url}/execute/async`, { script, args }),
    adresse: () => requete('GET', `${url}/url`),
    titre: () => requete('GET', `${url}/title`),
    rectangle: () => requete('GET', `${url}/window/rect`),
    redimensionner: (width, height) => requete('POST', `${url}/window/rect`, { width, height }),
    capture: () => requete('GET', `${url}/screenshot`),
    // Elements by CSS selector; typing and clicks go through the window's real input events.
    element: async (css) => Object.values(await requete('POST', `${url}/element`, { using: 'css selector', value: css }))[0],
    saisir: (element, texte) => requete('POST', `${url}/element/${element}/value`, { text: texte }),
    effacer: (element) => requete('POST', `${url}/element/${element}/clear`, {}),
    cliquer: (element) => requete('POST', `${url}/element/${element}/click`, {}),
    texte: (element) => requete('GET', `${url}/element/${element}/text`),
    fermer: () => requete('DELETE', url),
  };
}

// Waits until `condition` (a script returning a boolean) holds in the page.
export async function attendre(session, condition, delaiMs = 15000) {
  const fin = Date.now() + delaiMs;
  let derniere;
  while (Date.now() < fin) {
    try {
      if (await session.executer(`const fini = arguments[arguments.length - 1]; fini(!!(${condition}));`)) return;
    } catch (e) {
      derniere = e;
    }
    await pause(150);
  }
  throw new Error(`condition not met: ${condition}${derniere ? ` (${derniere.message})` : ''}`);
}

// Shared by the local-network suites and benchmarks that drive the real desktop window: the owner's
// steps in the window, a device simulated by plain HTTP requests, and reading the owner's store.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { setTimeout as pause } from "node:timers/promises";
import { attendre } from "./webdriver.mjs";

export const TABLE_BUDGET = "budget_depenses_perso";

/** The owner (identifier, PIN) and the collaborator whose device the owner-side suites simulate. */
export const PROPRIETAIRE = ["maman", "135790"];
export const BEN = {
  nom: "Ben Diallo",
  identifiant: "ben",
  motDePasse: "secret-ben",
  pin: "246810",
};

/** PBKDF2-HMAC-SHA-256, 600 000 iterations, 32 bytes: how devices hash a PIN or a password. */
export function empreinte(secret, selHex) {
  return crypto
    .pbkdf2Sync(secret, Buffer.from(selHex, "hex"), 600000, 32, "sha256")
    .toString("hex");
}

/**
 * A device's request to the owner's server. A server that never answers fails the step within
 * 30 s, naming the route, instead of holding the test to its own deadline with nothing said.
 */
async function demander(url, options = {}) {
  try {
    return await fetch(url, {
      ...options,
      signal: AbortSignal.timeout(30_000),
    });
  } catch (e) {
    if (e?.name === "TimeoutError")
      throw new Error(
        `pas de réponse du serveur en 30 s : ${new URL(url).pathname}`,
      );
    throw e;
  }
}

async function json(r) {
  const texte = await r.text();
  try {
    return { code: r.status, corps: JSON.parse(texte) };
  } catch {
    return { code: r.status, corps: texte };
  }
}

/** A device on the Wi-Fi: logs in with its account, sends changes. */
export async function connecterAppareil(
  base,
  identifiant,
  pin,
  motDePasse,
  appareil,
) {
  const sel = await json(
    await demander(
      `${base}/api/wifi/salt?identifiant=${encodeURIComponent(identifiant)}`,
    ),
  );
  if (sel.code !== 200) throw new Error(`salt: ${JSON.stringify(sel.corps)}`);
  const pinHash = empreinte(pin, sel.corps.sel_hex);
  const mdpHash = sel.corps.a_mot_de_passe
    ? empreinte(motDePasse, sel.corps.sel_hex)
    : "";
  const corps = {
    identifiant,
    pin_hash_hex: pinHash,
    mot_de_passe_hash_hex: mdpHash,
    device_label: appareil,
    // First access: the device sets its own secrets (the same ones here, which the server allows).
    ...(sel.corps.premier_acces
      ? {
          nouveau_sel_hex: sel.corps.sel_hex,
          nouveau_pin_hash_hex: pinHash,
          nouveau_mdp_hash_hex:
            mdpHash || empreinte(motDePasse, sel.corps.sel_hex),
        }
      : {}),
  };
  const login = await json(
    await demander(`${base}/api/wifi/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(corps),
    }),
  );
  if (login.code !== 200)
    throw new Error(`login: ${JSON.stringify(login.corps)}`);
  return login.corps.token;
}

export async function envoyer(base, jeton, changement) {
  return json(
    await demander(`${base}/api/wifi/mutate`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        Authorization: `Bearer ${jeton}`,
      },
      body: JSON.stringify(changement),
    }),
  );
}

export const upsert = (op, id, libelle) => ({
  type: "upsert",
  table: TABLE_BUDGET,
  op_uuid: op,
  record: { id, libelle, montant: 2500, date: "14/12/2026" },
});

export async function cliquer(session, css) {
  await session.cliquer(await session.element(css));
}

async function saisir(session, css, texte) {
  const e = await session.element(css);
  await session.effacer(e);
  await session.saisir(e, texte);
}

/** First start: creates the owner and waits for the home screen. */
export async function creerProprietaire(session, identifiant, pin) {
  await attendre(
    session,
    `document.querySelector('[data-testid="ecran-initialisation"]')`,
    30000,
  );
  await saisir(session, '[data-testid="champ-identifiant"]', identifiant);
  await session.saisir(await session.element('[data-testid="champ-pin"]'), pin);
  await cliquer(session, '[data-testid="bouton-creer-proprietaire"]');
  await attendre(
    session,
    `document.querySelector('[data-testid="accueil"]')`,
    30000,
  );
}

/** A later start: the lock screen, then home. */
export async function deverrouiller(session, identifiant, pin) {
  await attendre(
    session,
    `document.querySelector('[data-testid="ecran-connexion"]')`,
    30000,
  );
  const estListe = await session.executer(
    `arguments[arguments.length - 1](document.querySelector('[data-testid="login-identifiant"]').tagName === 'SELECT')`,
  );
  if (estListe) {
    // Chosen as a user's choice reaches the page: the value, then a change event.
    await session.executer(
      `const l = document.querySelector('[data-testid="login-identifiant"]');
       l.value = ${JSON.stringify(identifiant)};
       l.dispatchEvent(new Event('change', { bubbles: true }));
       arguments[arguments.length - 1](true);`,
    );
  } else
    await saisir(session, '[data-testid="login-identifiant"]', identifiant);
  await attendre(
    session,
    `document.querySelector('[data-testid="login-identifiant"]').value.trim() === ${JSON.stringify(identifiant)}`,
  );
  await saisir(session, '[data-testid="login-pin"]', pin);
  await attendre(
    session,
    `document.querySelector('[data-testid="login-pin"]').value === ${JSON.stringify(pin)}`,
  );
  await cliquer(session, '[data-testid="bouton-deverrouiller"]');
  try {
    await attendre(
      session,
      `document.querySelector('[data-testid="accueil"]')`,
      60000,
    );
  } catch (e) {
    const ecran = await session.executer(
      `arguments[arguments.length - 1](document.querySelector('[data-testid="ecran-connexion"]')?.innerText ?? document.body.innerText.slice(0, 400))`,
    );
    throw new Error(`${e.message}; the window shows: ${ecran}`);
  }
}

export async function ouvrirEquipe(session) {
  await cliquer(session, '[data-testid="nav-equipe"]');
  await attendre(
    session,
    `document.querySelector('[data-testid="ecran-equipe"]')`,
  );
}

export async function creerCollaborateur(
  session,
  { nom, identifiant, motDePasse, pin },
) {
  await saisir(session, '[data-testid="collab-nom"]', nom);
  await saisir(session, '[data-testid="collab-id"]', identifiant);
  await saisir(session, '[data-testid="collab-mdp"]', motDePasse);
  await saisir(session, '[data-testid="collab-pin"]', pin);
  await cliquer(session, '[data-testid="btn-creer-collab"]');
  await attendre(
    session,
    `document.querySelector('[data-testid="compte-${identifiant}"]')`,
    60000,
  );
}

/** Switches the server on from the card; answers its base address on loopback. */
export async function activerServeur(session) {
  await cliquer(session, '[data-testid="btn-toggle-wifi"]');
  await attendre(
    session,
    `document.querySelector('[data-testid="badge-serveur-wifi"]')?.textContent.startsWith('Actif · http://')`,
  );
  const badge = await session.texte(
    await session.element('[data-testid="badge-serveur-wifi"]'),
  );
  const port = Number(/:(\d+)$/.exec(badge.trim())[1]);
  return { badge, base: `http://127.0.0.1:${port}` };
}

/**
 * The owner and `collaborateur`'s account set up from the window at 1280×800, the server switched
 * on from the card, and the collaborator's device `appareil` logged in over HTTP. Answers the
 * server's address and the device's token.
 */
export async function maitreAvecAppareil(
  session,
  { proprietaire = PROPRIETAIRE, collaborateur = BEN, appareil },
) {
  await session.redimensionner(1280, 800);
  await creerProprietaire(session, ...proprietaire);
  await ouvrirEquipe(session);
  await creerCollaborateur(session, collaborateur);
  const { base } = await activerServeur(session);
  const jeton = await connecterAppareil(
    base,
    collaborateur.identifiant,
    collaborateur.pin,
    collaborateur.motDePasse,
    appareil,
  );
  return { base, jeton };
}

/** Pull cycles the window has ended, as its Wi-Fi card counts them (the team screen is open). */
async function cyclesTermines(session) {
  return session.executer(
    `arguments[arguments.length - 1](document.querySelector('[data-tirages]')?.dataset.tirages ?? null);`,
  );
}

/**
 * Returns once a pull cycle has ended, asking every 50 ms, `essais` times at most: what follows
 * then starts right after a cycle, with the most time before the next one. The revision is no
 * sign of it: a cycle with nothing to push leaves it as it is. Needs the team screen.
 */
export async function finDeCycle(session, essais = 100) {
  const n0 = await cyclesTermines(session);
  assert.notEqual(n0, null, "the team screen's Wi-Fi card is not shown");
  for (let i = 0; i < essais && (await cyclesTermines(session)) === n0; i++)
    await pause(50);
}

/**
 * The team screen's message line once it matches `attendu` (a text or a pattern). The line changes
 * after the action's journal entry is written, which can lag behind the card's own change.
 */
export async function messageEquipe(session, attendu, delaiMs = 15000) {
  const correspond = (t) =>
    typeof attendu === "string" ? t === attendu : attendu.test(t);
  const fin = Date.now() + delaiMs;
  let texte = "";
  for (;;) {
    texte = await session.executer(
      `const fini = arguments[arguments.length - 1];
       fini(document.querySelector('[data-testid="message-equipe"] span')?.textContent ?? '');`,
    );
    if (correspond(texte) || Date.now() > fin) return texte;
    await new Promise((r) => setTimeout(r, 150));
  }
}

/**
 * Whole stores of the owner's IndexedDB, read in the window straight from the database (not
 * through the interface's own code): each of `tables` with its records, each of `cles` with its
 * keys only. Answers `{ [table]: records, cles: { [store]: keys } }`.
 */
export async function lireBase(session, { tables = [], cles = [] }) {
  const lu = await session.executer(
    `
    const [tables, cles] = arguments;
    const fini = arguments[arguments.length - 1];
    const o = indexedDB.open('korvel_com_korvel_pecule');
    o.onerror = () => fini({ erreur: String(o.error) });
    o.onsuccess = () => {
      const db = o.result;
      const tx = db.transaction([...new Set([...tables, ...cles])], 'readonly');
      const lu = { cles: {} };
      for (const t of tables) tx.objectStore(t).getAll().onsuccess = (e) => { lu[t] = e.target.result; };
      for (const t of cles) tx.objectStore(t).getAllKeys().onsuccess = (e) => { lu.cles[t] = e.target.result; };
      tx.oncomplete = () => { db.close(); fini(lu); };
      tx.onerror = () => fini({ erreur: String(tx.error) });
    };`,
    [tables, cles],
  );
  if (lu.erreur) throw new Error(`IndexedDB : ${lu.erreur}`);
  return lu;
}

/** The module table's records, the journal entries and the count of marks of applied changes. */
export async function lireMagasin(session, table) {
  const lu = await lireBase(session, {
    tables: [table, "journal"],
    cles: ["meta"],
  });
  return {
    fiches: lu[table].map((f) => ({
      id: f.id,
      libelle: f.libelle,
      op_uuid: f.op_uuid,
      version: f.version_enregistrement,
    })),
    journal: lu.journal.map((e) => ({
      action: e.action,
      cible: e.cible,
      utilisateur: e.utilisateur,
      details: e.details,
    })),
    marques: lu.cles.meta.filter((k) => String(k).startsWith("op_distante:"))
      .length,
  };
}

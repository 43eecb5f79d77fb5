// The real local-network server (the harness `korvel-serveur-wifi`) for the device suites: built
// interface files, a snapshot as the owner's interface builds it, the pulled changes read back as
// the owner would apply them, and a page where Web Crypto is reduced to what plain HTTP offers.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import net from "node:net";
import { createInterface } from "node:readline";
import { createRequire } from "node:module";
import { after, before } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  creerProprietaire,
  id,
  lancerNavigateur,
  racineUi,
  remplirTables,
} from "./outils.mjs";
import { BUREAU, attendreAccueil } from "./module-outils.mjs";

const racine = path.resolve(racineUi, "..");
// The full build (what the test command makes) holds it; a server-only build is enough too, and
// KORVEL_HARNAIS names one built elsewhere.
export const HARNAIS =
  process.env.KORVEL_HARNAIS ??
  ["build", "build-lan"]
    .map((d) => path.join(racine, d, "lan/korvel-serveur-wifi"))
    .find((f) => fs.existsSync(f)) ??
  path.join(racine, "build/lan/korvel-serveur-wifi");
const requireUi = createRequire(path.join(racineUi, "package.json"));

/** A port free at this moment, so parallel runs of other suites do not meet on one. */
function portLibre() {
  return new Promise((ok, ko) => {
    const s = net.createServer();
    s.once("error", ko);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

/** The interface built into a folder of this run (ui/dist may be emptied by another build). */
export async function construireInterface() {
  const dist = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-dist-wifi-"));
  const { build } = await import(requireUi.resolve("vite"));
  await build({
    root: racineUi,
    logLevel: "error",
    build: { outDir: dist, emptyOutDir: true },
  });
  return dist;
}

/** PBKDF2-HMAC-SHA-256, 600 000 iterations, as the interface hashes PINs and passwords. */
export function empreinte(secret, selHex) {
  return crypto
    .pbkdf2Sync(secret, Buffer.from(selHex, "hex"), 600000, 32, "sha256")
    .toString("hex");
}

export function compte({
  identifiant,
  nom_complet,
  role,
  pin,
  motDePasse,
  premier_acces = false,
  actif = true,
}) {
  const sel_hex = crypto.randomBytes(16).toString("hex");
  return {
    id: crypto.randomUUID(),
    identifiant,
    nom_affiche: nom_complet,
    nom_complet,
    role,
    sel_hex,
    pin_hash_hex: empreinte(pin, sel_hex),
    mot_de_passe_hash_hex: motDePasse ? empreinte(motDePasse, sel_hex) : "",
    actif,
    premier_acces,
    telephone_whatsapp: "",
    cree_le: new Date().toISOString(),
  };
}

/** The collaborator who changes records on the host while the device under test holds a copy. */
export const BINTA = {
  identifiant: "binta",
  nom_complet: "Binta Keita",
  role: "gestionnaire",
  pin: "246802",
  motDePasse: "binta-2026",
};

export function invitation(c, code) {
  const maintenant = Date.now();
  return {
    code,
    collaborateur_id: c.id,
    identifiant: c.identifiant,
    nom_complet: c.nom_complet,
    telephone_whatsapp: "",
    lien_local: "",
    cree_le: new Date(maintenant).toISOString(),
    expire_le: new Date(maintenant + 900000).toISOString(),
    expire_le_ms: maintenant + 900000,
    statut: "active",
  };
}

/** A record of module 1 (the budget) as the owner stores it; `autres` sets any other field. */
export function ficheBudget(idFiche, libelle, montant, version, autres = {}) {
  return {
    id: idFiche,
    numero_mvt: `CAI-${idFiche}`,
    date_operation: "02/12/2026",
    type_mouvement: "Sortie",
    categorie: "Alimentation & Marché",
    libelle_operation: libelle,
    montant_mvt: montant,
    mode_paiement: "Espèces",
    statut: "Validée",
    op_uuid: `op-${idFiche}`,
    version_enregistrement: version,
    cree_le: "2026-12-01T08:00:00.000Z",
    modifie_le: "2026-12-01T08:00:00.000Z",
    est_exemple: false,
    est_formation: false,
    ...autres,
  };
}

export const TABLES = [
  "budget_depenses_perso",
  "epargne_reserves_perso",
  "biens_objectifs_perso",
  "credits_remboursements_perso",
  "dettes_creances_perso",
];

export function instantane({ comptes, invitations = [], tables = {} }) {
  const t = {};
  for (const nom of TABLES) t[nom] = tables[nom] ?? [];
  return {
    app_nom: "KORVEL Pécule Pro",
    app_version: "1.0.1",
    identifiant_paquet: "com.korvel.pecule",
    structure: { nomOrganisme: "Famille Diallo", devise: "FCFA" },
    comptes,
    invitations,
    tables: t,
    tombstones: [],
  };
}

/**
 * One harness over a scratch data folder. `demarrer(snapshot)` starts it (on the same port after
 * the first start), `arreter()` stops it with SIGTERM (a last pull is made), `tires()` reads every
 * change the owner's side has pulled so far.
 */
export function hoteWifi(dist) {
  if (!fs.existsSync(HARNAIS))
    throw new Error(
      `Harnais introuvable : ${HARNAIS}. Construisez-le : npm --prefix ui run build && cmake -S . -B build -G Ninja && cmake --build build --target korvel-serveur-wifi`,
    );
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-hote-wifi-"));
  const tirage = path.join(dossier, "tires.jsonl");
  const etat = { processus: null, port: 0, sortie: "" };
  return {
    dossier,
    get adresse() {
      return `http://127.0.0.1:${etat.port}`;
    },
    async demarrer(snapshot) {
      const fichier = path.join(dossier, "instantane.json");
      fs.writeFileSync(fichier, JSON.stringify(snapshot));
      const p = spawn(
        HARNAIS,
        [
          "--port",
          String(etat.port || (await portLibre())),
          "--snapshot",
          fichier,
          "--dossier",
          dist,
          "--tirer-vers",
          tirage,
          "--intervalle-tirage",
          "300",
        ],
        {
          env: { ...process.env, XDG_DATA_HOME: path.join(dossier, "donnees") },
          stdio: ["ignore", "pipe", "pipe"],
        },
      );
      p.stderr.on("data", (d) => (etat.sortie += d));
      const ligne = await new Promise((ok, ko) => {
        const rl = createInterface({ input: p.stdout });
        rl.once("line", ok);
        p.once("exit", (code) =>
          ko(new Error(`harnais terminé (${code}) : ${etat.sortie}`)),
        );
      });
      etat.processus = p;
      const port = JSON.parse(ligne).port;
      // The device's page lives on the first port: a restart elsewhere would leave it out.
      if (etat.port && port !== etat.port)
        throw new Error(
          `harnais redémarré sur ${port} au lieu de ${etat.port}`,
        );
      etat.port = port;
    },
    async arreter() {
      const p = etat.processus;
      if (!p) return;
      etat.processus = null;
      const fin = new Promise((ok) => p.once("exit", ok));
      p.kill("SIGTERM");
      await fin;
    },
    tires() {
      if (!fs.existsSync(tirage)) return [];
      return fs
        .readFileSync(tirage, "utf8")
        .split("\n")
        .filter((l) => l !== "")
        .map((l) => JSON.parse(l));
    },
    /** Waits until the owner's side has pulled a change matching `critere`; answers it. */
    async attendreTirage(critere) {
      for (let i = 0; i < 100; i++) {
        const trouve = this.tires().find(critere);
        if (trouve) return trouve;
        await new Promise((ok) => setTimeout(ok, 100));
      }
      throw new Error("changement jamais tiré par l'appareil maître");
    },
    async api(chemin, { methode = "GET", jeton, corps } = {}) {
      const r = await fetch(`${this.adresse}${chemin}`, {
        method: methode,
        headers: {
          ...(corps ? { "Content-Type": "application/json" } : {}),
          ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}),
        },
        body: corps ? JSON.stringify(corps) : undefined,
      });
      return { statut: r.status, json: await r.json() };
    },
    nettoyer() {
      fs.rmSync(dossier, { recursive: true, force: true });
    },
  };
}

/**
 * Registers the file's (or the describe block's) hooks: the interface built, one harness started
 * on `depart` (a snapshot) and one Chromium. Answers the object the tests read them from
 * (`hote`, `navigateur`), to which a file may add its own state.
 */
export function preparerHote(depart) {
  const etat = { dist: null, hote: null, navigateur: null };
  before(async () => {
    etat.dist = await construireInterface();
    etat.hote = hoteWifi(etat.dist);
    await etat.hote.demarrer(depart);
    etat.navigateur = await lancerNavigateur();
  });
  after(async () => {
    await etat.navigateur?.close();
    await etat.hote?.arreter();
    etat.hote?.nettoyer();
    if (etat.dist) fs.rmSync(etat.dist, { recursive: true, force: true });
  });
  return etat;
}

/** A session on the host for `c` (an account from `compte`, with the secrets it was made with). */
export async function jetonHote(hote, c) {
  const r = await hote.api("/api/wifi/login", {
    methode: "POST",
    corps: {
      identifiant: c.identifiant,
      pin_hash_hex: c.pin_hash_hex,
      mot_de_passe_hash_hex: c.mot_de_passe_hash_hex,
    },
  });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
  return r.json.token;
}

async function lireFiche(hote, jeton, table, idFiche) {
  const snap = await hote.api("/api/wifi/snapshot", { jeton });
  return snap.json.tables[table].find((f) => f.id === idFiche);
}

/** One record of `table` as the host holds it now, read through a session of `c`. */
export async function ficheHote(hote, c, table, idFiche) {
  return lireFiche(hote, await jetonHote(hote, c), table, idFiche);
}

/** `c`, another collaborator, changes `champs` of a record on the host; answers what it stored. */
export async function modifierSurHote(hote, c, table, idFiche, champs) {
  const jeton = await jetonHote(hote, c);
  const f = await lireFiche(hote, jeton, table, idFiche);
  const r = await hote.api("/api/wifi/mutate", {
    methode: "POST",
    jeton,
    corps: {
      type: "upsert",
      table,
      op_uuid: `${c.identifiant}-${idFiche}-${Date.now()}`,
      record: { ...f, ...champs },
      base_version: f.version_enregistrement,
    },
  });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
  return r.json.record;
}

/**
 * Asks `chemin` with `jeton` until the host answers `statut`, for five seconds at most: a logout
 * or an expiry reaches the host after the page has moved on. Answers the last answer, which the
 * caller checks.
 */
export async function attendreStatut(hote, chemin, jeton, statut) {
  let r;
  for (let i = 0; i < 50; i++) {
    r = await hote.api(chemin, { jeton });
    if (r.statut === statut) break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return r;
}

/** The join screen's direct login, sent with the account's identifier and secrets; then home. */
export async function connexionDirecte(page, { identifiant, motDePasse, pin }) {
  await page.locator(id("onglet-connexion-directe")).click();
  await page.locator(id("wifi-login-identifiant")).fill(identifiant);
  await page.locator(id("wifi-login-mdp")).fill(motDePasse);
  await page.locator(id("wifi-login-pin")).fill(pin);
  await page.locator(id("btn-connexion-collaborateur-wifi")).click();
  await page.locator(id("accueil")).waitFor({ timeout: 60_000 });
}

/**
 * A page as a phone gets it over plain HTTP: no crypto.subtle, no crypto.randomUUID (a loopback
 * address would otherwise count as a secure context in Chromium).
 */
export async function contexteAppareil(navigateur, viewport) {
  const contexte = await navigateur.newContext({
    viewport,
    userAgent:
      "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36",
  });
  await contexte.addInitScript(() => {
    delete Crypto.prototype.subtle;
    delete Crypto.prototype.randomUUID;
  });
  return contexte;
}

/** A device's page (contexteAppareil) collecting its page errors, in `theme` when given; not loaded yet. */
export async function pageAppareil(navigateur, viewport, theme) {
  const contexte = await contexteAppareil(navigateur, viewport);
  if (theme)
    await contexte.addInitScript(
      (t) => localStorage.setItem("korvel-theme", t),
      theme,
    );
  const page = await contexte.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e));
  return { contexte, page, erreurs };
}

/** The host's join screen, then the direct login with `acces`; resolves on the home. */
export async function rejoindreHote(page, hote, acces) {
  await page.goto(`${hote.adresse}/`);
  await page.locator(id("ecran-rejoindre-equipe")).waitFor();
  await connexionDirecte(page, acces);
}

/**
 * The owner's window, its store holding `donnees` (tables by name, `comptes` among them), with the
 * native Wi-Fi commands answered here: the pull gives `relais.file`, a confirmation removes what
 * it names (or fails while `relais.perdre` > 0, as a window closed before it arrived), a push
 * keeps the snapshot.
 */
export async function fenetreProprietaire(navigateur, adresse, donnees) {
  const relais = { file: [], perdre: 0, confirmees: [], instantane: null };
  const contexte = await navigateur.newContext({ viewport: BUREAU });
  await contexte.exposeFunction("relaisPontEssai", (texte) => {
    const { commande, arguments: a } = JSON.parse(texte);
    switch (commande) {
      case "etat_serveur_wifi":
        return JSON.stringify({
          actif: true,
          ip: "127.0.0.1",
          port: 47820,
          url_base: "http://127.0.0.1:47820",
          sessions: [],
          revision: 1,
        });
      case "tirer_mutations_wifi":
        return JSON.stringify({
          mutations: relais.file,
          accuse: { comptes: null, invitations: null },
          comptes_maj: null,
          invitations_maj: null,
          sessions: [],
          revision: 1,
        });
      case "confirmer_mutations_wifi": {
        if (relais.perdre > 0) {
          relais.perdre--;
          throw new Error("fenêtre fermée avant la confirmation");
        }
        const { op_uuids } = JSON.parse(a.accuseJson);
        relais.confirmees.push(...op_uuids);
        relais.file = relais.file.filter((m) => !op_uuids.includes(m.op_uuid));
        return '{"ok":true}';
      }
      case "maj_snapshot_wifi":
        relais.instantane = a.snapshotJson;
        return "";
      default:
        return "";
    }
  });
  await contexte.addInitScript(() => {
    window.korvelPont = { postMessage: (m) => window.relaisPontEssai(m) };
  });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e));
  await page.goto(adresse);
  await creerProprietaire(page);
  await remplirTables(page, donnees);
  await page.reload();
  await attendreAccueil(page);
  return { contexte, page, erreurs, relais };
}

/**
 * The owner's window pulls `change` three times: applied with its confirmation lost, pulled again,
 * then once more after it was confirmed (what a window closed at the wrong moment, or a device
 * sending twice, would do). `quoi` names the change in the waits' messages.
 */
export async function tirerTroisFois(maitre, change, quoi) {
  const confirmees = () =>
    maitre.relais.confirmees.filter((op) => op === change.op_uuid).length;
  maitre.relais.perdre = 1;
  maitre.relais.file = [change];
  await attendreValeur(confirmees, 1, `${quoi} confirmé par le propriétaire`);
  maitre.relais.file = [change];
  await attendreValeur(confirmees, 2, `${quoi} reçu une troisième fois`);
}

/**
 * The harness restarted on the owner's last pushed snapshot, so the devices read what the owner
 * applied. A start puts the server's revision past any a device holds, so the devices see the
 * change at their next refresh.
 */
export async function servirPousseProprietaire(hote, relais) {
  const pousse = JSON.parse(relais.instantane);
  await hote.arreter();
  await hote.demarrer(pousse);
  return pousse;
}

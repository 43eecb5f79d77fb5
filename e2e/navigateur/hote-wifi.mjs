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
import { racineUi } from "./outils.mjs";

const racine = path.resolve(racineUi, "..");
// The full build (what the test command makes) holds it; a server-only build is enough too.
export const HARNAIS =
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

// The login hash of a phone on the Wi-Fi (plain HTTP: no crypto.subtle, so the interface falls back
// on @noble/hashes) in Chromium, printed beside OpenSSL's PBKDF2-HMAC-SHA-256 of the same 600 000
// iterations and, for reference, Web Crypto in the same browser, all measured in the same run.
// Target: fallback ≤ 4 × OpenSSL.
//
//   node bench/reseau/hachage.bench.mjs
import { spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { mediane } from "../commun/fenetre.mjs";

const racine = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
const racineUi = path.join(racine, "ui");
const requireUi = createRequire(path.join(racineUi, "package.json"));
const { chromium } = requireUi("playwright-core");
const TOURS = 7;
const PIN = "975310";
const SEL = crypto.randomBytes(16).toString("hex");

const ms = (v) => `${v.toFixed(1)} ms`;

function tempsOpenssl(args) {
  const debut = process.hrtime.bigint();
  const r = spawnSync("openssl", args, { encoding: "utf8" });
  const duree = Number(process.hrtime.bigint() - debut) / 1e6;
  if (r.status !== 0) throw new Error(`openssl ${args.join(" ")}: ${r.stderr}`);
  return { duree, sortie: r.stdout.trim().replaceAll(":", "").toLowerCase() };
}

// The interface's own hashing module, bundled alone, served on loopback.
const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-bench-hachage-"));
const { build } = await import(requireUi.resolve("vite"));
await build({
  root: racineUi,
  configFile: false,
  logLevel: "error",
  build: {
    outDir: dossier,
    emptyOutDir: true,
    lib: {
      entry: path.join(racineUi, "src/core/crypto.ts"),
      formats: ["es"],
      fileName: () => "crypto.js",
    },
  },
});
const serveur = http.createServer((req, res) => {
  if (req.url === "/crypto.js") {
    res.writeHead(200, { "Content-Type": "text/javascript" });
    res.end(fs.readFileSync(path.join(dossier, "crypto.js")));
  } else {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end("<!doctype html><title>hachage</title>");
  }
});
await new Promise((ok) => serveur.listen(0, "127.0.0.1", ok));
const adresse = `http://127.0.0.1:${serveur.address().port}/`;

const navigateur = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
try {
  const secours = await navigateur.newPage();
  await secours.addInitScript(() => {
    delete Crypto.prototype.subtle;
    delete Crypto.prototype.randomUUID;
  });
  await secours.goto(adresse);
  const natif = await navigateur.newPage();
  await natif.goto(adresse);
  const mesurer = (page) =>
    page.evaluate(
      async ([pin, sel]) => {
        const { empreinteSecret } = await import("/crypto.js");
        const debut = performance.now();
        const h = await empreinteSecret(pin, sel);
        return {
          duree: performance.now() - debut,
          h,
          subtle: typeof crypto.subtle,
        };
      },
      [PIN, SEL],
    );

  const argsKdf = [
    "kdf",
    "-keylen",
    "32",
    "-kdfopt",
    "digest:SHA256",
    "-kdfopt",
    `pass:${PIN}`,
    "-kdfopt",
    `hexsalt:${SEL}`,
    "-kdfopt",
    "iter:600000",
    "PBKDF2",
  ];
  const fallback = [];
  const webcrypto = [];
  const kdf = [];
  const lancement = [];
  // Rounds alternate the three so each meets the same load; the first only warms up.
  for (let i = 0; i <= TOURS; i++) {
    const a = await mesurer(secours);
    const b = await mesurer(natif);
    const o = tempsOpenssl(argsKdf);
    const l = tempsOpenssl(["version"]).duree;
    if (a.subtle !== "undefined" || b.subtle !== "object")
      throw new Error("pages mal préparées");
    if (a.h !== o.sortie || b.h !== o.sortie)
      throw new Error(`empreintes différentes : ${a.h} / ${b.h} / ${o.sortie}`);
    if (i === 0) continue;
    fallback.push(a.duree);
    webcrypto.push(b.duree);
    kdf.push(o.duree);
    lancement.push(l);
  }
  const f = mediane(fallback);
  const w = mediane(webcrypto);
  const o = mediane(kdf) - mediane(lancement);
  console.log(
    `PBKDF2-HMAC-SHA-256, 600 000 itérations, 32 octets, ${TOURS} tours, médianes (même empreinte partout) :`,
  );
  console.log(
    `  Chromium sans crypto.subtle (@noble/hashes) : ${ms(f)}   [${fallback.map((v) => v.toFixed(0)).join(" ")}]`,
  );
  console.log(
    `  Chromium avec Web Crypto                   : ${ms(w)}   [${webcrypto.map((v) => v.toFixed(0)).join(" ")}]`,
  );
  console.log(
    `  openssl kdf sans le lancement du processus : ${ms(o)}   [${kdf.map((v) => v.toFixed(0)).join(" ")}]`,
  );
  console.log(
    `  rapport repli / openssl : ${(f / o).toFixed(2)} (objectif ≤ 4)`,
  );
  console.log(`  rapport Web Crypto / openssl : ${(w / o).toFixed(2)}`);
  // A login on a first access hashes four times (PIN, password, new PIN, new password).
  console.log(
    `  connexion de premier accès (4 empreintes, repli) ≈ ${ms(4 * f)}`,
  );
} finally {
  await navigateur.close();
  serveur.close();
  fs.rmSync(dossier, { recursive: true, force: true });
}

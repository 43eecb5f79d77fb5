// Unlock time in the real desktop window, printed beside OpenSSL's PBKDF2-HMAC-SHA-256 of the
// same 600 000 iterations measured in the same run. Target: unlock ≤ 1.2 × OpenSSL.
//
//   node bench/deverrouillage/mesurer.mjs            (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule node bench/deverrouillage/mesurer.mjs
//
// Needs WebKitWebDriver and openssl; starts its own Xvfb when no display is set.
import { spawnSync } from "node:child_process";
import {
  affichage,
  fenetreNeuve,
  mediane,
  programmeConstruit,
} from "../commun/fenetre.mjs";

const binaire = programmeConstruit();
const TOURS = 11;
const PIN = "135790";

const ms = (v) => `${v.toFixed(1)} ms`;

// Types into a field the way the page sees typing (an input event after the value changes).
const saisir = (testid, valeur) => `
  { const el = document.querySelector('[data-testid="${testid}"]');
    el.value = ${JSON.stringify(valeur)};
    el.dispatchEvent(new Event('input', { bubbles: true })); }`;

const attendreElement = (testid) => `
  new Promise((ok) => {
    const trouve = () => document.querySelector('[data-testid="${testid}"]');
    if (trouve()) return ok();
    const o = new MutationObserver(() => { if (trouve()) { o.disconnect(); ok(); } });
    o.observe(document.body, { childList: true, subtree: true });
  })`;

function tempsOpenssl(args) {
  const debut = process.hrtime.bigint();
  const r = spawnSync("openssl", args, { encoding: "utf8" });
  const duree = Number(process.hrtime.bigint() - debut) / 1e6;
  if (r.status !== 0) throw new Error(`openssl ${args.join(" ")}: ${r.stderr}`);
  return { duree, sortie: r.stdout.trim() };
}

const ecran = await affichage();
let fenetre;
try {
  fenetre = await fenetreNeuve(binaire, ecran, {
    prefixe: "korvel-bench-deverrouillage-",
    pin: PIN,
  });
  const { session } = fenetre;

  // The stored salt and hash, to give OpenSSL the very same work and check its answer.
  const compte = await session.executer(`
    const fini = arguments[arguments.length - 1];
    const r = indexedDB.open('korvel_com_korvel_pecule');
    r.onsuccess = () => { const q = r.result.transaction('comptes').objectStore('comptes').getAll();
      q.onsuccess = () => { r.result.close(); fini(q.result[0]); }; };`);

  const argsKdf = [
    "kdf",
    "-keylen",
    "32",
    "-kdfopt",
    "digest:SHA256",
    "-kdfopt",
    `pass:${PIN}`,
    "-kdfopt",
    `hexsalt:${compte.sel_hex}`,
    "-kdfopt",
    "iter:600000",
    "PBKDF2",
  ];
  // Rounds alternate the window and OpenSSL so both meet the same load on the machine; the
  // first round only warms up.
  const deverrouillages = [];
  const kdf = [];
  const lancement = [];
  for (let i = 0; i <= TOURS; i++) {
    const duree = await session.executer(`
      const fini = arguments[arguments.length - 1];
      document.querySelector('[data-testid="bouton-verrouiller"]').click();
      ${attendreElement("bouton-deverrouiller")}.then(async () => {
        ${saisir("login-pin", PIN)}
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        const debut = performance.now();
        document.querySelector('[data-testid="bouton-deverrouiller"]').click();
        await ${attendreElement("accueil")};
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        fini(performance.now() - debut);
      });`);
    const r = tempsOpenssl(argsKdf);
    if (r.sortie.replaceAll(":", "").toLowerCase() !== compte.pin_hash_hex) {
      throw new Error(
        `OpenSSL et l'application ne donnent pas la même empreinte : ${r.sortie}`,
      );
    }
    const l = tempsOpenssl(["version"]).duree;
    if (i === 0) continue;
    deverrouillages.push(duree);
    kdf.push(r.duree);
    lancement.push(l);
  }

  const d = mediane(deverrouillages);
  const o = mediane(kdf);
  const l = mediane(lancement);
  console.log(
    `PBKDF2-HMAC-SHA-256, 600 000 itérations, ${TOURS} tours, médianes :`,
  );
  console.log(
    `  déverrouillage dans la fenêtre (clic → tableau de bord affiché) : ${ms(d)}   [${deverrouillages.map((v) => v.toFixed(0)).join(" ")}]`,
  );
  console.log(
    `  openssl kdf (processus compris)                                : ${ms(o)}   [${kdf.map((v) => v.toFixed(0)).join(" ")}]`,
  );
  console.log(
    `  openssl kdf sans le lancement du processus (${ms(l)})          : ${ms(o - l)}`,
  );
  console.log(
    `  rapport déverrouillage / openssl sans lancement : ${(d / (o - l)).toFixed(2)} (objectif ≤ 1,20)`,
  );
} finally {
  await fenetre?.fermer();
  ecran.arreter();
}

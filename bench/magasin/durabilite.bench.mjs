// What a strict commit costs a record save, in both engines of the same run: the desktop window
// (WebKitGTK, driven through WebKitWebDriver, under its own Xvfb when no display is set) and
// headless Chromium (the phones' engine), same built interface, profiles on disk.
//
//   node bench/magasin/durabilite.bench.mjs [saves]      (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule node bench/magasin/durabilite.bench.mjs
//
// Each engine saves the same new record of module 2 from its form [saves] times (30 by default,
// after 3 not counted) with its writes relaxed (what both engines did with no option: Chromium's
// default since version 121, and WebKit's default, which it handles as relaxed) and then strict
// (what the store asks now): a script run in the page makes every write ask for the durability
// of the round. Timed inside the page (medians): the press on "Enregistrer" to the list shown
// again, and the save's write transactions, from their opening to their "complete" event
// (medians and means).
import os from "node:os";
import { dansChromiumNeuf } from "../commun/chromium.mjs";
import {
  dansFenetreNeuve,
  mediane,
  programmeConstruit,
} from "../commun/fenetre.mjs";
import { demarrerServeur } from "../../e2e/navigateur/outils.mjs";

const binaire = programmeConstruit();
const SAUVEGARDES = Number(process.argv[2] ?? 30);
const ECHAUFFEMENT = 3;
const PIN = "246810";
const MODES = ["relaxed", "strict"];

// Every write asks for `durabilite` whatever the store asked; each one's time to "complete" is noted.
const forcer = (durabilite) => `(() => {
  const ouvrir = IDBDatabase.prototype.__ouvrirTransaction ?? IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.__ouvrirTransaction = ouvrir;
  window.__ecritures = [];
  IDBDatabase.prototype.transaction = function (tables, mode, options) {
    if (mode !== 'readwrite') return ouvrir.apply(this, arguments);
    const tx = ouvrir.call(this, tables, mode, { ...options, durability: ${JSON.stringify(durabilite)} });
    const t0 = performance.now();
    tx.addEventListener('complete', () => window.__ecritures.push({ duree: performance.now() - t0, durabilite: tx.durability }));
    return tx;
  };
})()`;

// One save from the form, run inside the page: the window and Chromium get the very same text.
const SAUVER = `async (i) => {
  const sel = (t) => document.querySelector('[data-testid="' + t + '"]');
  const attendre = (condition) => new Promise((ok, ko) => {
    if (condition()) return ok();
    const limite = setTimeout(() => { obs.disconnect(); ko(new Error('condition not met after 30 s: ' + condition + ' — ' + document.body.innerText.slice(0, 300))); }, 30000);
    const obs = new MutationObserver(() => { if (condition()) { obs.disconnect(); clearTimeout(limite); ok(); } });
    obs.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  });
  const saisir = (t, v) => { const el = sel(t); el.value = v; el.dispatchEvent(new Event('input', { bubbles: true })); };
  sel('ajouter-module2').click();
  await attendre(() => sel('champ-intitule_reserve') !== null);
  saisir('champ-intitule_reserve', 'Réserve ' + i);
  saisir('champ-quantite', '2');
  saisir('champ-prix_unitaire', '5000');
  saisir('champ-montant_verse', '10000');
  await new Promise((ok) => requestAnimationFrame(() => ok()));
  const avant = window.__ecritures.length;
  const t0 = performance.now();
  sel('bouton-enregistrer').click();
  await attendre(() => sel('formulaire-module2') === null && sel('liste-module2') !== null &&
    (sel('message-info-module')?.textContent ?? '').includes('Enregistrement créé avec succès.'));
  const sauvegarde = performance.now() - t0;
  // The save's writes have all completed by then: the list shows what they committed.
  const ecritures = window.__ecritures.slice(avant);
  sel('message-info-module').querySelector('button')?.click();
  return { sauvegarde, ecritures: ecritures.reduce((s, e) => s + e.duree, 0), nombre: ecritures.length,
           durabilites: [...new Set(ecritures.map((e) => e.durabilite))] };
}`;

const OUVRIR_MODULE2 = `async () => {
  document.querySelector('[data-testid="nav-module2"]').click();
  await new Promise((ok) => {
    const pret = () => document.querySelector('[data-testid="module-module2"][aria-busy="false"]');
    if (pret()) return ok();
    const obs = new MutationObserver(() => { if (pret()) { obs.disconnect(); ok(); } });
    obs.observe(document.body, { childList: true, subtree: true, attributes: true });
  });
  return true;
}`;

/** The same rounds whatever drives the page: `executer(texte)` runs an expression inside it. */
async function tours(executer, mode) {
  await executer(`(${OUVRIR_MODULE2})()`);
  await executer(`(${forcer(mode)}, true)`);
  const mesures = [];
  for (let i = 0; i < ECHAUFFEMENT + SAUVEGARDES; i++) {
    const m = await executer(`(${SAUVER})(${i})`);
    if (m.durabilites.some((d) => d !== mode))
      throw new Error(`writes reported ${m.durabilites} in the ${mode} round`);
    if (i >= ECHAUFFEMENT) mesures.push(m);
  }
  // The window's clock counts whole milliseconds: its median moves by whole steps, the mean not.
  const moyenne = (v) => v.reduce((a, b) => a + b, 0) / v.length;
  return {
    sauvegarde: mediane(mesures.map((m) => m.sauvegarde)),
    sauvegardeMoyenne: moyenne(mesures.map((m) => m.sauvegarde)),
    ecritures: mediane(mesures.map((m) => m.ecritures)),
    ecrituresMoyenne: moyenne(mesures.map((m) => m.ecritures)),
    nombre: mediane(mesures.map((m) => m.nombre)),
  };
}

const dansFenetre = (mode) =>
  dansFenetreNeuve(
    binaire,
    { prefixe: "korvel-bench-durabilite-", pin: PIN },
    (executer) => tours(executer, mode),
  );

const dansChromium = (serveur, mode) =>
  dansChromiumNeuf(serveur, PIN, (page) =>
    tours((texte) => page.evaluate(texte), mode),
  );

const ms = (v) => `${v.toFixed(1)} ms`.padStart(9);
const charge = () =>
  os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ");

console.log(`${SAUVEGARDES} enregistrements par tour (charge ${charge()})`);
const serveur = await demarrerServeur();
try {
  const figures = { chromium: {}, fenetre: {} };
  for (const mode of MODES) {
    figures.chromium[mode] = await dansChromium(serveur, mode);
    figures.fenetre[mode] = await dansFenetre(mode);
  }
  for (const [cle, libelle] of [
    ["sauvegarde", "enregistrement → liste affichée, médiane"],
    ["sauvegardeMoyenne", "enregistrement → liste affichée, moyenne"],
    ["ecritures", "ses écritures, ouverture → complete, médiane"],
    ["ecrituresMoyenne", "ses écritures, ouverture → complete, moyenne"],
  ]) {
    console.log(`\n${libelle}`);
    for (const [moteur, nom] of [
      ["fenetre", "fenêtre (WebKitGTK)"],
      ["chromium", "chromium"],
    ]) {
      const r = figures[moteur].relaxed[cle];
      const s = figures[moteur].strict[cle];
      console.log(
        `  ${nom.padEnd(20)} relaxed ${ms(r)}   strict ${ms(s)}   strict/relaxed ${(s / r).toFixed(2)}×   (+${(s - r).toFixed(1)} ms)`,
      );
    }
  }
  console.log(
    `\nécritures par enregistrement : fenêtre ${figures.fenetre.strict.nombre}, chromium ${figures.chromium.strict.nombre} (charge ${charge()})`,
  );
} finally {
  await serveur.fermer();
}

// Home panels in the real desktop window (WebKitGTK): arriving on the home screen (counts and
// panels) against opening the budget list (its indicators), with the same records, timed inside
// the page and alternated. WebKit has no long-task report: a 10 ms timer runs meanwhile and its
// longest late tick says how long a keystroke would have waited. The panels also say whether
// their figures came from the worker or from the window (data-calcul).
//
//   node bench/accueil/fenetre.bench.mjs [records]      (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule node bench/accueil/fenetre.bench.mjs
import {
  affichage,
  fenetreNeuve,
  mediane,
  programmeConstruit,
} from "../commun/fenetre.mjs";

const binaire = programmeConstruit();
const TAILLES = process.argv[2] ? [Number(process.argv[2])] : [10_000, 50_000];
const TOURS = 5;
const ms = (v) => `${v.toFixed(1)} ms`;

// Clicks `depart` and resolves when `fin` is in the page: duration and the timer's longest delay.
const chronometrer = (depart, fin) => `
  const fini = arguments[arguments.length - 1];
  let dernier = performance.now(), retard = 0;
  const minuterie = setInterval(() => {
    const t = performance.now(); retard = Math.max(retard, t - dernier - 10); dernier = t;
  }, 10);
  const t0 = performance.now();
  const pret = () => document.querySelector(${JSON.stringify(fin)});
  const finir = () => { clearInterval(minuterie);
    const calcul = document.querySelector('[data-testid="apercu-accueil"]')?.dataset.calcul ?? '';
    fini({ duree: performance.now() - t0, retard, calcul }); };
  document.querySelector(${JSON.stringify(depart)}).click();
  if (pret()) finir();
  else { const o = new MutationObserver(() => { if (pret()) { o.disconnect(); finir(); } });
    o.observe(document.body, { childList: true, subtree: true, attributes: true }); }`;

const remplir = (n) => `
  const fini = arguments[arguments.length - 1];
  const r = indexedDB.open('korvel_com_korvel_pecule');
  r.onsuccess = () => {
    const tx = r.result.transaction('budget_depenses_perso', 'readwrite');
    const table = tx.objectStore('budget_depenses_perso');
    const auj = new Date();
    for (let i = 0; i < ${n}; i++) {
      const d = new Date(auj.getFullYear(), auj.getMonth(), auj.getDate() - (i % 730));
      const instant = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
      table.put({ id: crypto.randomUUID(), op_uuid: crypto.randomUUID(), version_enregistrement: 1,
        cree_le: instant, modifie_le: instant, est_exemple: false, est_formation: false,
        numero_mvt: 'CAI-' + i,
        date_operation: String(d.getDate()).padStart(2, '0') + '/' + String(d.getMonth() + 1).padStart(2, '0') + '/' + d.getFullYear(),
        type_mouvement: i % 3 === 0 ? 'Entrée' : 'Sortie', categorie: 'Alimentation & Marché',
        libelle_operation: 'Opération ' + i, montant_mvt: 500 + ((i * 7919) % 200000),
        mode_paiement: 'Espèces', statut: 'Validée', observations: 'Note ' + i });
    }
    tx.oncomplete = () => { r.result.close(); fini(true); };
    tx.onerror = () => fini(String(tx.error));
  };
  r.onerror = () => fini(String(r.error));`;

const ecran = await affichage();
for (const n of TAILLES) {
  const { session, fermer } = await fenetreNeuve(binaire, ecran, {
    prefixe: "korvel-bench-accueil-",
    identifiant: "proprietaire",
    pin: "135790",
  });
  try {
    const rempli = await session.executer(remplir(n));
    if (rempli !== true) throw new Error(`remplissage : ${rempli}`);

    const accueil = [];
    const liste = [];
    for (let i = 0; i <= TOURS; i++) {
      const l = await session.executer(
        chronometrer(
          '[data-testid="nav-module1"]',
          '[data-testid="module-module1"][aria-busy="false"] [data-testid="indicateur-module"]',
        ),
      );
      const a = await session.executer(
        chronometrer(
          '[data-testid="nav-accueil"]',
          '[data-testid="apercu-accueil"][aria-busy="false"] [data-testid="mois-entrees"]',
        ),
      );
      if (i === 0) continue; // warm-up
      liste.push(l);
      accueil.push(a);
    }
    const ma = mediane(accueil.map((m) => m.duree));
    const ml = mediane(liste.map((m) => m.duree));
    console.log(
      `\n${n} fiches, fenêtre WebKitGTK (${TOURS} tours, médianes) :`,
    );
    console.log(
      `  arrivée à l'accueil (comptes + panneaux) : ${ms(ma)} [${accueil.map((m) => m.duree.toFixed(0)).join(" ")}] ; ` +
        `retard max de la minuterie ${ms(Math.max(...accueil.map((m) => m.retard)))} ; calcul : ${[...new Set(accueil.map((m) => m.calcul))].join(", ")}`,
    );
    console.log(
      `  ouverture de la liste (indicateurs) : ${ms(ml)} [${liste.map((m) => m.duree.toFixed(0)).join(" ")}] ; ` +
        `retard max de la minuterie ${ms(Math.max(...liste.map((m) => m.retard)))}`,
    );
    console.log(`  rapport accueil / liste = ${(ma / ml).toFixed(2)}×`);
  } finally {
    await fermer();
  }
}
ecran.arreter();

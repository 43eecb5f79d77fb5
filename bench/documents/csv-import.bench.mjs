// CSV import of 10 000 lines in a real browser (Chromium), through the module screen's
// "Importer CSV" with its progress line, against the floor of the same work: bare IndexedDB puts
// of the same records, one transaction per record, in the same browser and the same run.
// The import writes a hash-chained journal entry per record on top; the target is ≤ 2×.
// Run from the repository root:  node bench/documents/csv-import.bench.mjs [lines]
import {
  demarrerServeur,
  id,
  lancerNavigateur,
} from "../../e2e/navigateur/outils.mjs";
import {
  nouvelleSession,
  ouvrirModule,
} from "../../e2e/navigateur/module-outils.mjs";

const LIGNES = Number(process.argv[2] ?? 10_000);
const TABLE = "budget_depenses_perso";

function fichierCsv(n) {
  const lignes = [
    "N° opération;Date;Sens;Catégorie;Motif / Description;Montant;Canal;Statut;observations",
  ];
  for (let i = 0; i < n; i++) {
    const jour = String((i % 28) + 1).padStart(2, "0");
    lignes.push(
      `CAI-2026-${String(i).padStart(5, "0")};${jour}/11/2026;Sortie;Alimentation & Marché;` +
        `"Marché; semaine ${i}";${500 + ((i * 7919) % 200_000)};Espèces;Validée;"Note ${i}\r\nsuite"`,
    );
  }
  return "\uFEFF" + lignes.join("\r\n");
}

const serveur = await demarrerServeur();
const navigateur = await lancerNavigateur();
try {
  const { contexte, page } = await nouvelleSession(navigateur, serveur.adresse);
  await ouvrirModule(page, "module1");

  // Every value the progress bar takes is recorded in the page, as the user would see it, with
  // the instant the file was chosen, the instant its checked preview showed, the press on its
  // confirmation (the user's pause in between is not counted) and the instant the last batch was
  // saved.
  await page.evaluate(() => {
    window.__progressions = [];
    document.addEventListener(
      "change",
      () => (window.__choix = performance.now()),
      true,
    );
    document.addEventListener(
      "click",
      (e) => {
        if (e.target.closest?.('[data-testid="confirmer-import-csv"]'))
          window.__debut = performance.now();
      },
      true,
    );
    new MutationObserver(() => {
      if (document.querySelector('[data-testid="apercu-import-csv-module1"]'))
        window.__apercu ??= performance.now();
      const barre = document.querySelector(
        '[data-testid="progression-import-module1"] progress',
      );
      if (!barre) return;
      window.__progressions.push(Number(barre.value));
      if (barre.max > 1 && Number(barre.value) === Number(barre.max))
        window.__finSauvegarde ??= performance.now();
    }).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
    });
  });

  await page.locator(id("fichier-csv-module1")).setInputFiles({
    name: "bench.csv",
    mimeType: "text/csv",
    buffer: Buffer.from(fichierCsv(LIGNES), "utf8"),
  });
  await page.locator(id("confirmer-import-csv")).click();
  await page.waitForFunction(
    (attendu) => {
      const texte = document.querySelector(
        '[data-testid="message-info-module"] span',
      )?.textContent;
      if (texte === attendu) window.__message ??= performance.now();
      return texte === attendu;
    },
    `${LIGNES} ligne(s) importée(s) depuis le fichier CSV.`,
    { timeout: 0, polling: "raf" },
  );
  const { dureeApercu, dureeSauvegarde, dureeImport, progressions } =
    await page.evaluate(() => ({
      dureeApercu: window.__apercu - window.__choix,
      dureeSauvegarde: window.__finSauvegarde - window.__debut,
      dureeImport: window.__message - window.__debut,
      progressions: new Set(window.__progressions).size,
    }));

  // The floor: the records as stored, put again one per transaction into a scratch database.
  const dureePuts = await page.evaluate(async (table) => {
    const ouvrir = (nom, version, creer) =>
      new Promise((ok, ko) => {
        const r =
          version === undefined
            ? indexedDB.open(nom)
            : indexedDB.open(nom, version);
        r.onupgradeneeded = () => creer?.(r.result);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
    // At whatever version the application left it in.
    const base = await ouvrir("korvel_com_korvel_pecule");
    const fiches = await new Promise((ok, ko) => {
      const q = base.transaction(table).objectStore(table).getAll();
      q.onsuccess = () => ok(q.result);
      q.onerror = () => ko(q.error);
    });
    base.close();
    const nue = await ouvrir("bench_puts_nus", 1, (db) =>
      db.createObjectStore("fiches", { keyPath: "id" }),
    );
    const t0 = performance.now();
    for (const fiche of fiches) {
      await new Promise((ok, ko) => {
        const tx = nue.transaction("fiches", "readwrite");
        tx.objectStore("fiches").put({ ...fiche, id: crypto.randomUUID() });
        tx.oncomplete = ok;
        tx.onerror = () => ko(tx.error);
      });
    }
    const duree = performance.now() - t0;
    nue.close();
    return duree;
  }, TABLE);

  const parLigne = (ms) => `${((ms * 1000) / LIGNES).toFixed(0)} µs/ligne`;
  const lignesSortie = [
    `Import CSV de ${LIGNES} lignes, ${progressions} valeurs de progression affichées`,
    `  lecture et contrôle jusqu'à l'aperçu : ${dureeApercu.toFixed(0)} ms (${parLigne(dureeApercu)})`,
    `  enregistrement après confirmation (journal compris) : ${dureeSauvegarde.toFixed(0)} ms (${parLigne(dureeSauvegarde)})`,
    `  jusqu'au message, liste et compteurs rechargés : ${dureeImport.toFixed(0)} ms (${parLigne(dureeImport)})`,
    `put IndexedDB nus, une transaction par fiche : ${dureePuts.toFixed(0)} ms (${parLigne(dureePuts)})`,
    `rapport enregistrement / puts nus : ${(dureeSauvegarde / dureePuts).toFixed(2)} (cible ≤ 2)`,
    `rapport jusqu'au message / puts nus : ${(dureeImport / dureePuts).toFixed(2)}`,
  ];
  console.log(lignesSortie.join("\n"));
  await contexte.close();
} finally {
  await navigateur.close();
  await serveur.fermer();
}

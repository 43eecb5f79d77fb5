// Synchronisation packages between two browser profiles (two separate IndexedDB stores), through
// the team screen's package buttons and the conflict dialog over the shell. The Vite development
// server serves the interface's own modules, so a test can also call the records core directly.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  finAnimations,
  capture,
  chromium,
  creerProprietaire,
  id,
  lireTable,
  racineUi,
} from "./outils.mjs";
import { createRequire } from "node:module";

const requireUi = createRequire(path.join(racineUi, "package.json"));
const { createServer } = await import(requireUi.resolve("vite"));
const TABLES = [
  "budget_depenses_perso",
  "epargne_reserves_perso",
  "biens_objectifs_perso",
  "credits_remboursements_perso",
  "dettes_creances_perso",
];
const B = TABLES[0];

let serveur, navigateur, adresse;

before(async () => {
  serveur = await createServer({
    root: racineUi,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0 },
  });
  await serveur.listen();
  adresse = `http://127.0.0.1:${serveur.httpServer.address().port}/`;
  navigateur = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
});

after(async () => {
  await navigateur?.close();
  await serveur?.close();
});

/** One installation: its own profile and owner, on the team screen. */
async function installation(identifiant) {
  const contexte = await navigateur.newContext({
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
  });
  const page = await contexte.newPage();
  await page.goto(adresse);
  await creerProprietaire(page, { identifiant, pin: "135790" });
  await page.locator(id("nav-equipe")).click();
  await page.locator(id("ecran-equipe")).waitFor();
  await page.locator(id("bloc-paquet-sync")).waitFor();
  return { contexte, page };
}

function ecrire(page, table, fiches) {
  return page.evaluate(
    ([t, liste]) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onsuccess = () => {
          const tx = r.result.transaction(t, "readwrite");
          for (const f of liste) tx.objectStore(t).put(f);
          tx.oncomplete = () => ok(r.result.close());
          tx.onerror = () => ko(tx.error);
        };
      }),
    [table, fiches],
  );
}

const fiche = (id, version, extra = {}) => ({
  id,
  op_uuid: `op-${id}-${version}`,
  version_enregistrement: version,
  cree_le: "2026-11-28T09:14:05.123Z",
  modifie_le: "2026-11-28T09:14:05.123Z",
  est_exemple: false,
  numero_mvt: `CAI-${id}`,
  libelle_operation: `Opération ${id}`,
  montant_mvt: 1000,
  ...extra,
});

const message = (page) =>
  page.locator(`${id("message-equipe")} span`).textContent();

/** Exports a package on `de` and imports the downloaded file on `vers`. */
async function transmettre(de, vers) {
  const [telechargement] = await Promise.all([
    de.waitForEvent("download"),
    de.locator(id("btn-exporter-paquet-sync")).click(),
  ]);
  assert.match(telechargement.suggestedFilename(), /^sync-pcl-\d{13}\.json$/);
  await de.getByText(/^Paquet de synchronisation exporté \(incluant/).waitFor();
  const chemin = await telechargement.path();
  await vers.locator(id("input-importer-paquet-sync")).setInputFiles(chemin);
  await vers.getByText(/^Synchronisation : /).waitFor();
  return { texte: await message(vers), chemin };
}

async function tables(page) {
  const tout = {};
  for (const t of TABLES)
    tout[t] = (await lireTable(page, t)).sort((a, b) => (a.id < b.id ? -1 : 1));
  return tout;
}

async function verifierAxe(page, selecteur) {
  await page.addScriptTag({
    path: path.join(racineUi, "node_modules/axe-core/axe.min.js"),
  });
  await finAnimations(page);
  const r = await page.evaluate(
    (s) => window.axe.run(document.querySelector(s)),
    selecteur,
  );
  assert.deepEqual(
    r.violations
      .filter((v) => ["serious", "critical"].includes(v.impact))
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`),
    [],
  );
}

describe("packages between two installations", () => {
  test("exchanged both ways, the two stores end with the same records; deletions travel", async () => {
    const a = await installation("ana");
    const b = await installation("bruno");
    await ecrire(a.page, B, [fiche("a1", 1), fiche("commune", 1)]);
    await ecrire(a.page, TABLES[4], [fiche("f1", 1, { est_formation: true })]);
    await ecrire(b.page, TABLES[1], [fiche("b1", 3), fiche("b2", 1)]);

    const aller = await transmettre(a.page, b.page);
    assert.equal(
      aller.texte,
      "Synchronisation : 2 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.",
    );
    const paquet = JSON.parse(fs.readFileSync(aller.chemin, "utf8"));
    assert.deepEqual(paquet.tables[TABLES[4]], [], "training records stay");

    // B changes the shared record and deletes one it received before answering.
    await ecrire(b.page, B, [fiche("commune", 2, { montant_mvt: 2500 })]);
    await b.page.evaluate(async () => {
      const { supprimerFiches } = await import("/src/core/fiches.ts");
      const { magasinApplication } =
        await import("/src/core/magasin/magasinIdb.ts");
      await supprimerFiches(
        await magasinApplication(),
        "budget_depenses_perso",
        ["a1"],
        "bruno",
      );
    });
    const retour = await transmettre(b.page, a.page);
    assert.equal(
      retour.texte,
      "Synchronisation : 2 ajouté(s), 1 mis à jour, 1 supprimé(s), 0 conflit(s) à arbitrer.",
    );
    const [ta, tb] = [await tables(a.page), await tables(b.page)];
    ta[TABLES[4]] = ta[TABLES[4]].filter((f) => f.est_formation !== true);
    assert.deepEqual(ta, tb);
    assert.deepEqual(
      ta[B].map((f) => [f.id, f.montant_mvt]),
      [["commune", 2500]],
    );
    // Re-importing the same package changes nothing more.
    await a.page
      .locator(id("input-importer-paquet-sync"))
      .setInputFiles(retour.chemin);
    await a.page
      .getByText(
        "Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.",
      )
      .waitFor();
    await a.contexte.close();
    await b.contexte.close();
  });

  test("a conflict is shown over the shell, kept locally, then wins on the other side", async () => {
    const a = await installation("ana");
    const b = await installation("bruno");
    await ecrire(a.page, B, [
      fiche("r1-conflit-long", 2, { montant_mvt: 55000 }),
    ]);
    await ecrire(b.page, B, [
      fiche("r1-conflit-long", 2, {
        montant_mvt: 60000,
        observations: "Vu avec Bruno",
      }),
    ]);

    const { texte } = await transmettre(b.page, a.page);
    assert.equal(
      texte,
      "Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.",
    );
    const dialogue = a.page.locator(id("modal-conflits-sync"));
    await dialogue.waitFor();
    assert.equal(
      await dialogue.locator("h2").textContent(),
      "Conflit de synchronisation (1 restant)",
    );
    assert.match(
      await dialogue.locator(".korvel-conflit-ligne").textContent(),
      /^Module : Budget quotidien.* · Fiche r1-conflit-l · Conflit paquet local \(\.json\)$/,
    );
    const entetes = await dialogue.locator("thead th").allTextContents();
    assert.deepEqual(entetes, [
      "Champ",
      "Ma version locale (v2)",
      "Version distante / Maître (v2)",
    ]);
    const differentes = await dialogue
      .locator("tbody tr.differente th")
      .allTextContents();
    assert.deepEqual(differentes, [
      "Montant",
      "Notes de suivi quotidien, récurrence mensuelle et arbitrage budgétaire",
    ]);
    assert.equal(
      await dialogue
        .locator("tbody tr.differente")
        .first()
        .evaluate((tr) => getComputedStyle(tr).backgroundColor),
      "rgba(217, 119, 6, 0.12)",
    );
    await verifierAxe(a.page, id("modal-conflits-sync"));
    for (const theme of ["clair", "sombre"]) {
      await a.page.evaluate(
        (t) => document.documentElement.setAttribute("data-theme", t),
        theme,
      );
      for (const [l, h] of [
        [1280, 800],
        [390, 844],
      ]) {
        await a.page.setViewportSize({ width: l, height: h });
        await verifierAxe(a.page, id("modal-conflits-sync"));
        await capture(a.page, `conflit-${theme}-${l}x${h}.png`);
      }
    }

    await a.page.locator(id("conflit-garder-local")).click();
    await dialogue.waitFor({ state: "detached" });
    assert.equal(
      await message(a.page),
      "Conflit résolu sur r1-conflit (version locale conservée).",
    );
    const [reglee] = await lireTable(a.page, B);
    assert.equal(reglee.version_enregistrement, 3);
    assert.equal(reglee.montant_mvt, 55000);
    const journal = await lireTable(a.page, "journal");
    assert.ok(
      journal.some(
        (e) =>
          e.action === "CONFLIT_RESOLU_LOCAL" &&
          e.cible === `${B}:r1-conflit-long` &&
          e.details === "version=3",
      ),
    );

    const retour = await transmettre(a.page, b.page);
    assert.equal(
      retour.texte,
      "Synchronisation : 0 ajouté(s), 1 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.",
    );
    assert.deepEqual(await lireTable(b.page, B), [reglee]);
    await a.contexte.close();
    await b.contexte.close();
  });

  test("a deletion there, met by an edit here made afterwards, is asked in the dialog and applied only when taken", async () => {
    const a = await installation("ana");
    const b = await installation("bruno");
    await ecrire(a.page, B, [fiche("loyer-janvier", 1)]);
    await transmettre(a.page, b.page);
    const appeler = (page, nom, ...args) =>
      page.evaluate(
        async ([n, arguments_]) => {
          const fiches = await import("/src/core/fiches.ts");
          const { magasinApplication } =
            await import("/src/core/magasin/magasinIdb.ts");
          await fiches[n](await magasinApplication(), ...arguments_);
        },
        [nom, args],
      );
    // Ana deletes it, then Bruno, who has not heard of it, edits his copy.
    await appeler(a.page, "supprimerFiches", B, ["loyer-janvier"], "ana");
    await appeler(
      b.page,
      "enregistrerFiche",
      B,
      { id: "loyer-janvier", montant_mvt: 1250 },
      "bruno",
    );

    // The message line still shows the first import: wait for this one's own text.
    const [telechargement] = await Promise.all([
      a.page.waitForEvent("download"),
      a.page.locator(id("btn-exporter-paquet-sync")).click(),
    ]);
    await b.page
      .locator(id("input-importer-paquet-sync"))
      .setInputFiles(await telechargement.path());
    await b.page
      .getByText(
        "Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer, " +
          "dont 1 suppression(s) d'une fiche modifiée ici.",
        { exact: true },
      )
      .waitFor();
    const dialogue = b.page.locator(id("modal-conflits-sync"));
    await dialogue.waitFor();
    assert.match(
      await b.page.locator(id("conflit-suppression")).textContent(),
      /^Supprimée sur l'autre appareil le \d\d\/\d\d\/\d{4} par ana, puis modifiée ici/,
    );
    assert.deepEqual(await dialogue.locator("thead th").allTextContents(), [
      "Champ",
      "Ma version locale (v2)",
      "Version distante / Maître (supprimée)",
    ]);
    const montant = dialogue.locator("tbody tr", { hasText: "Montant" });
    assert.deepEqual(await montant.locator("td").allTextContents(), [
      "1250",
      "—",
    ]);
    await verifierAxe(b.page, id("modal-conflits-sync"));
    // Kept until the user decides.
    assert.equal((await lireTable(b.page, B)).length, 1);

    await b.page.locator(id("conflit-prendre-distant")).click();
    await dialogue.waitFor({ state: "detached" });
    assert.equal(
      await message(b.page),
      "Conflit résolu sur loyer-janv (suppression appliquée).",
    );
    assert.deepEqual(await lireTable(b.page, B), []);
    const [meta] = (await lireTable(b.page, "meta")).filter(
      (l) => l.cle === "tombstones_sync",
    );
    assert.deepEqual(
      meta.valeur.map((t) => [t.id, t.deleted_by]),
      [["loyer-janvier", "ana"]],
    );
    await a.contexte.close();
    await b.contexte.close();
  });

  test("Reporter drops three pending conflicts at once and changes none of the records", async () => {
    const a = await installation("ana");
    const b = await installation("bruno");
    const ids = ["x1", "x2", "x3"];
    await ecrire(
      a.page,
      B,
      ids.map((i) => fiche(i, 1)),
    );
    await ecrire(
      b.page,
      B,
      ids.map((i) => fiche(i, 1, { montant_mvt: 7 })),
    );
    const avant = await lireTable(a.page, B);
    await transmettre(b.page, a.page);
    const dialogue = a.page.locator(id("modal-conflits-sync"));
    assert.equal(
      await dialogue.locator("h2").textContent(),
      "Conflit de synchronisation (3 restants)",
    );
    await a.page.locator(id("conflit-reporter")).click();
    await dialogue.waitFor({ state: "detached" });
    assert.deepEqual(await lireTable(a.page, B), avant);
    await a.contexte.close();
    await b.contexte.close();
  });

  test("a package that is not one is refused and changes nothing", async () => {
    const a = await installation("ana");
    await ecrire(a.page, B, [fiche("a1", 1)]);
    const avant = await tables(a.page);
    const dossier = fs.mkdtempSync(
      path.join(path.dirname(racineUi), ".essai-"),
    );
    try {
      const cas = [
        ["texte.json", "pas du json", "Fichier de synchronisation invalide."],
        [
          "imbrique.json",
          JSON.stringify({
            tables: { [B]: [fiche("a1", 9, { role: { admin: true } })] },
          }),
          `Fichier de synchronisation invalide. Une fiche contient une valeur imbriquée (fiche n° 1 de ${B}). Rien n'a été modifié.`,
        ],
      ];
      for (const [nom, texte, attendu] of cas) {
        const chemin = path.join(dossier, nom);
        fs.writeFileSync(chemin, texte);
        await a.page
          .locator(id("input-importer-paquet-sync"))
          .setInputFiles(chemin);
        await a.page.getByText(attendu, { exact: true }).waitFor();
      }
    } finally {
      fs.rmSync(dossier, { recursive: true, force: true });
    }
    assert.deepEqual(await tables(a.page), avant);
    for (const theme of ["clair", "sombre"]) {
      await a.page.evaluate(
        (t) => document.documentElement.setAttribute("data-theme", t),
        theme,
      );
      for (const [l, h] of [
        [1280, 800],
        [390, 844],
      ]) {
        await a.page.setViewportSize({ width: l, height: h });
        await a.page.locator(id("bloc-paquet-sync")).scrollIntoViewIfNeeded();
        await verifierAxe(a.page, id("bloc-paquet-sync"));
        await capture(a.page, `paquets-${theme}-${l}x${h}.png`);
      }
    }
    await a.contexte.close();
  });
});

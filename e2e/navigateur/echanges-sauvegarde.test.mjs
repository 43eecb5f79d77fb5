// Encrypted backups through the settings card in Chromium: the downloaded file is opened with
// Node's own crypto, a file made by Node's crypto is restored, a wrong passphrase changes
// nothing, a mistyped confirmation writes no file, a restore says what it replaces and waits for
// the user's word, and the dialog passes axe in both themes at both sizes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  attendreValeur,
  finAnimations,
  capture,
  creerProprietaire,
  id,
  lireTable,
  preparerSuite,
  racineUi,
} from "./outils.mjs";

const suite = preparerSuite();
const TABLES = [
  "budget_depenses_perso",
  "epargne_reserves_perso",
  "biens_objectifs_perso",
  "credits_remboursements_perso",
  "dettes_creances_perso",
];
const PHRASE = "Tontine du quartier 2026";

async function pageProprietaire(viewport = { width: 1280, height: 800 }) {
  const contexte = await suite.navigateur.newContext({
    viewport,
    acceptDownloads: true,
  });
  const page = await contexte.newPage();
  await page.goto(suite.serveur.adresse);
  await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
  return { contexte, page };
}

/** Picks `chemin` as the backup to restore and confirms it with the passphrase. */
async function ouvrirSauvegarde(page, chemin) {
  await page.locator(id("input-restaurer-sauvegarde")).setInputFiles(chemin);
  await page.locator(id("input-phrase-sauvegarde")).fill(PHRASE);
  await page.locator(id("confirmer-sauvegarde")).click();
}

/** "Annuler" in the backup dialog, which then goes. */
async function annulerSauvegarde(page) {
  await page
    .locator(id("modal-sauvegarde"))
    .getByRole("button", { name: "Annuler" })
    .click();
  await page.locator(id("modal-sauvegarde")).waitFor({ state: "detached" });
}

async function toutesLesTables(page) {
  const tout = {};
  for (const t of [...TABLES, "comptes", "parametres", "meta"])
    tout[t] = await lireTable(page, t);
  return tout;
}

export async function verifierAxe(page, selecteur) {
  await page.addScriptTag({
    path: path.join(racineUi, "node_modules/axe-core/axe.min.js"),
  });
  await finAnimations(page);
  const r = await page.evaluate(
    (s) => window.axe.run(document.querySelector(s)),
    selecteur,
  );
  const graves = r.violations.filter((v) =>
    ["serious", "critical"].includes(v.impact),
  );
  assert.deepEqual(
    graves.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`),
    [],
  );
}

function dechiffrer(texte, phrase) {
  const env = JSON.parse(texte);
  const cle = crypto.pbkdf2Sync(
    phrase,
    Buffer.from(env.sel),
    env.iterations,
    32,
    "sha256",
  );
  const donnees = Buffer.from(env.donnees);
  const d = crypto.createDecipheriv("aes-256-gcm", cle, Buffer.from(env.iv));
  d.setAuthTag(donnees.subarray(-16));
  return Buffer.concat([
    d.update(donnees.subarray(0, -16)),
    d.final(),
  ]).toString("utf8");
}

function fichierChiffre(contenu, phrase) {
  const sel = crypto.randomBytes(16);
  const iv = crypto.randomBytes(12);
  const cle = crypto.pbkdf2Sync(phrase, sel, 600000, 32, "sha256");
  const c = crypto.createCipheriv("aes-256-gcm", cle, iv);
  const donnees = Buffer.concat([
    c.update(JSON.stringify(contenu), "utf8"),
    c.final(),
    c.getAuthTag(),
  ]);
  const env = {
    version: 1,
    algorithme: "AES-256-GCM",
    kdf: "PBKDF2-SHA-256",
    iterations: 600000,
    sel: [...sel],
    iv: [...iv],
    donnees: [...donnees],
  };
  const chemin = path.join(
    fs.mkdtempSync(path.join(os.tmpdir(), "korvel-sauvegarde-")),
    "pcl-sauvegarde-1.korvel.json",
  );
  fs.writeFileSync(chemin, JSON.stringify(env, null, 2));
  return chemin;
}

/** Writes records straight into a table of the page's database, after emptying it if asked. */
function mettreFiches(page, table, fiches, vider = false) {
  return page.evaluate(
    ([t, liste, v]) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open("korvel_com_korvel_pecule");
        r.onsuccess = () => {
          const tx = r.result.transaction(t, "readwrite");
          if (v) tx.objectStore(t).clear();
          for (const f of liste) tx.objectStore(t).put(f);
          tx.oncomplete = () => ok(r.result.close());
          tx.onerror = () => ko(tx.error);
        };
      }),
    [table, fiches, vider],
  );
}

const messageParametres = (page) =>
  page.locator(`${id("message-parametres")} span`).textContent();

describe("encrypted backup from the settings card", () => {
  test("export gives a file Node decrypts; restore brings it back; a wrong passphrase changes nothing", async () => {
    const { contexte, page } = await pageProprietaire();
    let telechargements = 0;
    page.on("download", () => telechargements++);
    await page.locator(id("bouton-parametres")).click();
    await page.locator(id("btn-generer-exemples")).click();
    await page.getByText(/^\d+ exemples créés\.$/).waitFor();
    await mettreFiches(page, TABLES[1], [
      { id: "formation-1", est_formation: true, intitule_reserve: "Essai" },
    ]);
    const avant = await toutesLesTables(page);
    const nbFiches = TABLES.reduce((n, t) => n + avant[t].length, 0);
    assert.ok(avant[TABLES[0]].length > 0, "examples were generated");
    // An edit not yet saved travels in the backup all the same.
    await page.locator(id("param-nom-org")).fill("Foyer en cours de saisie");

    await page.locator(id("btn-exporter-sauvegarde")).click();
    const dialogue = page.locator(id("modal-sauvegarde"));
    assert.equal(
      await dialogue.locator("h2").textContent(),
      "Exporter une sauvegarde chiffrée",
    );
    await verifierAxe(page, id("modal-sauvegarde"));
    await page.locator(id("input-phrase-sauvegarde")).fill("12345");
    await page.locator(id("confirmer-sauvegarde")).click();
    await attendreValeur(
      () => page.locator(id("erreur-sauvegarde")).textContent(),
      "La phrase secrète doit contenir au moins 6 caractères.",
    );
    await page.locator(id("input-phrase-sauvegarde")).fill(PHRASE);
    await page.locator(id("erreur-sauvegarde")).waitFor({ state: "detached" });
    // A typo in the confirmation: no file, the dialog stays with the passphrase as typed.
    const confirmation = page.locator(
      id("input-phrase-sauvegarde-confirmation"),
    );
    assert.equal(await confirmation.getAttribute("type"), "password");
    await confirmation.fill(PHRASE.slice(0, -1));
    await page.locator(id("confirmer-sauvegarde")).click();
    await page.locator(id("erreur-sauvegarde")).waitFor();
    assert.equal(
      await page.locator(id("erreur-sauvegarde")).textContent(),
      "Les deux phrases secrètes ne correspondent pas.",
    );
    assert.equal(
      await page.locator(id("input-phrase-sauvegarde")).inputValue(),
      PHRASE,
    );
    await confirmation.fill(PHRASE);
    await page.locator(id("erreur-sauvegarde")).waitFor({ state: "detached" });
    const [telechargement] = await Promise.all([
      page.waitForEvent("download"),
      page.locator(id("confirmer-sauvegarde")).click(),
    ]);
    const nom = telechargement.suggestedFilename();
    assert.equal(telechargements, 1, "the mistyped confirmation saved nothing");
    assert.match(nom, /^pcl-sauvegarde-\d{13}\.korvel\.json$/);
    await dialogue.waitFor({ state: "detached" });
    assert.equal(
      await messageParametres(page),
      `Sauvegarde chiffrée AES-256-GCM créée. Fichier « ${nom} » téléchargé.`,
    );

    const chemin = await telechargement.path();
    const contenu = JSON.parse(
      dechiffrer(fs.readFileSync(chemin, "utf8"), PHRASE),
    );
    assert.deepEqual(Object.keys(contenu), [
      "application",
      "exporte_le",
      "structure",
      ...TABLES,
      "versements",
    ]);
    assert.equal(contenu.application, "com.korvel.pecule");
    assert.equal(contenu.structure.nomOrganisme, "Foyer en cours de saisie");
    for (const t of TABLES) assert.deepEqual(contenu[t], avant[t]);

    // Records change after the export; a wrong passphrase must leave them so.
    await mettreFiches(
      page,
      TABLES[0],
      [{ id: "apres-export", libelle: "nouvelle" }],
      true,
    );
    const modifie = await toutesLesTables(page);
    await page.locator(id("input-restaurer-sauvegarde")).setInputFiles(chemin);
    await attendreValeur(
      () => dialogue.locator("h2").textContent(),
      "Restaurer une sauvegarde chiffrée",
    );
    await page.locator(id("input-phrase-sauvegarde")).fill("mauvaise phrase");
    await page.locator(id("confirmer-sauvegarde")).click();
    await page.locator(id("erreur-sauvegarde")).waitFor();
    assert.equal(
      await page.locator(id("erreur-sauvegarde")).textContent(),
      "Phrase secrète incorrecte ou fichier de sauvegarde invalide.",
    );
    assert.deepEqual(await toutesLesTables(page), modifie);

    await page.locator(id("input-phrase-sauvegarde")).fill(PHRASE);
    await page.locator(id("confirmer-sauvegarde")).click();
    // Decrypted and checked, nothing written yet: the dialog says what goes, with the backup's date.
    const remplacement = page.locator(id("texte-remplacement-sauvegarde"));
    await remplacement.waitFor();
    const aujourdhui = await page.evaluate(() =>
      new Date().toLocaleDateString("fr-FR"),
    );
    assert.match(
      await remplacement.textContent(),
      new RegExp(
        `^\\d+ fiche\\(s\\) actuelles seront remplacées par les ${nbFiches - 1} de la sauvegarde du ${aujourdhui}\\.$`,
      ),
    );
    assert.equal(await page.locator(id("confirmer-sauvegarde")).count(), 0);
    assert.deepEqual(await toutesLesTables(page), modifie);
    await page.locator(id("confirmer-remplacement-sauvegarde")).click();
    await dialogue.waitFor({ state: "detached" });
    assert.equal(
      await messageParametres(page),
      `Sauvegarde restaurée : 5 module(s), ${nbFiches} fiche(s).`,
    );
    const apres = await toutesLesTables(page);
    for (const t of TABLES) assert.deepEqual(apres[t], avant[t]);
    assert.deepEqual(apres.comptes, avant.comptes);
    const journal = await lireTable(page, "journal");
    assert.equal(
      journal.filter((e) => e.action === "RESTAURATION_SAUVEGARDE").length,
      1,
    );
    await contexte.close();
  });

  test("a file made by Node's crypto restores, and its settings take effect at once", async () => {
    const { contexte, page } = await pageProprietaire();
    const fiche = {
      id: "n1",
      op_uuid: "op-n1",
      version_enregistrement: 4,
      cree_le: "2026-11-28T09:14:05.123Z",
      modifie_le: "2026-11-28T09:14:05.123Z",
      est_exemple: false,
      numero_mvt: "CAI-0001",
      libelle_operation: "Tontine reçue",
      montant_mvt: 150000,
    };
    const chemin = fichierChiffre(
      {
        application: "com.korvel.pecule",
        // Midday UTC: the same calendar day wherever the browser's clock is set.
        exporte_le: "2026-12-01T12:00:00.000Z",
        structure: { nomOrganisme: "Famille Mabiala" },
        budget_depenses_perso: [fiche],
        dettes_creances_perso: [],
      },
      PHRASE,
    );
    await page.locator(id("bouton-parametres")).click();
    await page.locator(id("btn-generer-exemples")).click();
    await page.getByText(/^\d+ exemples créés\.$/).waitFor();
    const avant = await toutesLesTables(page);
    const epargneAvant = avant.epargne_reserves_perso;
    const remplacees =
      avant.budget_depenses_perso.length + avant.dettes_creances_perso.length;
    assert.ok(remplacees > 0, "examples were generated");
    const attendu = `${remplacees} fiche(s) actuelles seront remplacées par les 1 de la sauvegarde du 01/12/2026.`;
    const ouvrir = async () => {
      await ouvrirSauvegarde(page, chemin);
      await page
        .locator(id("texte-remplacement-sauvegarde"))
        .getByText(attendu, { exact: true })
        .waitFor();
    };

    // "Annuler" once the file is open: the dialog goes and nothing is replaced.
    await ouvrir();
    await annulerSauvegarde(page);
    assert.deepEqual(await toutesLesTables(page), avant);
    assert.equal(
      (await lireTable(page, "journal")).filter(
        (e) => e.action === "RESTAURATION_SAUVEGARDE",
      ).length,
      0,
    );

    await ouvrir();
    await verifierAxe(page, id("modal-sauvegarde"));
    await capture(page, "sauvegarde-remplacement.png");
    const remplacer = page.locator(id("confirmer-remplacement-sauvegarde"));
    await remplacer
      .filter({ hasText: /^Remplacer mes données$/ })
      .waitFor({ state: "visible" });
    assert.equal(await remplacer.textContent(), "Remplacer mes données");
    await remplacer.click();
    await page
      .getByText("Sauvegarde restaurée : 2 module(s), 1 fiche(s).")
      .waitFor();
    assert.deepEqual(await lireTable(page, "budget_depenses_perso"), [fiche]);
    assert.deepEqual(await lireTable(page, "dettes_creances_perso"), []);
    assert.deepEqual(
      await lireTable(page, "epargne_reserves_perso"),
      epargneAvant,
    );
    assert.equal(
      await page.locator(id("param-nom-org")).inputValue(),
      "Famille Mabiala",
    );
    await page.locator(id("btn-accueil-contextuel")).click();
    await page.getByText("Tableau de bord — Famille Mabiala").waitFor();
    await contexte.close();
  });

  test("a file that is not a backup is refused with a clear message", async () => {
    const { contexte, page } = await pageProprietaire();
    await page.locator(id("bouton-parametres")).click();
    const avant = await toutesLesTables(page);
    const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-faux-"));
    const cas = [
      [
        "tronque.json",
        '{"version": 1, "sel": [1, 2',
        "Ce fichier n'est pas une sauvegarde lisible : son texte n'est pas du JSON complet (fichier tronqué ou d'un autre type).",
      ],
      [
        "autre.json",
        '{"version_format": 1, "tables": {}, "tombstones": []}',
        "Ce fichier n'est pas une sauvegarde chiffrée de KORVEL Pécule Pro (sel, iv ou données chiffrées absents ou mal formés).",
      ],
    ];
    for (const [nom, texte, message] of cas) {
      const chemin = path.join(dossier, nom);
      fs.writeFileSync(chemin, texte);
      await ouvrirSauvegarde(page, chemin);
      await page.locator(id("erreur-sauvegarde")).waitFor();
      assert.equal(
        await page.locator(id("erreur-sauvegarde")).textContent(),
        message,
      );
      await annulerSauvegarde(page);
    }
    assert.deepEqual(await toutesLesTables(page), avant);
    await contexte.close();
  });

  test("the dialog at 1280×800 and 390×844 in both themes", async () => {
    const { contexte, page } = await pageProprietaire();
    await page.locator(id("bouton-parametres")).click();
    for (const theme of ["clair", "sombre"]) {
      await page.evaluate(
        (t) => document.documentElement.setAttribute("data-theme", t),
        theme,
      );
      for (const [largeur, hauteur] of [
        [1280, 800],
        [390, 844],
      ]) {
        await page.setViewportSize({ width: largeur, height: hauteur });
        if ((await page.locator(id("modal-sauvegarde")).count()) === 0)
          await page.locator(id("btn-exporter-sauvegarde")).click();
        await page.locator(id("input-phrase-sauvegarde")).fill("court");
        await page.locator(id("confirmer-sauvegarde")).click();
        await page.locator(id("erreur-sauvegarde")).waitFor();
        await verifierAxe(page, id("modal-sauvegarde"));
        await capture(page, `sauvegarde-${theme}-${largeur}x${hauteur}.png`);
      }
    }
    await contexte.close();
  });
});

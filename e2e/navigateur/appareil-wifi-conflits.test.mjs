// A device's edit that meets a version conflict, against the real server: put off with
// "Reporter", the device keeps its version; the banner, a reload and a new login offer it again
// against the host's copy of now; kept, it reaches the host and the owner's side.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { id } from "./outils.mjs";
import {
  BINTA,
  compte,
  connexionDirecte,
  ficheBudget,
  ficheHote,
  instantane,
  modifierSurHote,
  preparerHote,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
const CLE_CONFLITS = "korvel-wifi-conflits-reportes";
const AWA = { identifiant: "awa", pin: "135790", motDePasse: "awa-2026" };
const awa = compte({ ...AWA, nom_complet: "Awa Diallo", role: "operateur" });
const binta = compte(BINTA);

const marche = ficheBudget("r-marche", "Marché", 5000, 3, {
  numero_mvt: "CAI-1",
  op_uuid: "op-marche",
});

let etat;

const ficheSurHote = () => ficheHote(etat.hote, binta, TABLE, marche.id);

/** Another collaborator changes the record on the host. */
const modifierAilleurs = (libelle) =>
  modifierSurHote(etat.hote, binta, TABLE, marche.id, {
    libelle_operation: libelle,
  });

const connecter = (page) => connexionDirecte(page, AWA);

const gardees = (page) =>
  page.evaluate(
    (cle) => JSON.parse(localStorage.getItem(cle) ?? "[]"),
    CLE_CONFLITS,
  );

/** The dialog open on the record, its description row as [device, host], and its host version. */
async function dialogueOuvert(page) {
  const dialogue = page.locator(id("modal-conflits-sync"));
  await dialogue.waitFor();
  const ligne = dialogue
    .locator("tr.differente")
    .filter({ hasText: "Motif / Description" });
  return {
    dialogue,
    valeurs: await ligne.locator("td").allTextContents(),
    entete: await dialogue.locator("thead th").nth(2).textContent(),
  };
}

describe("conflit de version sur un appareil rejoint", () => {
  etat = preparerHote(
    instantane({ comptes: [awa, binta], tables: { [TABLE]: [marche] } }),
  );

  test("reporté, la version de l'appareil est gardée et reproposée jusqu'à ce qu'on choisisse", async () => {
    const contexte = await etat.navigateur.newContext({
      viewport: { width: 390, height: 844 },
    });
    const page = await contexte.newPage();
    const erreurs = [];
    page.on("pageerror", (e) => erreurs.push(e));
    await page.goto(`${etat.hote.adresse}/`);
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    await connecter(page);

    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id("drawer-module1")).click();
    await page
      .locator(`tr[data-id="r-marche"] ${id("btn-actions-ligne-module1")}`)
      .click();
    await page.locator(id("modifier-ligne-module1")).click();
    const formulaire = page.locator(id("formulaire-module1"));
    await formulaire.waitFor();
    // The form's base is version 3; the host moves to 4 meanwhile.
    await modifierAilleurs("Marché central");
    await page.locator(id("champ-libelle_operation")).fill("Marché du samedi");
    await page.locator(id("bouton-enregistrer")).click();

    let vu = await dialogueOuvert(page);
    assert.deepEqual(vu.valeurs, ["Marché du samedi", "Marché central"]);
    assert.equal(vu.entete, "Version distante / Maître (v4)");
    await page.locator(id("conflit-reporter")).click();
    await vu.dialogue.waitFor({ state: "detached" });
    // Not closed as if saved: the form is still there with what was typed, and says why.
    await page
      .locator(`${id("message-info-module")} span`)
      .filter({ hasText: /^Conflit reporté/ })
      .waitFor();
    await formulaire.waitFor({ state: "visible" });
    assert.equal(await formulaire.count(), 1);
    assert.equal(
      await page.locator(id("champ-libelle_operation")).inputValue(),
      "Marché du samedi",
    );
    assert.deepEqual(
      (await gardees(page)).map((g) => g.local.libelle_operation),
      ["Marché du samedi"],
    );
    assert.equal((await ficheSurHote()).libelle_operation, "Marché central");
    // The banner offers it again at once.
    const rappel = page.locator(id("btn-conflits-reportes-wifi"));
    await rappel.filter({ hasText: "Conflits à arbitrer (1)" }).waitFor();
    await rappel.click();
    vu = await dialogueOuvert(page);
    assert.deepEqual(vu.valeurs, ["Marché du samedi", "Marché central"]);
    await page.locator(id("conflit-reporter")).click();
    await vu.dialogue.waitFor({ state: "detached" });

    // A reload offers it again, against the host's copy of now.
    await modifierAilleurs("Marché couvert");
    await page.reload();
    vu = await dialogueOuvert(page);
    assert.deepEqual(vu.valeurs, ["Marché du samedi", "Marché couvert"]);
    assert.equal(vu.entete, "Version distante / Maître (v5)");
    await page.locator(id("conflit-reporter")).click();
    await vu.dialogue.waitFor({ state: "detached" });

    // So does a new login after a logout.
    await page.locator(id("btn-deconnexion-wifi")).click();
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    await connecter(page);
    vu = await dialogueOuvert(page);
    assert.deepEqual(vu.valeurs, ["Marché du samedi", "Marché couvert"]);

    await page.locator(id("conflit-garder-local")).click();
    await vu.dialogue.waitFor({ state: "detached" });
    await page.waitForFunction(
      (cle) => (localStorage.getItem(cle) ?? "[]") === "[]",
      CLE_CONFLITS,
    );
    let hote;
    for (let i = 0; i < 50; i++) {
      hote = await ficheSurHote();
      if (hote.libelle_operation === "Marché du samedi") break;
      await new Promise((ok) => setTimeout(ok, 100));
    }
    assert.equal(hote.libelle_operation, "Marché du samedi");
    assert.equal(hote.version_enregistrement, 6);
    // The owner's side pulls it, made by awa.
    const tire = await etat.hote.attendreTirage(
      (m) => m.record?.libelle_operation === "Marché du samedi",
    );
    assert.equal(tire.utilisateur, "awa");

    await page
      .locator(id("btn-conflits-reportes-wifi"))
      .waitFor({ state: "detached" });
    // Settled: a reload offers nothing more (kept conflicts are offered before the home shows).
    await page.reload();
    await page.locator(id("accueil")).waitFor();
    await page.locator(id("statut-wifi-secondaire")).waitFor();
    assert.equal(await page.locator(id("modal-conflits-sync")).count(), 0);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

// The training course in Chromium: training records kept apart from the real ones, the
// evaluation, the certificate and the diploma as PDF files, the help and about screens.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import {
  attendreValeur,
  dossierResultats,
  lireTable,
  preparerSuite,
  EXCEPTIONS_PRODUIT,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BUREAU,
  TELEPHONE,
  chargerExemples,
  id,
  nouvelleSession,
  photo,
} from "./module-outils.mjs";

const suite = preparerSuite();

async function allerA(page, ecran) {
  const lateral = page.locator(id(`nav-${ecran}`));
  if (await lateral.isVisible()) await lateral.click();
  else {
    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id(`drawer-${ecran}`)).click();
  }
  await page.locator(id(`ecran-${ecran}`)).waitFor();
}

/** Resizes the window and waits for the frame to take the matching layout. */
async function redimensionner(page, vue) {
  await page.setViewportSize(vue);
  const largeur = vue.width < 640 ? "telephone" : "bureau";
  await page.locator(`.korvel-app[data-largeur="${largeur}"]`).waitFor();
}

/** Presses the download button and keeps the file; returns its path and pdftotext's text. */
async function telechargerPdf(page, nom) {
  const [telechargement] = await Promise.all([
    page.waitForEvent("download"),
    page.locator(id("telecharger-titre-pdf")).click(),
  ]);
  const chemin = path.join(dossierResultats, nom);
  await telechargement.saveAs(chemin);
  const texte = execFileSync("pdftotext", ["-layout", chemin, "-"], {
    encoding: "utf8",
  }).replace(/\s+/g, " ");
  const infos = execFileSync("pdfinfo", [chemin], { encoding: "utf8" });
  execFileSync("pdftoppm", [
    "-png",
    "-r",
    "70",
    chemin,
    chemin.replace(/\.pdf$/, ""),
  ]);
  return { telechargement, texte, infos };
}

/** Picks option `j` of each question: the right one except where `faux` lists the question. */
async function repondre(page, bonnes, faux = []) {
  for (const [q, j] of Object.entries(bonnes)) {
    const choix = faux.includes(q) ? (j + 1) % 3 : j;
    await page.locator(id(`reponse-${q}-${choix}`)).check();
  }
}
const BONNES = { q1: 0, q2: 1, q3: 1, q4: 0, q5: 1 };

describe("formation", () => {
  test("un parcours complet sur téléphone ne touche pas aux données réelles", async () => {
    const { contexte, page, erreurs } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
      TELEPHONE,
    );
    await chargerExemples(page);
    const reellesAvant = await lireTable(page, "budget_depenses_perso");
    const totalAccueil = await page
      .locator(id("kpi-total-fiches"))
      .textContent();
    const compteurModule1 = await page
      .locator(id("compteur-module1"))
      .textContent();
    const journalAvant = await lireTable(page, "journal");

    await allerA(page, "formation");
    const carte = page.locator(id("carte-formation-module1"));
    assert.match(
      await carte.textContent(),
      /Fiches d'entraînement créées : 0 · Note : À évaluer/,
    );
    assert.equal(
      await page.locator(id("badge-module1")).textContent(),
      "À commencer",
    );

    // Practice: a training record saved from the module screen.
    await carte
      .getByRole("button", { name: "S'entraîner en mode formation" })
      .click();
    await page.locator(id("banniere-formation")).waitFor();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill("Exercice marché");
    await page.locator(id("champ-montant_mvt")).fill("1500");
    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("liste-module1")).waitFor();
    await page
      .getByRole("button", { name: "Revenir au mode opérationnel" })
      .click();
    await page.locator(id("banniere-formation")).waitFor({ state: "detached" });

    await allerA(page, "formation");
    await page
      .locator(id("carte-formation-module1"))
      .getByText("Fiches d'entraînement créées : 1", { exact: false })
      .waitFor();

    // An incomplete quiz is refused and stays open.
    await page.locator(id("evaluer-module1")).click();
    await page.locator(id("reponse-q1-0")).check();
    await page.locator(id("soumettre-quiz-formation")).click();
    await attendreValeur(
      () => page.locator(id("message-formation")).textContent(),
      /Répondez à l'ensemble des 5 questions avant de valider votre évaluation\./,
    );
    assert.equal(await page.locator(id("quiz-formation")).count(), 1);
    await photo(page, "formation-quiz-390x844.png");
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

    // Three right answers: 12/20, to be taken again.
    await repondre(page, BONNES, ["q4", "q5"]);
    await page.locator(id("soumettre-quiz-formation")).click();
    await page.locator(id("quiz-formation")).waitFor({ state: "detached" });
    assert.match(
      await page.locator(id("message-formation")).textContent(),
      /Note obtenue : 12\/20 \(3\/5\)\. Le seuil requis est de 14\/20/,
    );
    await page.locator(id("badge-module1")).getByText("À reprendre").waitFor();
    assert.equal(await page.locator(id("certificat-module1")).count(), 0);

    // Four: 16/20, passed, certificate unlocked.
    await page.locator(id("evaluer-module1")).click();
    await attendreValeur(
      () => page.locator(`${id("quiz-formation")} input:checked`).count(),
      0,
    );
    await repondre(page, BONNES, ["q3"]);
    await page.locator(id("soumettre-quiz-formation")).click();
    await page.locator(id("badge-module1")).getByText("Réussi").waitFor();
    assert.match(
      await page.locator(id("message-formation")).textContent(),
      /Évaluation réussie pour « .+ » : 16\/20 \(4\/5 bonnes réponses\)\. Certificat officiel débloqué !/,
    );
    assert.match(
      await page.locator(id("progression-formation")).textContent(),
      /Apprenant : proprietaire · Progression : 1 module\(s\) réussi\(s\) sur 5/,
    );
    const [ligne] = await lireTable(page, "formation");
    assert.equal(ligne.id, "proprietaire::module1");
    assert.equal(ligne.note, 16);
    assert.match(ligne.reference, /^CERT-PCL-MODULE1-\d{4}$/);

    await page.locator(id("certificat-module1")).click();
    await page.locator(id("dialogue-titre")).waitFor();
    assert.match(
      await page.locator(id("apercu-titre")).textContent(),
      new RegExp(`Réf\\. : ${ligne.reference}`),
    );
    await photo(page, "formation-certificat-390x844.png");
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    const { telechargement, texte, infos } = await telechargerPdf(
      page,
      "certificat-formation.pdf",
    );
    assert.equal(
      telechargement.suggestedFilename(),
      `Certificat-KORVEL-${ligne.reference}.pdf`,
    );
    assert.match(infos, /Pages:\s+1\n/);
    assert.match(infos, /595\.28 x 841\.89 pts \(A4\)/);
    for (const attendu of [
      "CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE",
      "Décerné à proprietaire",
      "avec la note vérifiée de 16/20 (seuil requis : 14/20).",
      `Réf. : ${ligne.reference}`,
      `Réussite : ${ligne.date_reussite}`,
      "Le Manager",
      `Réf. ${ligne.reference} · Page 1 / 1`,
    ])
      assert.ok(texte.includes(attendu), `« ${attendu} » absent de : ${texte}`);
    await page.locator(id("message-titre")).getByText("téléchargé").waitFor();

    // The real records and the journal are as they were; home counts ignore training records.
    const reellesApres = (
      await lireTable(page, "budget_depenses_perso")
    ).filter((f) => f.est_formation !== true);
    assert.deepEqual(reellesApres, reellesAvant);
    assert.deepEqual(await lireTable(page, "journal"), journalAvant);
    assert.deepEqual(
      (await lireTable(page, "budget_depenses_perso"))
        .filter((f) => f.est_formation === true)
        .map((f) => f.libelle_operation),
      ["Exercice marché"],
    );
    // Home counts leave training records out: back home, the figures are those of before.
    await page
      .locator(id("dialogue-titre"))
      .getByRole("button", { name: "Fermer" })
      .click();
    await page.locator(id("btn-accueil-contextuel")).click();
    await page.locator(id("accueil")).waitFor();
    await page.waitForFunction(
      ([total, module1]) =>
        document.querySelector('[data-testid="kpi-total-fiches"]')
          ?.textContent === total &&
        document.querySelector('[data-testid="compteur-module1"]')
          ?.textContent === module1,
      [totalAccueil, compteurModule1],
    );
    assert.notEqual(totalAccueil, "0");
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("diplôme : une nouvelle référence à chaque ouverture, PDF lisible", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await page.evaluate(
      () =>
        new Promise((ok, ko) => {
          const r = indexedDB.open("korvel_com_korvel_pecule");
          r.onsuccess = () => {
            const tx = r.result.transaction("formation", "readwrite");
            for (let i = 1; i <= 5; i++)
              tx.objectStore("formation").put({
                id: `proprietaire::module${i}`,
                apprenant_id: "proprietaire",
                module_id: `module${i}`,
                etat: "reussi",
                note: 16 + (i % 2) * 4,
                date_reussite: "01/12/2026",
                date_delivrance: "01/12/2026",
                reference: `CERT-PCL-MODULE${i}-000${i}`,
              });
            tx.oncomplete = () => (r.result.close(), ok());
            tx.onerror = () => ko(tx.error);
          };
        }),
    );
    await allerA(page, "formation");
    await page.locator(id("carte-diplome")).waitFor();
    const references = [];
    // The reference follows the clock's milliseconds: two presses at set instants, so the
    // check never depends on how fast the machine is.
    const instants = ["2026-12-14T10:00:01.234Z", "2026-12-14T10:00:05.678Z"];
    for (let i = 0; i < 2; i++) {
      await page.clock.setFixedTime(new Date(instants[i]));
      await page.locator(id("ouvrir-diplome")).click();
      const apercu = await page.locator(id("apercu-titre")).textContent();
      references.push(apercu.match(/Réf\. : (DIPL-PCL-\d{4})/)[1]);
      if (i === 0) {
        await photo(page, "formation-diplome-1280x800.png");
        await page
          .locator(id("dialogue-titre"))
          .getByRole("button", { name: "Fermer" })
          .click();
      }
    }
    assert.deepEqual(references, ["DIPL-PCL-1234", "DIPL-PCL-5678"]);
    const { telechargement, texte } = await telechargerPdf(
      page,
      "diplome-formation.pdf",
    );
    assert.equal(
      telechargement.suggestedFilename(),
      `Diplome-KORVEL-${references[1]}.pdf`,
    );
    for (const attendu of [
      "DIPLÔME OFFICIEL KORVEL DE FIN DE FORMATION",
      "a complété et réussi avec succès l'ensemble des 5 modules",
      "Intégralité des 5 modules métier",
      "KORVEL Pécule Pro (v1.0.1)",
    ])
      assert.ok(texte.includes(attendu), `« ${attendu} » absent de : ${texte}`);
    await contexte.close();
  });

  test("aide et à propos : sujets générés, module 1, accessibilité, captures", async () => {
    const { contexte, page } = await nouvelleSession(
      suite.navigateur,
      suite.serveur.adresse,
    );
    await allerA(page, "aide");
    assert.equal(
      await page.locator(id("sujet-demarrage")).getAttribute("aria-pressed"),
      "true",
    );
    await page.locator(id("sujet-module1")).click();
    await attendreValeur(
      () => page.locator(id("aide-objet")).textContent(),
      "Objet géré : Opération budget · Document associé : Relevé officiel du budget personnel et dépenses du foyer A4.",
    );
    // Opening again starts on the getting-started topic.
    await allerA(page, "apropos");
    await allerA(page, "aide");
    assert.equal(
      await page.locator(id("sujet-demarrage")).getAttribute("aria-pressed"),
      "true",
    );

    for (const theme of ["clair", "sombre"]) {
      if (theme === "sombre") {
        // The theme button is in the desktop header only.
        await redimensionner(page, BUREAU);
        await page.locator(id("bouton-theme")).click();
        await page
          .locator(':root[data-theme="sombre"]')
          .waitFor({ state: "attached" });
      }
      for (const [taille, vue] of [
        ["1280x800", BUREAU],
        ["390x844", TELEPHONE],
      ]) {
        await redimensionner(page, vue);
        for (const ecran of ["aide", "apropos", "formation"]) {
          await allerA(page, ecran);
          if (ecran === "aide") await page.locator(id("sujet-module1")).click();
          await page.evaluate(() =>
            Promise.all(
              [...document.images].map((i) => i.decode().catch(() => {})),
            ),
          );
          await photo(page, `${ecran}-${taille}-${theme}.png`);
          await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
        }
      }
    }
    // The help's module button opens the module list.
    await redimensionner(page, BUREAU);
    await allerA(page, "aide");
    await page.locator(id("sujet-module2")).click();
    await page.getByRole("button", { name: /^Ouvrir Épargne/ }).click();
    await page.locator(`${id("module-module2")}[aria-busy="false"]`).waitFor();
    await contexte.close();
  });
});

// Shared by the document suites: records seeded straight into the module's table, axe-core on a
// part of the page, the viewer's state as the user sees it, and the pictures of a downloaded PDF.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { finAnimations, racineUi, remplirTables } from "./outils.mjs";
import { id } from "./module-outils.mjs";

export function operations(n, prefixe = "OP") {
  return Array.from({ length: n }, (_, i) => ({
    id: `${prefixe.toLowerCase()}-${String(i + 1).padStart(3, "0")}`,
    op_uuid: `${prefixe.toLowerCase()}-uuid-${i + 1}`,
    version_enregistrement: 1,
    cree_le: "2026-11-20T10:00:00.000Z",
    modifie_le: "2026-11-20T10:00:00.000Z",
    est_exemple: false,
    est_formation: false,
    numero_mvt: `${prefixe}-${String(i + 1).padStart(3, "0")}`,
    date_operation: "20/11/2026",
    type_mouvement: "Sortie",
    categorie: "Alimentation & Marché",
    libelle_operation: `Achat ${i + 1}`,
    montant_mvt: 1000 * (i + 1),
    mode_paiement: "Wave",
    statut: "Validée",
    observations: "",
  }));
}

export function semerFiches(page, table, fiches) {
  return remplirTables(page, { [table]: fiches });
}

/** Saves what `declencher` downloads and reads it with pdfinfo and pdftotext. */
export async function pdfTelecharge(page, declencher) {
  const [fichier] = await Promise.all([
    page.waitForEvent("download"),
    declencher(),
  ]);
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-pdf-"));
  const chemin = path.join(dossier, fichier.suggestedFilename());
  await fichier.saveAs(chemin);
  const info = execFileSync("pdfinfo", [chemin], { encoding: "utf8" });
  const texte = execFileSync("pdftotext", ["-layout", chemin, "-"], {
    encoding: "utf8",
  });
  return {
    nom: fichier.suggestedFilename(),
    chemin,
    info,
    texte,
    plat: texte.replace(/\s+/g, " "),
  };
}

const axeSource = fs.readFileSync(
  path.join(racineUi, "node_modules/axe-core/axe.min.js"),
  "utf8",
);

/** Serious and critical axe-core violations inside `selecteur`. */
export async function verifierAxe(page, selecteur) {
  if (!(await page.evaluate(() => "axe" in window)))
    await page.addScriptTag({ content: axeSource });
  await finAnimations(page);
  const graves = await page.evaluate(async (sel) => {
    const r = await window.axe.run(sel);
    return r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map(
        (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
      );
  }, selecteur);
  assert.deepEqual(graves, []);
}

export const pct = (page) => page.locator(id("doc-zoom-pct")).textContent();
export const indicateurPage = (page) =>
  page.locator(id("doc-page-ind")).textContent();
export const lignesFeuille = (page) =>
  page
    .locator(
      `${id("apercu-feuille-a4")} tbody tr:not(.feuille-totaux, .feuille-resume)`,
    )
    .count();

/**
 * Downloads the blank form from the open screen of `moduleId` and lists the pictures its PDF
 * holds, as `pdfimages -list` names them: `[type, width, height]` each.
 */
export async function imagesFicheVierge(page, moduleId) {
  const [fichier] = await Promise.all([
    page.waitForEvent("download"),
    page.locator(id(`fiche-vierge-${moduleId}`)).click(),
  ]);
  const chemin = path.join(
    fs.mkdtempSync(path.join(os.tmpdir(), "korvel-dl-")),
    "vierge.pdf",
  );
  await fichier.saveAs(chemin);
  return execFileSync("pdfimages", ["-list", chemin], { encoding: "utf8" })
    .split("\n")
    .slice(2)
    .filter((l) => l.trim() !== "")
    .map((l) => l.trim().split(/\s+/).slice(2, 5));
}

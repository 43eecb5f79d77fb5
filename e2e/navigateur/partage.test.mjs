// Saving and sharing from a plain browser (a phone on the Wi-Fi): no native bridge, so files
// are real browser downloads and WhatsApp opens in a new browsing context.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const racineUi = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../ui",
);
const requireUi = createRequire(path.join(racineUi, "package.json"));
const { chromium } = requireUi("playwright-core");
const { createServer } = await import(requireUi.resolve("vite"));

let serveur, navigateur, adresse;

before(async () => {
  // The development server serves the interface's own modules, so the page can call them.
  serveur = await createServer({
    root: racineUi,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0 },
  });
  await serveur.listen();
  const { port } = serveur.httpServer.address();
  adresse = `http://127.0.0.1:${port}/`;
  navigateur = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
});

after(async () => {
  await navigateur?.close();
  await serveur?.close();
});

test("enregistrer un fichier sans pont natif le télécharge", async () => {
  const page = await navigateur.newPage({ acceptDownloads: true });
  await page.goto(adresse);
  const contenu = Buffer.from("%PDF-1.4\nRelevé\n\x00\xff", "binary");

  const [telechargement, resultat] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate(async (base64) => {
      const { enregistrerFichier } =
        await import("/src/documents/partage/enregistrerFichier.ts");
      return enregistrerFichier(
        "Relevé été 2026.pdf",
        "application/pdf",
        base64,
        true,
      );
    }, contenu.toString("base64")),
  ]);
  assert.deepEqual(resultat, {
    ok: true,
    chemin: "Relevé été 2026.pdf",
    message: "Fichier « Relevé été 2026.pdf » téléchargé.",
  });
  assert.equal(telechargement.suggestedFilename(), "Relevé été 2026.pdf");
  assert.deepEqual(fs.readFileSync(await telechargement.path()), contenu);

  const invalide = await page.evaluate(async () => {
    const { enregistrerFichier } =
      await import("/src/documents/partage/enregistrerFichier.ts");
    return enregistrerFichier(
      "x.csv",
      "text/csv;charset=utf-8",
      "pas du base64 !",
    );
  });
  assert.equal(invalide.ok, false);
  assert.match(invalide.message, /^Échec du téléchargement : .+/);
  await page.close();
});

test("ouvrir WhatsApp sans pont natif ouvre le lien dans un nouvel onglet", async () => {
  const contexte = await navigateur.newContext();
  const page = await contexte.newPage();
  await page.goto(adresse);
  // The click-to-chat site is out of reach here: answer it locally so the new tab settles.
  await contexte.route("https://wa.me/**", (route) =>
    route.fulfill({ status: 200, body: "ok" }),
  );
  const [onglet, resultat] = await Promise.all([
    contexte.waitForEvent("page"),
    page.evaluate(async () => {
      const { ouvrirWhatsApp } =
        await import("/src/documents/partage/ouvrirWhatsApp.ts");
      return ouvrirWhatsApp("Solde : 25 000 FCFA", "+242 06 12");
    }),
  ]);
  assert.equal(
    resultat.url,
    "https://wa.me/2420612?text=Solde%20%3A%2025%20000%20FCFA",
  );
  assert.equal(
    resultat.message,
    "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
  );
  await onglet.waitForLoadState();
  assert.equal(onglet.url(), resultat.url);
  await contexte.close();
});

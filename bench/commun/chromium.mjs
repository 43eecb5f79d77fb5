// Shared by the benchmarks that measure the phones' engine beside the window: headless Chromium
// on a profile on disk, as the window keeps its data on disk too.
import fs from "node:fs";
import {
  creerProprietaire,
  nouveauDossierProfil,
  ouvrirProfil,
} from "../../e2e/navigateur/outils.mjs";

/**
 * Runs `corps(page)` in Chromium on a profile of its own, on the interface `serveur` serves, past
 * the owner's creation with `pin`. The page's errors and crashes are printed; the profile goes
 * afterwards.
 */
export async function dansChromiumNeuf(serveur, pin, corps) {
  const dossier = nouveauDossierProfil();
  const contexte = await ouvrirProfil(dossier);
  try {
    const page = await contexte.newPage();
    page.on("crash", () => console.error("# la page Chromium a planté"));
    page.on("pageerror", (e) =>
      console.error(`# erreur dans la page : ${e.message}`),
    );
    await page.goto(serveur.adresse);
    await creerProprietaire(page, { pin });
    return await corps(page);
  } finally {
    await contexte.close();
    fs.rmSync(dossier, { recursive: true, force: true });
  }
}

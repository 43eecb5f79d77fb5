// The whole local-network loop with both real ends: the owner's desktop window (WebKitGTK) starts
// the server and invites a collaborator; a phone-sized Chromium page with Web Crypto removed (as on
// plain HTTP) joins with the owner's code, personalises its secrets and saves a record, which
// reaches the owner's store with its journal entry; revoking the device from the card logs it out.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  BINAIRE_CONSTRUIT,
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "./webdriver.mjs";
import {
  TABLE_BUDGET,
  activerServeur,
  creerCollaborateur,
  creerProprietaire,
  lireBase,
  messageEquipe,
  ouvrirEquipe,
} from "./wifi-outils.mjs";
import { lancerNavigateur } from "../navigateur/outils.mjs";
import { contexteAppareil } from "../navigateur/hote-wifi.mjs";

const AWA = {
  nom: "Awa Diallo",
  identifiant: "awa",
  motDePasse: "depart-awa",
  pin: "135790",
};
const NOUVEAU_MDP = "awa-secret-9";
const NOUVEAU_PIN = "975310";

let programme, binaire, pilote, navigateur;

before(async () => {
  programme = await preparerProgramme(BINAIRE_CONSTRUIT, "korvel-wifi-boucle-");
  ({ binaire, pilote } = programme);
  navigateur = await lancerNavigateur();
});

after(async () => {
  await navigateur?.close();
  await programme?.nettoyer();
});

/** Module 1's records and the journal, read straight from the owner's IndexedDB. */
async function lireProprietaire(session) {
  const lu = await lireBase(session, { tables: [TABLE_BUDGET, "journal"] });
  return {
    fiches: lu[TABLE_BUDGET].map((f) => ({
      id: f.id,
      libelle: f.libelle_operation,
      montant: f.montant_mvt,
    })),
    journal: lu.journal.map((e) => ({
      action: e.action,
      cible: e.cible,
      utilisateur: e.utilisateur,
    })),
  };
}

const id = (t) => `[data-testid="${t}"]`;

test("un téléphone rejoint l'appareil maître, enregistre une opération, puis est révoqué depuis la carte", async () => {
  const session = await ouvrirSession(pilote, binaire);
  try {
    await attendre(session, "document.readyState === 'complete'");
    await creerProprietaire(session, "maman", "246810");
    await ouvrirEquipe(session);
    await creerCollaborateur(session, AWA);
    const { base } = await activerServeur(session);

    // The owner's invitation, pushed to the running server with the next snapshot.
    await session.cliquer(await session.element(id("btn-inviter-awa")));
    await attendre(
      session,
      `/^\\d{6}$/.test(document.querySelector('${id("code-invitation-genere")}')?.textContent.trim() ?? '')`,
    );
    const code = (
      await session.texte(await session.element(id("code-invitation-genere")))
    ).trim();

    const contexte = await contexteAppareil(navigateur, {
      width: 390,
      height: 844,
    });
    const page = await contexte.newPage();
    await page.goto(`${base}/rejoindre-equipe?invite=${code}`);
    assert.equal(await page.evaluate(() => typeof crypto.subtle), "undefined");
    await page.locator(id("btn-verifier-invitation-wifi")).click();
    await page.locator(id("bloc-personnalisation-premier-acces")).waitFor();
    await page.locator(id("wifi-login-mdp")).fill(AWA.motDePasse);
    await page.locator(id("wifi-login-pin")).fill(AWA.pin);
    await page.locator(id("wifi-new-mdp")).fill(NOUVEAU_MDP);
    await page.locator(id("wifi-new-mdp-confirm")).fill(NOUVEAU_MDP);
    await page.locator(id("wifi-new-pin")).fill(NOUVEAU_PIN);
    await page.locator(id("wifi-new-pin-confirm")).fill(NOUVEAU_PIN);
    await page.locator(id("btn-connexion-collaborateur-wifi")).click();
    await page.locator(id("accueil")).waitFor({ timeout: 90_000 });

    // A save on the phone reaches the owner's store, journalled under the collaborator's name.
    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id("drawer-module1")).click();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-libelle_operation")).fill("Riz du marché");
    await page.locator(id("champ-montant_mvt")).fill("12500");
    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("formulaire-module1")).waitFor({ state: "detached" });

    let proprietaire;
    const fin = Date.now() + 60_000;
    for (;;) {
      proprietaire = await lireProprietaire(session);
      if (proprietaire.fiches.some((f) => f.libelle === "Riz du marché")) break;
      if (Date.now() > fin)
        assert.fail(
          `not in the owner's store: ${JSON.stringify(proprietaire)}`,
        );
      await new Promise((r) => setTimeout(r, 250));
    }
    const recue = proprietaire.fiches.filter(
      (f) => f.libelle === "Riz du marché",
    );
    assert.equal(recue.length, 1);
    assert.equal(recue[0].montant, 12500);
    assert.deepEqual(
      proprietaire.journal.filter(
        (e) => e.cible === `${TABLE_BUDGET}:${recue[0].id}`,
      ),
      [
        {
          action: "CREATION",
          cible: `${TABLE_BUDGET}:${recue[0].id}`,
          utilisateur: "awa",
        },
      ],
    );

    // Revoked from the card: the phone is sent back to the join screen.
    await attendre(
      session,
      `document.querySelector('${id("appareil-awa")} button')`,
      30000,
    );
    await session.cliquer(
      await session.element(`${id("appareil-awa")} button`),
    );
    await attendre(session, `!document.querySelector('${id("appareil-awa")}')`);
    const revoque =
      /^Appareil « awa \(.+\) » déconnecté et révoqué immédiatement\.$/;
    assert.match(await messageEquipe(session, revoque), revoque);
    await page
      .locator(id("ecran-rejoindre-equipe"))
      .waitFor({ timeout: 60_000 });
    assert.equal(
      await page.evaluate(() =>
        sessionStorage.getItem("korvel-wifi-secondary-token"),
      ),
      null,
    );
    await contexte.close();
  } finally {
    await session.fermer().catch(() => {});
  }
});

// A phone joined to the owner's desktop over the Wi-Fi, in Chromium against the real server
// (the harness), in a page where crypto.subtle and crypto.randomUUID do not exist: join with a
// code and first-access personalisation, a save and a deletion reaching the owner's side, two
// version conflicts settled one way each, three changes queued offline and replayed in order,
// revocation, and the 5-minute inactivity logout. The steps build on each other, in order.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  capture,
  EXCEPTIONS_PRODUIT,
  id,
  lireTable,
  verifierAccessibilite,
} from "./outils.mjs";
import {
  BINTA,
  attendreStatut,
  compte,
  connexionDirecte,
  contexteAppareil,
  empreinte,
  ficheBudget as fiche,
  ficheHote as ficheSurHote,
  instantane,
  invitation,
  jetonHote,
  modifierSurHote,
  preparerHote,
} from "./hote-wifi.mjs";

const TELEPHONE = { width: 390, height: 844 };
const BUREAU = { width: 1280, height: 800 };
const UUID_V4 =
  /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const TABLE = "budget_depenses_perso";

const awa = compte({
  identifiant: "awa",
  nom_complet: "Awa Diallo",
  role: "gestionnaire",
  pin: "135790",
  motDePasse: "depart-awa",
  premier_acces: true,
});
const binta = compte(BINTA);
const cheikh = compte({
  identifiant: "cheikh",
  nom_complet: "Cheikh Ndiaye",
  role: "operateur",
  pin: "112233",
  motDePasse: "cheikh-2026",
});
const CODE = "482913";
const NOUVEAU_MDP = "awa-secret-9";
const NOUVEAU_PIN = "975310";

let etat;

/** The owner's data as the next start should see it: the host's tables, awa's own secrets. */
async function instantaneCourant({ awaActif = true } = {}) {
  const jeton = await connecterBinta();
  const snap = await etat.hote.api("/api/wifi/snapshot", { jeton });
  const awaMaj = {
    ...awa,
    actif: awaActif,
    premier_acces: false,
    sel_hex: etat.selAwa,
    pin_hash_hex: empreinte(NOUVEAU_PIN, etat.selAwa),
    mot_de_passe_hash_hex: empreinte(NOUVEAU_MDP, etat.selAwa),
  };
  return instantane({
    comptes: [awaMaj, binta, cheikh],
    tables: snap.json.tables,
  });
}

const connecterBinta = () => jetonHote(etat.hote, binta);

/** Another collaborator changes a record on the host meanwhile. */
const modifierAilleurs = (idFiche, libelle) =>
  modifierSurHote(etat.hote, binta, TABLE, idFiche, {
    libelle_operation: libelle,
  });

const ficheHote = (idFiche) => ficheSurHote(etat.hote, binta, TABLE, idFiche);

/**
 * Saves a marker record from the device and waits until the owner's side has pulled it. The
 * device sends its changes in order and the server hands them on in order, so whatever the
 * device sent before the marker has been pulled too: "nothing arrived" is then a fact, not a
 * guess on how long a send would take.
 */
async function temoinTire(page, libelle) {
  await nouvelleOperation(page, libelle, 100);
  return etat.hote.attendreTirage(
    (m) => m.record?.libelle_operation === libelle,
  );
}

const texte = (testid) => etat.page.locator(id(testid)).textContent();
const messageModule = () =>
  etat.page.locator(`${id("message-info-module")} span`).textContent();

async function ouvrirBudget(page) {
  await page.locator(id("bouton-menu-mobile")).click();
  await page.locator(id("drawer-module1")).click();
  await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
}

async function nouvelleOperation(page, libelle, montant) {
  await page.locator(id("ajouter-module1")).click();
  await page.locator(id("champ-libelle_operation")).fill(libelle);
  await page.locator(id("champ-montant_mvt")).fill(String(montant));
  await page.locator(id("bouton-enregistrer")).click();
  await page.locator(id("formulaire-module1")).waitFor({ state: "detached" });
}

/** The phone's list shows few columns: finds the row through the list's search. */
async function attendreLigne(page, texte, { idFiche } = {}) {
  const recherche = page.locator(id("recherche-module1"));
  await recherche.fill(texte);
  await page
    .locator(`${id("module-module1")}[data-recherche="${texte}"]`)
    .waitFor();
  await page
    .locator(idFiche ? `tr[data-id="${idFiche}"]` : "tr[data-ligne]")
    .first()
    .waitFor();
  await recherche.fill("");
}

async function modifierSurAppareil(page, idFiche) {
  await page
    .locator(`tr[data-id="${idFiche}"] ${id("btn-actions-ligne-module1")}`)
    .click();
  await page.locator(id("modifier-ligne-module1")).click();
  await page.locator(id("formulaire-module1")).waitFor();
}

describe("appareil rejoint en Wi-Fi, contre le serveur réel", () => {
  etat = Object.assign(
    preparerHote(
      instantane({
        comptes: [awa, binta, cheikh],
        invitations: [invitation(awa, CODE)],
        tables: {
          [TABLE]: [
            fiche("r-marche", "Marché", 5000, 3),
            fiche("r-loyer", "Loyer", 60000, 2),
            fiche("r-taxi", "Taxi", 1500, 1),
          ],
        },
      }),
    ),
    { page: null, selAwa: "" },
  );

  test("rejoindre avec un code, premier accès personnalisé, sans crypto.subtle", async () => {
    const contexte = await contexteAppareil(etat.navigateur, TELEPHONE);
    const page = await contexte.newPage();
    etat.page = page;
    const connexions = [];
    const sels = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/api/wifi/login")) connexions.push(r);
      if (r.url().includes("/api/wifi/salt")) sels.push(r);
    });
    await page.goto(`${etat.hote.adresse}/rejoindre-equipe?invite=${CODE}`);
    assert.deepEqual(
      await page.evaluate(() => [
        typeof crypto.subtle,
        typeof crypto.randomUUID,
      ]),
      ["undefined", "undefined"],
    );
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    assert.equal(
      await page.locator(`${id("ecran-rejoindre-equipe")} h1`).textContent(),
      "Rejoindre l'équipe",
    );
    assert.match(
      await page.locator(id("ecran-rejoindre-equipe")).textContent(),
      /KORVEL Pécule Pro · Famille Diallo/,
    );
    assert.equal(await page.locator(id("wifi-input-code")).inputValue(), CODE);

    await page.locator(id("btn-verifier-invitation-wifi")).click();
    await page.locator(id("form-connexion-collaborateur")).waitFor();
    assert.equal(
      await texte("info-rejoindre"),
      "Invitation validée pour Awa Diallo. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.",
    );
    assert.equal(
      await page.locator(id("wifi-login-identifiant")).inputValue(),
      "awa",
    );
    assert.equal(
      await page.locator(id("wifi-login-identifiant")).getAttribute("readonly"),
      "",
    );
    await page.locator(id("bloc-personnalisation-premier-acces")).waitFor();
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await capture(page, "appareil-premier-acces-390.png");

    await page.locator(id("wifi-login-mdp")).fill("depart-awa");
    await page.locator(id("wifi-login-pin")).fill("135790");
    await page.locator(id("wifi-new-mdp")).fill(NOUVEAU_MDP);
    await page.locator(id("wifi-new-mdp-confirm")).fill(NOUVEAU_MDP);
    await page.locator(id("wifi-new-pin")).fill("135790");
    await page.locator(id("wifi-new-pin-confirm")).fill("135790");
    await page.locator(id("btn-connexion-collaborateur-wifi")).click();
    await attendreValeur(
      () => texte("erreur-rejoindre"),
      "Choisissez un PIN personnel différent du PIN initial.",
    );
    assert.equal(connexions.length, 0, "refusé sur l'appareil, rien envoyé");

    await page.locator(id("wifi-new-pin")).fill(NOUVEAU_PIN);
    await page.locator(id("wifi-new-pin-confirm")).fill(NOUVEAU_PIN);
    await page.locator(id("btn-connexion-collaborateur-wifi")).click();
    await page.locator(id("accueil")).waitFor({ timeout: 60_000 });
    // The salt came with the accepted code: the salt route was never asked.
    assert.equal(sels.length, 0);
    assert.equal(
      await texte("statut-wifi-secondaire"),
      "Connecté au Wi-Fi équipe · Awa Diallo (Gestionnaire)",
    );
    await page
      .locator(id("kpi-total-fiches"))
      .filter({ hasText: /^3$/ })
      .waitFor();
    const jeton = await page.evaluate(() =>
      sessionStorage.getItem("korvel-wifi-secondary-token"),
    );
    assert.match(jeton, /^[0-9a-f]{64}$/);

    // The host now holds the new secrets, hashed on the device by the fallback: the same bytes
    // as Node's PBKDF2 over the salt the device drew.
    const sel = (await etat.hote.api("/api/wifi/salt?identifiant=awa")).json;
    etat.selAwa = sel.sel_hex;
    assert.equal(sel.premier_acces, false);
    assert.notEqual(sel.sel_hex, awa.sel_hex);
    const reconnexion = await etat.hote.api("/api/wifi/login", {
      methode: "POST",
      corps: {
        identifiant: "awa",
        pin_hash_hex: empreinte(NOUVEAU_PIN, sel.sel_hex),
        mot_de_passe_hash_hex: empreinte(NOUVEAU_MDP, sel.sel_hex),
      },
    });
    assert.equal(reconnexion.statut, 200, JSON.stringify(reconnexion.json));
    const encore = await etat.hote.api("/api/wifi/rejoindre", {
      methode: "POST",
      corps: { code: CODE },
    });
    assert.deepEqual(encore.json, {
      ok: false,
      erreur: "Cette invitation a déjà été utilisée.",
    });
  });

  test("un enregistrement et une suppression atteignent l'appareil maître", async () => {
    const page = etat.page;
    await ouvrirBudget(page);
    await page.locator('tr[data-id="r-marche"]').waitFor();
    await nouvelleOperation(page, "Savon et riz", 7500);
    assert.equal(await messageModule(), "Enregistrement créé avec succès.");

    const tire = await etat.hote.attendreTirage(
      (m) => m.record?.libelle_operation === "Savon et riz",
    );
    assert.equal(tire.type, "upsert");
    assert.equal(tire.table, TABLE);
    assert.equal(tire.utilisateur, "awa");
    assert.match(tire.op_uuid, UUID_V4);
    assert.equal(tire.record.op_uuid, tire.op_uuid);
    assert.match(tire.record.id, UUID_V4);
    assert.equal(tire.record.montant_mvt, 7500);
    assert.equal(tire.record.version_enregistrement, 1);
    assert.equal(tire.record.est_formation, false);
    await page.locator(`tr[data-id="${tire.record.id}"]`).waitFor();

    // A change the host refuses for its content: its French message, the form kept, nothing queued.
    await page.locator(id("ajouter-module1")).click();
    await page
      .locator(id("champ-libelle_operation"))
      .fill("Notes trop longues");
    await page.locator(id("champ-montant_mvt")).fill("100");
    await page.locator(id("champ-observations")).fill("x".repeat(33000));
    await page.locator(id("bouton-enregistrer")).click();
    await page
      .locator(`${id("message-info-module")} span`)
      .filter({ hasText: "Enregistrement refusé" })
      .waitFor();
    assert.equal(
      await messageModule(),
      "Enregistrement refusé : le champ « observations » dépasse 32768 octets.",
    );
    assert.equal(await page.locator(id("formulaire-module1")).count(), 1);
    assert.deepEqual(
      await page.evaluate(() =>
        JSON.parse(localStorage.getItem("korvel-wifi-offline-queue") ?? "[]"),
      ),
      [],
    );
    // Corrected in the form that stayed open, it goes through.
    await page.locator(id("champ-observations")).fill("Notes courtes");
    await page.locator(id("bouton-enregistrer")).click();
    await page.locator(id("formulaire-module1")).waitFor({ state: "detached" });
    await etat.hote.attendreTirage(
      (m) =>
        m.record?.libelle_operation === "Notes trop longues" &&
        m.record.observations === "Notes courtes",
    );

    await page
      .locator(`tr[data-id="r-taxi"] ${id("btn-actions-ligne-module1")}`)
      .click();
    await page.locator(id("action-supprimer-module1")).click();
    await page.locator(id("confirmer-suppression")).click();
    const suppression = await etat.hote.attendreTirage(
      (m) => m.type === "delete" && m.id === "r-taxi",
    );
    assert.equal(suppression.utilisateur, "awa");
    assert.match(suppression.op_uuid, UUID_V4);
    await page.locator('tr[data-id="r-taxi"]').waitFor({ state: "detached" });
    assert.equal(await ficheHote("r-taxi"), undefined);
  });

  test("les fiches de formation restent dans le stockage de l'appareil ; un rechargement garde la session", async () => {
    const page = etat.page;
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("btn-entrainement")).click();
    await page.locator(id("banniere-formation")).waitFor();
    await page.locator(`${id("module-module1")}[aria-busy="false"]`).waitFor();
    assert.equal(await page.locator("tr[data-ligne]").count(), 0);
    await nouvelleOperation(page, "Exercice de formation", 2500);
    await page.locator("tr[data-ligne]").first().waitFor();
    const locales = await lireTable(page, TABLE);
    assert.deepEqual(
      locales.map((f) => [f.libelle_operation, f.est_formation]),
      [["Exercice de formation", true]],
    );
    await page
      .locator(id("banniere-formation"))
      .getByRole("button", { name: "Revenir au mode opérationnel" })
      .click();
    await page.locator('tr[data-id="r-marche"]').waitFor();
    // Nothing of the exercise reached the owner's side, though a later save did.
    await temoinTire(page, "Témoin après formation");
    assert.equal(
      etat.hote
        .tires()
        .filter((m) => m.record?.libelle_operation === "Exercice de formation")
        .length,
      0,
    );

    await page.reload();
    await page.locator(id("accueil")).waitFor();
    assert.equal(
      await texte("statut-wifi-secondaire"),
      "Connecté au Wi-Fi équipe · Awa Diallo (Gestionnaire)",
    );
    await ouvrirBudget(page);
    await page.locator('tr[data-id="r-marche"]').waitFor();
  });

  test("conflit 409 : garder ma version, puis prendre la version distante", async () => {
    const page = etat.page;
    // Garder ma version locale: the form's base is version 3, the host moved to 4 meanwhile.
    await modifierSurAppareil(page, "r-marche");
    const distante = await modifierAilleurs("r-marche", "Marché central");
    assert.equal(distante.version_enregistrement, 4);
    await page.locator(id("champ-libelle_operation")).fill("Marché du samedi");
    await page.locator(id("bouton-enregistrer")).click();
    const dialogue = page.locator(id("modal-conflits-sync"));
    await dialogue.waitFor();
    assert.match(await dialogue.textContent(), /Conflit Wi-Fi \(HTTP 409\)/);
    const ligne = dialogue
      .locator("tr.differente")
      .filter({ hasText: "Motif / Description" });
    assert.deepEqual(await ligne.locator("td").allTextContents(), [
      "Marché du samedi",
      "Marché central",
    ]);
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await capture(page, "appareil-conflit-390.png");
    await page.locator(id("conflit-garder-local")).click();
    await dialogue.waitFor({ state: "detached" });
    const force = await etat.hote.attendreTirage(
      (m) =>
        m.record?.id === "r-marche" &&
        m.record.libelle_operation === "Marché du samedi",
    );
    assert.equal(force.utilisateur, "awa");
    assert.equal(force.record.version_enregistrement, 5);
    assert.equal(
      (await ficheHote("r-marche")).libelle_operation,
      "Marché du samedi",
    );

    // Prendre la version distante: nothing is sent, the list shows the host's record.
    await modifierSurAppareil(page, "r-loyer");
    await modifierAilleurs("r-loyer", "Loyer décembre");
    await page.locator(id("champ-libelle_operation")).fill("Loyer (appareil)");
    await page.locator(id("bouton-enregistrer")).click();
    await dialogue.waitFor();
    const avant = etat.hote.tires().length;
    await page.locator(id("conflit-prendre-distant")).click();
    await dialogue.waitFor({ state: "detached" });
    await attendreLigne(page, "Loyer décembre", { idFiche: "r-loyer" });
    // The device's next save is pulled, and nothing for that record went before it.
    await temoinTire(page, "Témoin après conflit");
    const apres = etat.hote.tires().slice(avant);
    assert.deepEqual(
      apres
        .filter((m) => m.utilisateur === "awa")
        .map((m) => m.record?.libelle_operation),
      ["Témoin après conflit"],
    );
    assert.equal(
      (await ficheHote("r-loyer")).libelle_operation,
      "Loyer décembre",
    );
  });

  test("trois changements hors ligne rejoués dans l'ordre au retour de l'hôte, le deuxième échouant d'abord", async () => {
    const page = etat.page;
    const redemarrage = await instantaneCourant();
    await etat.hote.arreter();

    for (const n of [1, 2, 3]) {
      await nouvelleOperation(page, `Hors ligne ${n}`, 1000 * n);
      assert.match(
        await messageModule(),
        /^Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi\./,
      );
    }
    assert.equal(
      await texte("statut-wifi-secondaire"),
      "Hors ligne (brouillons locaux actifs) · Awa Diallo (Gestionnaire) · 3 opération(s) en attente",
    );
    assert.equal(
      await page
        .locator(id("banniere-wifi-secondaire"))
        .evaluate((b) => getComputedStyle(b).backgroundColor),
      "rgb(180, 83, 9)",
    );
    for (const n of [1, 2, 3]) await attendreLigne(page, `Hors ligne ${n}`);
    const file = await page.evaluate(() =>
      JSON.parse(localStorage.getItem("korvel-wifi-offline-queue")),
    );
    assert.deepEqual(
      file.map((m) => m.record.libelle_operation),
      ["Hors ligne 1", "Hors ligne 2", "Hors ligne 3"],
    );
    await page.evaluate(() => window.scrollTo(0, 0));
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await capture(page, "appareil-wifi-hors-ligne-390.png");

    // The host comes back, but the second change's first send meets a dropped connection; its
    // second send is held until the state in between has been checked.
    let relacher;
    const retenue = new Promise((ok) => (relacher = ok));
    const envoisDeux = [];
    await page.route("**/api/wifi/mutate", async (route) => {
      const libelle = route.request().postDataJSON().record?.libelle_operation;
      if (libelle === "Hors ligne 2") {
        envoisDeux.push(libelle);
        if (envoisDeux.length === 1) return route.abort("connectionrefused");
        await retenue;
      }
      return route.continue();
    });
    await etat.hote.demarrer(redemarrage);
    await page.locator(id("btn-sync-wifi-maintenant")).click();
    await etat.hote.attendreTirage(
      (m) => m.record?.libelle_operation === "Hors ligne 1",
    );
    await page
      .locator(id("compteur-brouillons-wifi"))
      .filter({ hasText: /^· 2 opération\(s\) en attente$/ })
      .waitFor();
    assert.deepEqual(
      (
        await page.evaluate(() =>
          JSON.parse(localStorage.getItem("korvel-wifi-offline-queue")),
        )
      ).map((m) => m.record.libelle_operation),
      ["Hors ligne 2", "Hors ligne 3"],
    );
    assert.equal(
      etat.hote
        .tires()
        .filter((m) =>
          /^Hors ligne [23]$/.test(m.record?.libelle_operation ?? ""),
        ).length,
      0,
    );

    relacher();
    await page.locator(id("btn-sync-wifi-maintenant")).click();
    await page
      .locator(id("compteur-brouillons-wifi"))
      .waitFor({ state: "detached" });
    await etat.hote.attendreTirage(
      (m) => m.record?.libelle_operation === "Hors ligne 3",
    );
    const ordre = etat.hote
      .tires()
      .map((m) => m.record?.libelle_operation)
      .filter((l) => /^Hors ligne/.test(l ?? ""));
    assert.deepEqual(ordre, ["Hors ligne 1", "Hors ligne 2", "Hors ligne 3"]);
    assert.ok(envoisDeux.length >= 2);
    await page.unroute("**/api/wifi/mutate");
    assert.equal(
      await texte("statut-wifi-secondaire"),
      "Connecté au Wi-Fi équipe · Awa Diallo (Gestionnaire)",
    );
  });

  test("un compte désactivé par le propriétaire déconnecte l'appareil", async () => {
    const page = etat.page;
    const desactive = await instantaneCourant({ awaActif: false });
    await etat.hote.arreter();
    await etat.hote.demarrer(desactive);
    await page.locator(id("btn-sync-wifi-maintenant")).click();
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    assert.equal(
      await texte("erreur-rejoindre"),
      "Ce compte a été révoqué par le Propriétaire.",
    );
    assert.equal(
      await page.evaluate(() =>
        sessionStorage.getItem("korvel-wifi-secondary-token"),
      ),
      null,
    );
    await page.context().close();
  });

  test("cinq minutes sans activité : déconnexion et jeton révoqué sur l'hôte", async () => {
    const actif = await instantaneCourant();
    await etat.hote.arreter();
    await etat.hote.demarrer(actif);
    const contexte = await contexteAppareil(etat.navigateur, TELEPHONE);
    const page = await contexte.newPage();
    etat.page = page;
    await page.clock.install();
    await page.goto(`${etat.hote.adresse}/`);
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    await connexionDirecte(page, {
      identifiant: "awa",
      motDePasse: NOUVEAU_MDP,
      pin: NOUVEAU_PIN,
    });
    const jeton = await page.evaluate(() =>
      sessionStorage.getItem("korvel-wifi-secondary-token"),
    );
    assert.equal(
      (await etat.hote.api("/api/wifi/snapshot", { jeton })).statut,
      200,
    );

    await page.clock.fastForward("04:50");
    await page.locator(id("accueil")).waitFor();
    // Every timer of the next 30 s runs, the refreshes from the host among them, as on a real
    // phone (a jump would run each once): they are no activity, and the check every 15 s ends
    // the session.
    await page.clock.runFor("00:30");
    await page.locator(id("ecran-rejoindre-equipe")).waitFor();
    assert.equal(
      await texte("erreur-rejoindre"),
      "Session Wi-Fi expirée après 5 minutes d'inactivité.",
    );
    const refus = await attendreStatut(
      etat.hote,
      "/api/wifi/snapshot",
      jeton,
      401,
    );
    assert.deepEqual(refus, {
      statut: 401,
      json: { ok: false, erreur: "Session révoquée par le Propriétaire." },
    });
    await contexte.close();
  });

  test("tentatives de connexion bornées par l'hôte : son message en français", async () => {
    const contexte = await contexteAppareil(etat.navigateur, TELEPHONE);
    const page = await contexte.newPage();
    etat.page = page;
    await page.goto(`${etat.hote.adresse}/`);
    await page.locator(id("onglet-connexion-directe")).click();
    await page.locator(id("wifi-login-identifiant")).fill("cheikh");
    await page.locator(id("wifi-login-mdp")).fill("cheikh-2026");
    const bouton = page.locator(id("btn-connexion-collaborateur-wifi"));
    let message = "";
    for (let i = 0; i < 8 && !/^Trop de tentatives/.test(message); i++) {
      await page.locator(id("wifi-login-pin")).fill(String(100000 + i));
      const reponse = page.waitForResponse((r) =>
        r.url().endsWith("/api/wifi/login"),
      );
      await bouton.click();
      await reponse;
      await page
        .locator(`${id("btn-connexion-collaborateur-wifi")}:not([disabled])`)
        .waitFor();
      message = await texte("erreur-rejoindre");
      if (i === 0) assert.equal(message, "Code PIN incorrect.");
    }
    assert.match(
      message,
      /^Trop de tentatives de connexion incorrectes pour cet identifiant\. Réessayez dans \d+ minutes?\.$/,
    );
    await contexte.close();
  });
});

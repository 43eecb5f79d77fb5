// First start, owner creation, session keeping, the lock screen and automatic locking, in
// Chromium against the built interface.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import {
  attendreValeur,
  ajouterComptes,
  compteCollaborateur,
  creerProprietaire,
  deverrouiller,
  id,
  lireTable,
  nouveauDossierProfil,
  ouvrirProfil,
  preparerSuite,
} from "./outils.mjs";

const RAISON_DEMARRAGE =
  "Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.";

const suite = preparerSuite();

describe("first start and owner creation", () => {
  test("creating the owner from step 1 stores the defaults and lands on the home screen", async () => {
    const contexte = await suite.navigateur.newContext({
      viewport: { width: 1280, height: 800 },
    });
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    await page.locator(id("champ-identifiant")).waitFor();
    assert.equal(
      await page.locator("h1").first().textContent(),
      "KORVEL Pécule Pro",
    );
    assert.equal(
      await page.locator(id("champ-identifiant")).inputValue(),
      "proprietaire",
    );
    assert.equal(await page.locator(id("champ-pays")).inputValue(), "CG");
    assert.equal(
      await page
        .locator(`${id("champ-pays")} option[value="CD"]`)
        .textContent(),
      "République démocratique du Congo (+243 — CDF)",
    );

    // Validation, in order, with the form kept as filled.
    await page.locator(id("champ-identifiant")).fill("   ");
    await page.locator(id("bouton-creer-proprietaire")).click();
    await attendreValeur(
      () => page.getByRole("alert").textContent(),
      "L'identifiant Propriétaire est obligatoire.",
    );
    await page.locator(id("champ-identifiant")).fill("  Ana.Mabiala ");
    await page.locator(id("champ-pin")).pressSequentially("12a3-4");
    await attendreValeur(
      () => page.locator(id("champ-pin")).inputValue(),
      "1234",
    );
    await page.locator(id("bouton-creer-proprietaire")).click();
    await attendreValeur(
      () => page.getByRole("alert").textContent(),
      "Le code PIN doit comporter exactement 6 chiffres.",
    );

    // Typed at the end: spaces dropped, the seventh digit refused.
    await page.locator(id("champ-pin")).press("End");
    await page.locator(id("champ-pin")).pressSequentially("5 6 7");
    await attendreValeur(
      () => page.locator(id("champ-pin")).inputValue(),
      "123456",
    );
    // Pasted text keeps its first six digits.
    await page.locator(id("champ-pin")).fill("12 34-56 78");
    await attendreValeur(
      () => page.locator(id("champ-pin")).inputValue(),
      "123456",
    );
    await page.locator(id("bouton-creer-proprietaire")).click();
    await page.locator(id("accueil")).waitFor();
    assert.equal(
      await page.locator("h2").first().textContent(),
      "Tableau de bord — Mon Entreprise",
    );
    assert.equal(
      await page.locator(id("ligne-session")).textContent(),
      "République du Congo · FCFA · Session : Ana.Mabiala (Propriétaire)",
    );
    assert.match(
      await page.locator(id("kpi-id-appareil")).textContent(),
      /^PCL-[0-9A-F]{8}$/,
    );

    const [compte, ...autres] = await lireTable(page, "comptes");
    assert.equal(autres.length, 0);
    assert.equal(compte.identifiant, "Ana.Mabiala");
    assert.equal(compte.nom_complet, "Ana.Mabiala");
    assert.equal(compte.role, "proprietaire");
    assert.equal(compte.actif, true);
    assert.match(compte.sel_hex, /^[0-9a-f]{32}$/);
    assert.equal(compte.mot_de_passe_hash_hex, undefined);
    // The stored hash is PBKDF2-HMAC-SHA-256 of the PIN, checked with Node's own implementation.
    const attendu = (await import("node:crypto"))
      .pbkdf2Sync(
        "123456",
        Buffer.from(compte.sel_hex, "hex"),
        600000,
        32,
        "sha256",
      )
      .toString("hex");
    assert.equal(compte.pin_hash_hex, attendu);

    const [parametre] = await lireTable(page, "parametres");
    assert.deepEqual(parametre, {
      cle: "structure",
      valeur: {
        nomOrganisme: "Mon Entreprise",
        niveaux: [],
        paysCode: "CG",
        devise: "FCFA",
        mentionsDroite: "République du Congo\nDevise : FCFA (XAF)",
        villeSignature: "Brazzaville",
        signataireTitre: "",
        signataireNom: "",
        signataireFonction: "Le Directeur",
        afficherLogo: false,
        apposerSignature: false,
        apposerCachet: false,
      },
    });
    const journal = await lireTable(page, "journal");
    assert.deepEqual(
      journal.map((e) => [e.utilisateur, e.action, e.cible, e.details]),
      [["Ana.Mabiala", "INITIALISATION", "appareil_maitre", "Mon Entreprise"]],
    );
    assert.equal(
      await page.evaluate(() =>
        localStorage.getItem("korvel-assistant-draft-v1"),
      ),
      null,
    );
    assert.equal(
      await page.evaluate(() => sessionStorage.getItem("korvel-session-uid")),
      compte.id,
    );
    await contexte.close();
  });

  test("restarting in the middle of step 2 reopens step 2 with the typed values and no PIN", async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    await page.locator(id("champ-identifiant")).fill("famille");
    await page.locator(id("champ-pin")).fill("111111");
    await page.locator(id("champ-pays")).selectOption("SN");
    await page.getByRole("button", { name: "Configurer ma structure" }).click();
    await page.locator(id("champ-nom-structure")).fill("Foyer Diallo");
    await page.locator(id("champ-signataire-fonction")).fill("");

    await page.waitForFunction(
      () =>
        JSON.parse(localStorage.getItem("korvel-assistant-draft-v1"))
          .signataireFonction === "",
    );
    const brouillon = JSON.parse(
      await page.evaluate(() =>
        localStorage.getItem("korvel-assistant-draft-v1"),
      ),
    );
    assert.deepEqual(brouillon, {
      etape: 2,
      identifiant: "famille",
      nomOrganisme: "Foyer Diallo",
      paysCode: "SN",
      villeSignature: "Brazzaville",
      signataireNom: "",
      signataireFonction: "",
    });

    await page.reload();
    await page.locator(id("champ-nom-structure")).waitFor();
    assert.equal(
      await page.locator(id("champ-nom-structure")).inputValue(),
      "Foyer Diallo",
    );
    assert.equal(
      await page.locator(id("champ-signataire-fonction")).inputValue(),
      "",
    );
    await page.getByRole("button", { name: "Précédent" }).click();
    await attendreValeur(
      () => page.locator(id("champ-identifiant")).inputValue(),
      "famille",
    );
    assert.equal(await page.locator(id("champ-pays")).inputValue(), "SN");
    assert.equal(await page.locator(id("champ-pin")).inputValue(), "");

    // A cleared function is stored as "Le Responsable".
    await page.locator(id("champ-pin")).fill("111111");
    await page.locator(id("bouton-creer-proprietaire")).click();
    await page.locator(id("accueil")).waitFor();
    const [{ valeur }] = await lireTable(page, "parametres");
    assert.equal(valeur.signataireFonction, "Le Responsable");
    assert.equal(valeur.devise, "FCFA");
    assert.equal(valeur.mentionsDroite, "Sénégal\nDevise : FCFA (XOF)");
    assert.equal(
      await page.locator("h2").first().textContent(),
      "Tableau de bord — Foyer Diallo",
    );
    await contexte.close();
  });
});

describe("session and lock screen", () => {
  test("a reload keeps the session; reopening the application starts locked with the reason", async () => {
    const dossier = nouveauDossierProfil();
    try {
      let contexte = await ouvrirProfil(dossier);
      let page = contexte.pages()[0] ?? (await contexte.newPage());
      await page.goto(suite.serveur.adresse);
      await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
      await page.reload();
      await page.locator(id("accueil")).waitFor();
      assert.equal(await page.locator(id("ecran-connexion")).count(), 0);
      await contexte.close();

      contexte = await ouvrirProfil(dossier);
      page = contexte.pages()[0] ?? (await contexte.newPage());
      await page.goto(suite.serveur.adresse);
      await page.locator(id("ecran-connexion")).waitFor();
      assert.equal(
        await page.locator(id("raison-verrouillage")).textContent(),
        RAISON_DEMARRAGE,
      );
      // One account: a free text field pre-filled with its identifier.
      assert.equal(
        await page
          .locator(id("login-identifiant"))
          .evaluate((el) => el.tagName),
        "INPUT",
      );
      assert.equal(
        await page.locator(id("login-identifiant")).inputValue(),
        "Ana",
      );
      await deverrouiller(page, "Ana", "135790");
      await page.locator(id("accueil")).waitFor();
      await contexte.close();
    } finally {
      fs.rmSync(dossier, { recursive: true, force: true });
    }
  });

  test("unlock messages, a wrong PIN emptying the field, and identifiers matched whatever the case", async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page, {
      identifiant: "Ana.Mabiala",
      pin: "135790",
    });
    await ajouterComptes(page, [
      compteCollaborateur({
        identifiant: "bruno",
        role: "operateur",
        pin: "222222",
        actif: false,
      }),
    ]);
    await page.reload();
    await page.locator(id("bouton-verrouiller")).click();
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(
      await page.locator(id("raison-verrouillage")).textContent(),
      "Session verrouillée manuellement.",
    );
    assert.equal(
      await page.evaluate(() => sessionStorage.getItem("korvel-session-uid")),
      null,
    );

    const pin = page.locator(id("login-pin"));
    const etat = page.locator(id("etat-pin"));
    const erreur = page.locator(id("erreur-connexion"));
    assert.equal(await etat.textContent(), "Saisissez vos 6 chiffres");
    await pin.pressSequentially("1x3 5");
    await attendreValeur(() => pin.inputValue(), "135");
    assert.equal(await etat.textContent(), "3 / 6 chiffres saisis");
    assert.equal(await page.locator(".korvel-pin-points .rempli").count(), 3);

    const cas = [
      ["", "135790", "Sélectionnez ou saisissez votre identifiant."],
      [
        "Ana.Mabiala",
        "1357",
        "Saisissez votre code PIN personnel à 6 chiffres.",
      ],
      ["inconnu", "135790", "Identifiant introuvable sur cet appareil."],
      ["Bruno", "222222", "Ce compte a été révoqué par le Propriétaire."],
    ];
    for (const [identifiant, code, message] of cas) {
      await page.locator(id("login-identifiant")).fill(identifiant);
      await pin.fill(code);
      await page.locator(id("bouton-deverrouiller")).click();
      await attendreValeur(
        () => erreur.textContent(),
        message,
        `${identifiant} / ${code}`,
      );
      assert.equal(await pin.inputValue(), code, "the PIN stays as typed");
    }

    await page.locator(id("login-identifiant")).fill("Ana.Mabiala");
    await attendreValeur(
      () => erreur.count(),
      0,
      "editing a field clears the error",
    );
    await pin.fill("000000");
    await attendreValeur(
      () => etat.textContent(),
      "PIN complet — prêt à déverrouiller",
    );
    await page.locator(id("bouton-deverrouiller")).click();
    await erreur.waitFor();
    assert.equal(
      await erreur.textContent(),
      "Code PIN incorrect. Veuillez réessayer.",
    );
    assert.equal(await pin.inputValue(), "");
    assert.equal(await page.locator(".korvel-pin-points .rempli").count(), 0);

    await deverrouiller(page, "  ana.MABIALA ", "135790");
    await page.locator(id("accueil")).waitFor();
    await contexte.close();
  });

  test('the unlock button is disabled and reads "Vérification..." while the PIN is hashed', async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page, { pin: "135790" });
    await page.locator(id("bouton-verrouiller")).click();
    // Hold the hash back so the busy state can be seen.
    await page.evaluate(() => {
      const origine = crypto.subtle.deriveBits.bind(crypto.subtle);
      window.liberer = null;
      crypto.subtle.deriveBits = (...a) =>
        new Promise((ok) => (window.liberer = () => ok(origine(...a))));
    });
    await page.locator(id("login-pin")).fill("135790");
    await page.locator(id("bouton-deverrouiller")).click();
    const bouton = page.locator(id("bouton-deverrouiller"));
    await page.waitForFunction(() => window.liberer !== null);
    assert.equal(await bouton.textContent(), "Vérification...");
    assert.equal(await bouton.isDisabled(), true);
    assert.equal(
      await page.locator(id("etat-pin")).textContent(),
      "Vérification sécurisée…",
    );
    await page.evaluate(() => window.liberer());
    await page.locator(id("accueil")).waitFor();
    await contexte.close();
  });

  test("with two active accounts the identifier is a list of the active ones only", async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ajouterComptes(page, [
      compteCollaborateur({
        identifiant: "chloe",
        role: "lecteur",
        pin: "333333",
        nom_complet: "Chloé Nkounkou",
      }),
      compteCollaborateur({
        identifiant: "bruno",
        role: "operateur",
        pin: "222222",
        actif: false,
      }),
    ]);
    await page.locator(id("bouton-verrouiller")).click();
    await page.reload();
    await page.locator(id("ecran-connexion")).waitFor();
    const options = await page
      .locator(`${id("login-identifiant")} option`)
      .allTextContents();
    assert.deepEqual(options.sort(), ["Ana (Ana)", "Chloé Nkounkou (chloe)"]);
    await contexte.close();
  });

  test("the lock screen pre-selects the account last unlocked on this device, across restarts", async () => {
    const dossier = nouveauDossierProfil();
    const selection = (page) =>
      page.locator(id("login-identifiant")).inputValue();
    try {
      let contexte = await ouvrirProfil(dossier);
      let page = contexte.pages()[0] ?? (await contexte.newPage());
      await page.goto(suite.serveur.adresse);
      await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
      // The collaborator's id sorts before the owner's, so it is the first active account.
      await ajouterComptes(page, [
        {
          ...compteCollaborateur({
            identifiant: "chloe",
            role: "operateur",
            pin: "333333",
            nom_complet: "Chloé Nkounkou",
          }),
          id: "00000000-0000-4000-8000-000000000000",
        },
      ]);
      await page.reload();
      await page.locator(id("accueil")).waitFor();

      await page.locator(id("bouton-verrouiller")).click();
      await page.locator(id("ecran-connexion")).waitFor();
      await attendreValeur(() => selection(page), "Ana");
      await page.locator(id("login-pin")).fill("135790");
      await page.locator(id("bouton-deverrouiller")).click();
      await page.locator(id("accueil")).waitFor();

      await page.locator(id("bouton-verrouiller")).click();
      await deverrouiller(page, "chloe", "333333");
      await page.locator(id("accueil")).waitFor();
      await page.locator(id("bouton-verrouiller")).click();
      await page.locator(id("ecran-connexion")).waitFor();
      await attendreValeur(() => selection(page), "chloe");
      await contexte.close();

      contexte = await ouvrirProfil(dossier);
      page = contexte.pages()[0] ?? (await contexte.newPage());
      await page.goto(suite.serveur.adresse);
      await page.locator(id("ecran-connexion")).waitFor();
      await attendreValeur(() => selection(page), "chloe");
      await contexte.close();
    } finally {
      fs.rmSync(dossier, { recursive: true, force: true });
    }
  });
});

describe("automatic lock", () => {
  test("15 minutes without activity lock the session at the next 15-second check, not before", async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.clock.install();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page);
    await page.clock.runFor("14:30");
    await page.mouse.click(5, 300);
    await page.clock.runFor("14:59");
    await attendreValeur(
      () => page.locator(id("accueil")).count(),
      1,
      "activity restarted the count",
    );
    await page.clock.runFor("00:16");
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(
      await page.locator(id("raison-verrouillage")).textContent(),
      "Verrouillage automatique après 15 minutes d'inactivité.",
    );
    assert.equal(
      await page.evaluate(() => sessionStorage.getItem("korvel-session-uid")),
      null,
    );
    await contexte.close();
  });

  test("a window hidden 15 minutes locks on its return with the background reason; 14 minutes does not", async () => {
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    await page.clock.install();
    await page.goto(suite.serveur.adresse);
    await creerProprietaire(page);
    const visibilite = (etat) =>
      page.evaluate((e) => {
        Object.defineProperty(document, "visibilityState", {
          value: e,
          configurable: true,
        });
        document.dispatchEvent(new Event("visibilitychange"));
      }, etat);
    // As on a phone that freezes background tabs: the clock is paused so the 15-second check
    // never runs, and setSystemTime moves the time without firing it; only the return from the
    // background is measured.
    const debut = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(debut + 1000);
    await visibilite("hidden");
    await page.clock.setSystemTime(debut + 14 * 60_000);
    await visibilite("visible");
    await page.mouse.click(5, 300);
    await page.locator(id("accueil")).waitFor();

    await visibilite("hidden");
    await page.clock.setSystemTime(debut + 29 * 60_000);
    await visibilite("visible");
    await page.locator(id("ecran-connexion")).waitFor();
    assert.equal(
      await page.locator(id("raison-verrouillage")).textContent(),
      "Verrouillage automatique après 15 minutes en arrière-plan.",
    );
    await contexte.close();
  });
});

describe("pages without crypto.subtle (plain HTTP on a phone)", () => {
  test("owner creation and unlock still hash with the script fallback", async () => {
    const contexte = await suite.navigateur.newContext();
    await contexte.addInitScript(() => {
      Object.defineProperty(globalThis.crypto, "subtle", {
        value: undefined,
        configurable: true,
      });
      Object.defineProperty(globalThis.crypto, "randomUUID", {
        value: undefined,
        configurable: true,
      });
    });
    const page = await contexte.newPage();
    await page.goto(suite.serveur.adresse);
    assert.equal(await page.evaluate(() => crypto.subtle), undefined);
    await creerProprietaire(page, { pin: "975310" });
    await page.locator(id("bouton-verrouiller")).click();
    await deverrouiller(page, "proprietaire", "975310");
    await page.locator(id("accueil")).waitFor({ timeout: 30000 });
    const [compte] = await lireTable(page, "comptes");
    assert.match(
      compte.id,
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    await contexte.close();
  });
});

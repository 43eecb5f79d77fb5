// The team screen in Chromium: creating a collaborator and its invitation, a duplicate
// identifier refused, the invitation's QR code read back by zbarimg from the screen, manual
// code checks, revoking and the lock screen's refusal, accessibility and screenshots.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  finAnimations,
  capture,
  creerProprietaire,
  deverrouiller,
  id,
  lireTable,
  preparerSuite,
  racineUi,
} from "./outils.mjs";

const suite = preparerSuite();

async function nouvellePage(viewport = { width: 1280, height: 800 }) {
  const contexte = await suite.navigateur.newContext({ viewport });
  await contexte.grantPermissions(["clipboard-read", "clipboard-write"], {
    origin: new URL(suite.serveur.adresse).origin,
  });
  const page = await contexte.newPage();
  await page.goto(suite.serveur.adresse);
  return { contexte, page };
}

const message = (page) => page.locator(`${id("message-equipe")} span`);

async function attendreMessage(page, attendu) {
  const ligne = message(page);
  if (attendu instanceof RegExp) {
    await ligne.filter({ hasText: attendu }).waitFor();
  } else {
    await page.waitForFunction(
      ([sel, texte]) => document.querySelector(sel)?.textContent === texte,
      [`${id("message-equipe")} span`, attendu],
    );
  }
  return ligne.textContent();
}

async function ouvrirEquipe(page) {
  await page.locator(id("nav-equipe")).click();
  await page.locator(id("ecran-equipe")).waitFor();
}

async function remplir(
  page,
  { nom, identifiant, mdp = "secret1", pin = "246810", role = "operateur" },
) {
  await page.locator(id("collab-nom")).fill(nom);
  await page.locator(id("collab-id")).fill(identifiant);
  await page.locator(id("collab-mdp")).fill(mdp);
  await page.locator(id("collab-pin")).fill(pin);
  await page.locator(id("collab-role")).selectOption(role);
  await page.locator(id("btn-creer-collab")).click();
}

/** Creates the collaborator and returns the code of its invitation. */
async function creerCollaborateur(page, saisie) {
  await remplir(page, saisie);
  const texte = await attendreMessage(page, /^Collaborateur créé/);
  const [, code] =
    /^Collaborateur créé \(premier accès protégé\)\. Invitation (\d{6}) valable 15 minutes prête\.$/.exec(
      texte,
    );
  return code;
}

/** Serious or critical findings inside the team screen (the frame around it has its own suites). */
async function violationsAxe(page) {
  await page.addScriptTag({
    path: path.join(racineUi, "node_modules/axe-core/axe.min.js"),
  });
  await finAnimations(page);
  const r = await page.evaluate(() =>
    window.axe.run({ include: [['[data-testid="ecran-equipe"]']] }),
  );
  return r.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
    );
}

/** Screenshot of one element as shown, read by zbarimg; the text it found. */
async function lireQr(locator) {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), "qr-ecran-"));
  try {
    const fichier = path.join(dossier, "qr.png");
    await locator.screenshot({ path: fichier });
    return execFileSync("zbarimg", ["-q", "--raw", "-Sbinary", fichier], {
      stdio: ["ignore", "pipe", "ignore"],
    }).toString("utf8");
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
  }
}

const lireMeta = async (page, cle) =>
  (await lireTable(page, "meta")).find((l) => l.cle === cle)?.valeur;
const derniereEntree = async (page) =>
  (await lireTable(page, "journal"))
    .sort((a, b) => a.sequence - b.sequence)
    .at(-1);

describe("team screen", () => {
  test("a link longer than a QR code holds shows why, never a cut code", async () => {
    // Any name under .localhost is this machine: the same server, under a 200-character origin.
    const adresse = new URL(suite.serveur.adresse);
    adresse.hostname = `${"a".repeat(60)}.${"b".repeat(60)}.${"c".repeat(60)}.localhost`;
    const contexte = await suite.navigateur.newContext();
    const page = await contexte.newPage();
    const erreurs = [];
    page.on("pageerror", (e) => erreurs.push(e));
    await page.goto(adresse.href);
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ouvrirEquipe(page);
    const code = await creerCollaborateur(page, {
      nom: "Grâce Nkounkou",
      identifiant: "grace.n",
    });
    const lien = `${adresse.origin}/rejoindre-equipe?invite=${code}`;
    assert.equal(
      await page.locator(id("lien-invitation-genere")).textContent(),
      lien,
    );
    assert.equal(
      await page.locator(id("qr-invitation-refus")).textContent(),
      `Code QR indisponible : ce lien fait ${Buffer.byteLength(lien)} octets et un code QR en porte 192 au plus. Envoyez le lien ou le code d'invitation.`,
    );
    assert.equal(await page.locator(id("qr-invitation-wifi")).count(), 0);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("creates a collaborator with its invitation, message, QR code and copies; refuses a duplicate identifier", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ouvrirEquipe(page);

    await page.locator(id("btn-creer-collab")).click();
    assert.equal(
      await attendreMessage(page, /^Saisissez le nom complet/),
      "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
    );

    await page.locator("input[type=tel]").fill(" +242 06 123 45 67 ");
    const code = await creerCollaborateur(page, {
      nom: "Grâce Nkounkou",
      identifiant: "Grace.N",
      role: "gestionnaire",
    });
    const lien = `${new URL(suite.serveur.adresse).origin}/rejoindre-equipe?invite=${code}`;
    assert.equal(
      await page.locator(id("code-invitation-genere")).textContent(),
      code,
    );
    assert.equal(
      await page.locator(id("lien-invitation-genere")).textContent(),
      lien,
    );
    for (const champ of [
      "collab-nom",
      "collab-id",
      "collab-mdp",
      "collab-pin",
    ]) {
      assert.equal(await page.locator(id(champ)).inputValue(), "", champ);
    }
    assert.equal(
      await page.locator(id("collab-role")).inputValue(),
      "gestionnaire",
    );

    const lignes = (
      await page.locator(id("message-invitation")).textContent()
    ).split("\n");
    assert.equal(lignes.length, 18);
    assert.equal(lignes[2], "Bonjour *Grâce Nkounkou*,");
    assert.equal(
      lignes[7].startsWith("Connectez votre appareil à Wi-Fi Équipe."),
      true,
    );
    assert.equal(lignes[10], lien);
    assert.equal(lignes[11], `Code d'invitation : *${code}*`);
    assert.equal(
      lignes[17],
      "Si votre invitation a expiré, demandez-en une nouvelle à Ana.",
    );

    const grace = (await lireTable(page, "comptes")).find(
      (c) => c.identifiant === "grace.n",
    );
    assert.deepEqual(
      [
        grace.nom_complet,
        grace.role,
        grace.actif,
        grace.premier_acces,
        grace.telephone_whatsapp,
      ],
      ["Grâce Nkounkou", "gestionnaire", true, true, "+242 06 123 45 67"],
    );
    const [invitation] = await lireMeta(page, "invitations_equipe");
    assert.deepEqual(
      [invitation.code, invitation.lien_local, invitation.statut],
      [code, lien, "active"],
    );
    const entree = await derniereEntree(page);
    assert.deepEqual(
      [entree.utilisateur, entree.action, entree.cible, entree.details],
      ["Ana", "AJOUT_COLLABORATEUR", "grace.n", "gestionnaire"],
    );
    const ligne = page.locator(id("compte-grace.n"));
    for (const texte of [
      "Gestionnaire",
      "À personnaliser",
      "Actif",
      "Inviter (15 min)",
      "Révoquer",
    ]) {
      assert.equal(
        await ligne.getByText(texte, { exact: true }).count(),
        1,
        texte,
      );
    }

    // The QR code as drawn on screen, read by a standard reader.
    const qr = page.locator(id("qr-invitation-wifi"));
    assert.equal(await qr.getAttribute("alt"), `QR Code invitation ${code}`);
    assert.deepEqual(
      await qr.boundingBox().then((b) => [b.width, b.height]),
      [176, 176],
    );
    assert.equal(await lireQr(qr), lien);

    await page.locator(id("btn-copier-lien")).click();
    await attendreMessage(
      page,
      "Lien d'invitation exact copié dans le presse-papiers.",
    );
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      lien,
    );
    await page.locator(id("btn-copier-invitation")).click();
    await attendreMessage(
      page,
      "Message d'invitation copié dans le presse-papiers.",
    );
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      lignes.join("\n"),
    );

    // Without the native bridge WhatsApp opens in a new window, addressed to the typed number.
    await contexte.route("https://wa.me/**", (r) => r.abort());
    const [requete] = await Promise.all([
      contexte.waitForEvent("request", (r) =>
        r.url().startsWith("https://wa.me/"),
      ),
      page.locator(id("btn-whatsapp-invitation")).click(),
    ]);
    const url = new URL(requete.url());
    assert.equal(url.origin + url.pathname, "https://wa.me/242061234567");
    assert.equal(url.searchParams.get("text"), lignes.join("\n"));
    await attendreMessage(
      page,
      "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
    );

    await remplir(page, { nom: "Autre Grâce", identifiant: " GRACE.n " });
    assert.equal(
      await attendreMessage(
        page,
        "Cet identifiant existe déjà sur cet appareil.",
      ),
      "Cet identifiant existe déjà sur cet appareil.",
    );
    await remplir(page, { nom: "Faux Ana", identifiant: "aNa" });
    await attendreMessage(
      page,
      "Cet identifiant existe déjà sur cet appareil.",
    );
    assert.equal(await page.locator(id("collab-nom")).inputValue(), "Faux Ana");
    assert.equal((await lireTable(page, "comptes")).length, 2);
    assert.equal((await lireMeta(page, "invitations_equipe")).length, 1);
    await contexte.close();
  });

  test("verifies a code once, refuses it the second time, and issues a fresh invitation on demand", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ouvrirEquipe(page);
    const code = await creerCollaborateur(page, {
      nom: "Grâce Nkounkou",
      identifiant: "grace",
    });
    const champ = page.locator(id("input-rejoindre-code"));

    await champ.fill("12a34");
    await attendreValeur(() => champ.inputValue(), "1234");
    await page.locator(id("btn-valider-code")).click();
    await attendreMessage(page, "Saisissez le code d'invitation à 6 chiffres.");

    const autre = code === "000000" ? "000001" : "000000";
    await champ.fill(autre);
    await page.locator(id("btn-valider-code")).click();
    await attendreMessage(
      page,
      "Aucun code d'invitation correspondant trouvé sur cet appareil maître.",
    );

    await champ.fill(code);
    await page.locator(id("btn-valider-code")).click();
    await attendreMessage(
      page,
      `Invitation ${code} vérifiée et validée pour Grâce Nkounkou (grace). Ce collaborateur peut se connecter.`,
    );
    assert.equal(await champ.inputValue(), "");
    assert.equal(
      (await lireMeta(page, "invitations_equipe"))[0].statut,
      "consommee",
    );
    const entree = await derniereEntree(page);
    assert.deepEqual(
      [entree.utilisateur, entree.action, entree.cible, entree.details],
      ["grace", "INVITATION_VALIDEE", code, "15min_ok"],
    );

    await champ.fill(code);
    await page.locator(id("btn-valider-code")).click();
    await attendreMessage(page, "Cette invitation a déjà été utilisée.");
    assert.equal(
      (await lireTable(page, "journal")).filter(
        (e) => e.action === "INVITATION_VALIDEE",
      ).length,
      1,
    );

    await page.locator(id("btn-inviter-grace")).click();
    const texte = await attendreMessage(
      page,
      /^Nouvelle invitation 15 minutes générée pour Grâce Nkounkou : code \d{6}\.$/,
    );
    const nouveau = texte.slice(-7, -1);
    assert.equal(
      await page.locator(id("code-invitation-genere")).textContent(),
      nouveau,
    );
    assert.deepEqual(
      (await lireMeta(page, "invitations_equipe")).map((i) => [
        i.code,
        i.statut,
      ]),
      [
        [nouveau, "active"],
        [code, "consommee"],
      ],
    );
    await contexte.close();
  });

  test("a revoked collaborator is refused by the lock screen, and let in again once reactivated", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ouvrirEquipe(page);
    await creerCollaborateur(page, {
      nom: "Bob Mavoungou",
      identifiant: "bob",
      pin: "111222",
    });

    await page.locator(id("btn-revoquer-bob")).click();
    await attendreMessage(page, "Accès de bob révoqué immédiatement.");
    const ligne = page.locator(id("compte-bob"));
    assert.equal(await ligne.getByText("Révoqué", { exact: true }).count(), 1);
    assert.equal(await page.locator(id("btn-inviter-bob")).count(), 0);
    assert.equal(await page.locator(id("btn-reactiver-bob")).count(), 1);
    const entree = await derniereEntree(page);
    assert.deepEqual(
      [entree.action, entree.cible, entree.details],
      ["REVOCATION_COLLAB", "bob", "operateur"],
    );

    await page.locator(id("bouton-verrouiller")).click();
    await page.locator(id("ecran-connexion")).waitFor();
    // Only Ana is active: the identifier is typed, and bob is found to be refused.
    await deverrouiller(page, "bob", "111222");
    assert.equal(
      await page.locator(id("erreur-connexion")).textContent(),
      "Ce compte a été révoqué par le Propriétaire.",
    );

    await deverrouiller(page, "Ana", "135790");
    await page.locator(id("accueil")).waitFor();
    await ouvrirEquipe(page);
    await page.locator(id("btn-reactiver-bob")).click();
    await attendreMessage(page, "Compte bob réactivé.");
    assert.equal((await derniereEntree(page)).action, "REACTIVATION_COLLAB");

    await page.locator(id("bouton-verrouiller")).click();
    await deverrouiller(page, "bob", "111222");
    await page.locator(id("accueil")).waitFor();
    assert.match(
      await page.locator(id("ligne-session")).textContent(),
      /Session : Bob Mavoungou \(Opérateur\)$/,
    );
    assert.equal(await page.locator(id("nav-equipe")).count(), 0);
    await contexte.close();
  });

  test("passes axe in both themes on desktop and phone; screenshots", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    await ouvrirEquipe(page);
    await creerCollaborateur(page, {
      nom: "Grâce Nkounkou",
      identifiant: "grace",
    });
    await creerCollaborateur(page, {
      nom: "Jean-Baptiste Loubaki",
      identifiant: "jb",
      role: "lecteur",
    });
    await page.locator(id("btn-revoquer-jb")).click();
    await attendreMessage(page, "Accès de jb révoqué immédiatement.");

    for (const [largeur, hauteur, nom] of [
      [1280, 800, "bureau"],
      [390, 844, "telephone"],
    ]) {
      await page.setViewportSize({ width: largeur, height: hauteur });
      for (const theme of ["clair", "sombre"]) {
        await page.evaluate(
          (t) => document.documentElement.setAttribute("data-theme", t),
          theme,
        );
        // Colours ease into the new theme: judge contrast once they have settled.
        await page.waitForFunction(() =>
          document.getAnimations().every((a) => a.playState !== "running"),
        );
        assert.deepEqual(await violationsAxe(page), [], `${nom} ${theme}`);
        await page.evaluate(() => window.scrollTo(0, 0));
        await capture(page, `equipe-${nom}-${theme}-haut.png`);
        await page.locator(id("bloc-invitation")).scrollIntoViewIfNeeded();
        await capture(page, `equipe-${nom}-${theme}-invitation.png`);
        await page.locator(id("table-comptes")).scrollIntoViewIfNeeded();
        await capture(page, `equipe-${nom}-${theme}-comptes.png`);
      }
    }
    // The QR code stays readable on its white panel in the dark theme and at phone width.
    const qr = page.locator(id("qr-invitation-wifi"));
    assert.match(await lireQr(qr), /\/rejoindre-equipe\?invite=\d{6}$/);
    await contexte.close();
  });
});

// The main frame in Chromium: back stack, menus by role, themes per account, home counts and
// examples, the display settings, the journal screen, and screenshots of the home screen.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  attendreValeur,
  ajouterComptes,
  capture,
  compteCollaborateur,
  creerProprietaire,
  deverrouiller,
  id,
  preparerSuite,
} from "./outils.mjs";

const suite = preparerSuite();

async function nouvellePage(viewport = { width: 1280, height: 800 }) {
  const contexte = await suite.navigateur.newContext({ viewport });
  const page = await contexte.newPage();
  await page.goto(suite.serveur.adresse);
  return { contexte, page };
}

const ecranCourant = (page) =>
  page.locator(".korvel-app").getAttribute("data-ecran");

/** Owner plus a reader and a manager, then back on the lock screen with the team loaded. */
async function equipe(page) {
  await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
  const lecteur = compteCollaborateur({
    identifiant: "chloe",
    role: "lecteur",
    pin: "333333",
    nom_complet: "Chloé Nkounkou",
  });
  const gestionnaire = compteCollaborateur({
    identifiant: "gael",
    role: "gestionnaire",
    pin: "444444",
  });
  await ajouterComptes(page, [lecteur, gestionnaire]);
  await page.locator(id("bouton-verrouiller")).click();
  await page.reload();
  await page.locator(id("ecran-connexion")).waitFor();
  return { lecteur, gestionnaire };
}

describe("navigation", () => {
  test("module 2, module 3, journal, then Back returns to module 3, module 2 and home, where Back is gone", async () => {
    const { contexte, page } = await nouvellePage({ width: 820, height: 1000 });
    await creerProprietaire(page);
    await page.locator(id("nav-module2")).click();
    await page.locator(id("module-module2")).waitFor();
    await page.locator(id("nav-module3")).click();
    await page.locator(id("nav-journal")).click();
    await page.locator(id("ecran-journal")).waitFor();
    assert.equal(
      await page.locator(`${id("barre-contextuelle-ecran")} h2`).textContent(),
      "Journal d'audit SHA-256",
    );

    const vus = [];
    for (let i = 0; i < 3; i++) {
      await page.locator(id("btn-retour-header")).click();
      const ecran = await ecranCourant(page);
      vus.push(
        ecran === "module"
          ? await page
              .locator('[data-testid^="module-"]')
              .getAttribute("data-testid")
          : ecran,
      );
    }
    assert.deepEqual(vus, ["module-module3", "module-module2", "accueil"]);
    assert.equal(await page.locator(id("btn-retour-header")).count(), 0);
    await contexte.close();
  });

  test("the context bar goes back and home; the home button empties the stack", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page);
    await page.locator(id("nav-module4")).click();
    await page.locator(id("bouton-parametres")).click();
    await page.locator(id("btn-retour-contextuel")).click();
    await attendreValeur(() => ecranCourant(page), "module");
    await page.locator(id("nav-journal")).click();
    await page.locator(id("btn-accueil-contextuel")).click();
    await attendreValeur(() => ecranCourant(page), "accueil");
    // Desktop: the side bar folds away and comes back.
    await page.getByRole("button", { name: "Masquer menu" }).click();
    await page.locator(id("nav-accueil")).waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Afficher menu" }).click();
    await page.locator(id("nav-accueil")).waitFor();
    await contexte.close();
  });

  test("phone: bottom bar, the two menus closing each other, and the menus closing on a move", async () => {
    const { contexte, page } = await nouvellePage({ width: 390, height: 844 });
    await creerProprietaire(page);
    const bas = page.locator(id("barre-navigation-bas"));
    assert.deepEqual(
      await bas.locator("button span:not(.korvel-icone)").allTextContents(),
      ["Budget & Dépenses", "Épargne & Réserves", "Biens & Projets", "Plus"],
    );
    assert.equal(await page.locator(".korvel-barre-laterale").count(), 0);
    assert.equal(
      await page.locator(id("bouton-theme")).count(),
      0,
      "no theme button in the header on phones",
    );

    await page.locator(id("bouton-menu-mobile")).click();
    await attendreValeur(
      () => page.locator(id("drawer-modules")).getAttribute("aria-label"),
      "Menu principal",
    );
    await page.locator(id("btn-nav-plus")).click();
    await page.locator(id("drawer-modules")).waitFor({ state: "detached" });
    assert.deepEqual(
      await page.locator(`${id("drawer-plus")} h3`).allTextContents(),
      ["Autres modules", "Administration & Outils", "Affichage & Session"],
    );
    await page.locator(id("plus-module5")).click();
    await page.locator(id("drawer-plus")).waitFor({ state: "detached" });
    await page.locator(id("module-module5")).waitFor();

    // Off its list view the module screen has no bottom bar.
    await page.locator(id("ajouter-module5")).click();
    await page.locator(id("formulaire-module5")).waitFor();
    assert.equal(await bas.count(), 0);
    await page.locator(id("btn-retour-vue-module")).click();
    await bas.waitFor();

    // A focused text box hides the bottom bar until focus leaves it.
    await page.locator(id("recherche-module5")).focus();
    await bas.waitFor({ state: "detached" });
    assert.equal(
      await page.evaluate(() =>
        document.documentElement.classList.contains("korvel-kb-open"),
      ),
      true,
    );
    await page.locator(id("recherche-module5")).blur();
    await bas.waitFor();

    // The journal has no bottom bar.
    await page.locator(id("btn-nav-plus")).click();
    await page.locator(id("plus-journal")).click();
    await bas.waitFor({ state: "detached" });
    await page.locator(id("btn-retour-contextuel")).click();
    await page.locator(id("module-module5")).waitFor();
    await contexte.close();
  });
});

describe("unsaved-input guard and training banner", () => {
  test('leaving a record form with unsaved input asks first; "Continuer" keeps the input, "Quitter" moves', async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page);
    await page.locator(id("nav-module1")).click();
    await page.locator(id("ajouter-module1")).click();
    await page.locator(id("champ-observations")).fill("Loyer de décembre");
    await page.locator(id("nav-journal")).click();

    const dialogue = page.locator(id("modal-protection-nav"));
    await dialogue.waitFor();
    assert.equal(
      await dialogue.getAttribute("aria-label"),
      "Quitter le formulaire en cours",
    );
    assert.equal(
      await dialogue.locator("h2").textContent(),
      "Modifications non enregistrées",
    );
    assert.equal(
      await dialogue.locator("p").textContent(),
      "Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans enregistrer ?",
    );
    await dialogue.getByRole("button", { name: "Continuer la saisie" }).click();
    await dialogue.waitFor({ state: "detached" });
    assert.equal(
      await page.locator(id("champ-observations")).inputValue(),
      "Loyer de décembre",
    );

    // Through a menu this time (tablet width), then leave for real.
    await page.setViewportSize({ width: 820, height: 1000 });
    await page.locator(id("bouton-menu-mobile")).click();
    await page.locator(id("drawer-journal")).click();
    await dialogue.waitFor();
    assert.equal(
      await page.locator(id("drawer-modules")).count(),
      0,
      "the guard closes the menus",
    );
    await dialogue
      .getByRole("button", { name: "Quitter sans enregistrer" })
      .click();
    await page.locator(id("ecran-journal")).waitFor();
    // The move went through the stack: Back returns to the module, on its list.
    await page.locator(id("btn-retour-contextuel")).click();
    await page.locator(id("module-module1")).waitFor();
    assert.equal(await page.locator(id("champ-observations")).count(), 0);
    await contexte.close();
  });

  test('training mode shows its banner until "Revenir au mode opérationnel"', async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page);
    await page.locator(id("nav-module2")).click();
    await page.locator(id("ajouter-module2")).click();
    await page.locator(id("btn-entrainement")).click();
    const banniere = page.locator(id("banniere-formation"));
    await banniere.waitFor();
    assert.match(
      await banniere.textContent(),
      /^Mode formation — Données fictives isolées/,
    );
    await banniere
      .getByRole("button", { name: "Revenir au mode opérationnel" })
      .click();
    await banniere.waitFor({ state: "detached" });
    await contexte.close();
  });
});

test("compact header title shrinks to fit a 340-pixel window, never below 10 px", async () => {
  const { contexte, page } = await nouvellePage({ width: 340, height: 640 });
  await creerProprietaire(page);
  const titre = page.locator(id("titre-app-header"));
  const mesure = await titre.evaluate((el) => ({
    taille: parseFloat(getComputedStyle(el).fontSize),
    deborde: el.scrollWidth - el.clientWidth,
  }));
  assert.ok(
    mesure.taille < 16.5 && mesure.taille >= 10,
    JSON.stringify(mesure),
  );
  assert.ok(mesure.deborde <= 0.5, JSON.stringify(mesure));
  await contexte.close();
});

describe("roles", () => {
  test("a reader sees no settings, team or journal entry, and no examples button", async () => {
    const { contexte, page } = await nouvellePage();
    await equipe(page);
    await deverrouiller(page, "chloe", "333333");
    await page.locator(id("accueil")).waitFor();
    assert.equal(
      await page.locator(id("ligne-session")).textContent(),
      "République du Congo · FCFA · Session : Chloé Nkounkou (Lecteur)",
    );
    for (const absent of [
      "nav-journal",
      "nav-equipe",
      "bouton-parametres",
      "charger-exemples-accueil",
    ]) {
      assert.equal(await page.locator(id(absent)).count(), 0, absent);
    }
    assert.equal(
      await page.locator(id("bouton-verrouiller")).getAttribute("title"),
      "Verrouiller (chloe)",
    );

    await page.setViewportSize({ width: 390, height: 844 });
    await page.locator(".korvel-puce").first().waitFor();
    assert.deepEqual(await page.locator(".korvel-puce").allTextContents(), [
      "République du Congo · FCFA",
      "Chloé Nkounkou (Lecteur)",
    ]);
    await page.locator(id("bouton-menu-mobile")).click();
    const entrees = (menu) =>
      page
        .locator(`${id(menu)} button`)
        .evaluateAll((b) => b.map((x) => x.dataset.testid));
    await attendreValeur(
      () => entrees("drawer-modules"),
      [
        "drawer-accueil",
        "drawer-module1",
        "drawer-module2",
        "drawer-module3",
        "drawer-module4",
        "drawer-module5",
        // Training, help and about are open to every role.
        "drawer-formation",
        "drawer-aide",
        "drawer-apropos",
        "drawer-theme",
        "drawer-verrouiller",
      ],
    );
    await page.locator(id("btn-nav-plus")).click();
    await attendreValeur(
      () => entrees("drawer-plus"),
      [
        "plus-module4",
        "plus-module5",
        "plus-accueil",
        "plus-formation",
        "plus-aide",
        "plus-apropos",
        "plus-theme",
        "plus-verrouiller",
      ],
    );
    await contexte.close();
  });

  test("a manager sees the journal but neither settings nor team", async () => {
    const { contexte, page } = await nouvellePage();
    await equipe(page);
    await deverrouiller(page, "gael", "444444");
    await page.locator(id("accueil")).waitFor();
    assert.equal(await page.locator(id("nav-journal")).count(), 1);
    assert.equal(await page.locator(id("bouton-parametres")).count(), 0);
    assert.equal(await page.locator(id("nav-equipe")).count(), 0);
    await contexte.close();
  });
});

describe("themes and display preferences", () => {
  test("an account whose own theme is dark sees it even on a light device; toggling writes both keys", async () => {
    const { contexte, page } = await nouvellePage();
    const { lecteur } = await equipe(page);
    await page.evaluate((cle) => {
      localStorage.setItem("korvel-theme", "clair");
      localStorage.setItem(cle, "sombre");
    }, `korvel-theme-${lecteur.id}`);
    await page.reload();
    await page.locator(id("ecran-connexion")).waitFor();
    const theme = () =>
      page.evaluate(() => document.documentElement.getAttribute("data-theme"));
    assert.equal(await theme(), "clair");
    await deverrouiller(page, "chloe", "333333");
    await page.locator(id("accueil")).waitFor();
    assert.equal(await theme(), "sombre");
    assert.equal(
      await page.locator(id("bouton-theme")).getAttribute("aria-label"),
      "Changer de thème",
    );

    await page.locator(id("bouton-theme")).click();
    await page.waitForFunction(
      () => document.documentElement.getAttribute("data-theme") === "clair",
    );
    const cles = await page.evaluate(
      (c) => [localStorage.getItem("korvel-theme"), localStorage.getItem(c)],
      `korvel-theme-${lecteur.id}`,
    );
    assert.deepEqual(cles, ["clair", "clair"]);

    // The owner has no theme of their own: the device value applies.
    await page.evaluate(() => localStorage.setItem("korvel-theme", "sombre"));
    await page.locator(id("bouton-verrouiller")).click();
    await deverrouiller(page, "Ana", "135790");
    await page.locator(id("accueil")).waitFor();
    assert.equal(await theme(), "sombre");
    await contexte.close();
  });

  test("sliders apply and store the form display preferences; reset restores the profile defaults", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page);
    const [compte] = await page.evaluate(() => [
      sessionStorage.getItem("korvel-session-uid"),
    ]);
    await page.locator(id("bouton-parametres")).click();
    const section = page.locator(id("param-affichage"));
    assert.equal(
      await section.locator("h3").textContent(),
      "Affichage des formulaires, sauvegardes chiffrées et exemples",
    );
    await page.locator(id("slider-hauteur-champs")).fill("52");
    await page.locator(id("slider-espacement-libelle")).fill("12");
    await section.getByText("Hauteur (52 px)").waitFor();
    await section.getByText("Écart libellé (12 px)").waitFor();
    const variables = () =>
      page.evaluate(() => [
        document.documentElement.style.getPropertyValue(
          "--korvel-field-height",
        ),
        document.documentElement.style.getPropertyValue("--korvel-label-gap"),
      ]);
    assert.deepEqual(await variables(), ["52px", "12px"]);
    const stocke = await page.evaluate(
      (c) => [
        localStorage.getItem("korvel-form-affichage"),
        localStorage.getItem(`korvel-form-affichage-${c}`),
      ],
      compte,
    );
    for (const texte of stocke) {
      assert.deepEqual(JSON.parse(texte), {
        hauteurChampPx: 52,
        espacementLibellePx: 12,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
    assert.equal(
      await page.locator(`${id("apercu-reglages-form")} input`).inputValue(),
      "Saisie confortable 16 px — hauteur et espacement appliqués",
    );
    assert.equal(
      await page
        .locator(`${id("apercu-reglages-form")} input`)
        .evaluate((el) => el.getBoundingClientRect().height),
      52,
    );

    await page.locator(id("btn-reset-reglages-form")).click();
    assert.deepEqual(await variables(), ["44px", "8px"]);

    // Compact profile: its own key, defaults and units.
    await page.setViewportSize({ width: 390, height: 844 });
    await page
      .locator(id("btn-reset-reglages-form"))
      .getByText("Rétablir par défaut (40 dp / 2 dp)")
      .waitFor();
    assert.deepEqual(await variables(), ["40px", "2px"]);
    await section.getByText("Hauteur (40 dp)").waitFor();
    await contexte.close();
  });
});

describe("home, examples and journal", () => {
  test("examples from home and settings, counts, and the journal with its verification", async () => {
    const { contexte, page } = await nouvellePage();
    await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
    assert.equal(await page.locator(id("kpi-total-fiches")).textContent(), "0");
    assert.equal(
      await page.locator("h3.korvel-sous-titre").textContent(),
      "Accès rapide aux cinq modules",
    );
    await page.locator(id("charger-exemples-accueil")).click();
    await page
      .locator(id("charger-exemples-accueil"))
      .waitFor({ state: "detached" });
    const total = Number(
      await page.locator(id("kpi-total-fiches")).textContent(),
    );
    const badges = (await page.locator(".korvel-badge").allTextContents()).map(
      Number,
    );
    assert.ok(total > 0);
    assert.equal(badges.length, 5);
    assert.equal(
      badges.reduce((a, b) => a + b, 0),
      total,
    );

    await page.locator(id("bouton-parametres")).click();
    await page.locator(id("btn-generer-exemples")).click();
    await attendreValeur(
      () => page.locator(`${id("message-parametres")} span`).textContent(),
      "0 exemples créés.",
    );
    await page.locator(id("btn-effacer-exemples")).click();
    await page
      .getByText(
        `${total} exemples supprimés (vos fiches réelles sont préservées).`,
      )
      .waitFor();
    await page
      .locator(id("message-parametres"))
      .getByRole("button", { name: "Fermer" })
      .click();
    await page.locator(id("message-parametres")).waitFor({ state: "detached" });
    await page.locator(id("btn-accueil-contextuel")).click();
    await attendreValeur(
      () => page.locator(id("kpi-total-fiches")).textContent(),
      "0",
    );
    assert.equal(await page.locator(id("charger-exemples-accueil")).count(), 1);

    await page.locator(id("nav-journal")).click();
    const lignes = page.locator(`${id("ecran-journal")} tbody tr`);
    await lignes.first().waitFor();
    const actions = await lignes.evaluateAll((tr) =>
      tr.map((l) => l.children[2].textContent),
    );
    assert.deepEqual(actions, [
      "EFFACEMENT_EXEMPLES",
      "GENERATION_EXEMPLES",
      "GENERATION_EXEMPLES",
      "INITIALISATION",
    ]);
    const premiere = await lignes
      .last()
      .evaluateAll((tr) => [...tr[0].children].map((c) => c.textContent));
    assert.match(premiere[0], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    assert.deepEqual(premiere.slice(1, 4), [
      "Ana",
      "INITIALISATION",
      "appareil_maitre",
    ]);
    assert.match(premiere[4], /^[0-9a-f]{12}$/);

    await page.locator(id("btn-verifier-journal")).click();
    await attendreValeur(
      () => page.locator(id("resultat-journal")).textContent(),
      "Chaîne SHA-256 intacte (4 entrées).",
    );

    // Back onto the journal shows the entries loaded before; the menu loads them again.
    await page.locator(id("bouton-parametres")).click();
    await page.locator(id("btn-generer-exemples")).click();
    await page.locator(id("message-parametres")).waitFor();
    await page.locator(id("btn-retour-contextuel")).click();
    await page.locator(id("ecran-journal")).waitFor();
    assert.equal(await lignes.count(), 4);
    await page.locator(id("nav-journal")).click();
    await page.waitForFunction(
      () =>
        document.querySelectorAll('[data-testid="ecran-journal"] tbody tr')
          .length === 5,
    );
    await page.locator(id("btn-verifier-journal")).click();
    await page.getByText("Chaîne SHA-256 intacte (5 entrées).").waitFor();
    // An entry altered behind the application's back is found at its position.
    await page.evaluate(
      () =>
        new Promise((ok) => {
          const r = indexedDB.open("korvel_com_korvel_pecule");
          r.onsuccess = () => {
            const tx = r.result.transaction("journal", "readwrite");
            const store = tx.objectStore("journal");
            store.getAll().onsuccess = (e) => {
              const entree = e.target.result.find(
                (x) => x.action === "INITIALISATION",
              );
              store.put({ ...entree, details: "Autre nom" });
            };
            tx.oncomplete = () => ok();
          };
        }),
    );
    await page.locator(id("btn-verifier-journal")).click();
    await page.getByText("Anomalie détectée à l'index 0.").waitFor();
    await contexte.close();
  });
});

describe("screenshots", () => {
  for (const [nom, viewport] of [
    ["bureau", { width: 1280, height: 800 }],
    ["telephone", { width: 390, height: 844 }],
  ]) {
    test(`home screen ${nom}, light and dark`, async () => {
      const { contexte, page } = await nouvellePage(viewport);
      await creerProprietaire(page, { identifiant: "Ana", pin: "135790" });
      await page.locator(id("charger-exemples-accueil")).click();
      await page
        .locator(id("charger-exemples-accueil"))
        .waitFor({ state: "detached" });
      await capture(page, `accueil-${nom}-clair.png`);
      await page.evaluate(() => localStorage.setItem("korvel-theme", "sombre"));
      await page.reload();
      await page.locator(id("accueil")).waitFor();
      assert.equal(
        await page.evaluate(() =>
          document.documentElement.getAttribute("data-theme"),
        ),
        "sombre",
      );
      await capture(page, `accueil-${nom}-sombre.png`);
      // Nothing may stick out sideways.
      assert.equal(
        await page.evaluate(
          () => document.documentElement.scrollWidth <= window.innerWidth,
        ),
        true,
      );
      await contexte.close();
    });
  }
});

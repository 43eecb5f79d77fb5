// A phone joined over the Wi-Fi, against the real server, on 15/04/2027: the host's monthly entry
// and credit are proposed on its home and the host's category budget shows; an operator enters
// one proposal and skips another, and the owner's side pulls both changes; a reader sees the
// same proposals and budget with nothing to act on. The operator then enters the credit's
// instalment: the owner's window applies it once, though pulled twice, with the due date moved
// a month on, and the phone says so.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  EXCEPTIONS_PRODUIT,
  attendreValeur,
  demarrerServeur,
  id,
  lireTable,
  verifierAccessibilite,
} from "./outils.mjs";
import { proposition, traiterProposition } from "./module-outils.mjs";
import {
  compte,
  fenetreProprietaire,
  ficheBudget,
  instantane,
  pageAppareil,
  preparerHote,
  rejoindreHote,
  servirPousseProprietaire,
  tirerTroisFois,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
const CREDITS = "credits_remboursements_perso";
const AUJOURDHUI = "2027-04-15T10:00:00";

const MOUSSA = {
  identifiant: "moussa",
  pin: "864209",
  motDePasse: "moussa-2026",
};
const FATOU = { identifiant: "fatou", pin: "246801", motDePasse: "fatou-2026" };
const comptes = [
  compte({ ...MOUSSA, nom_complet: "Moussa Traoré", role: "operateur" }),
  compte({ ...FATOU, nom_complet: "Fatou Sow", role: "lecteur" }),
];

const regle = (idFiche, libelle, montant, jour, autres = {}) =>
  ficheBudget(idFiche, libelle, montant, 2, {
    date_operation: `0${jour}/03/2027`,
    categorie: "Tontine & Cotisation",
    statut: "Charge fixe",
    recurrence_jour: jour,
    ...autres,
  });

const credit = {
  id: "credit",
  op_uuid: "op-credit",
  version_enregistrement: 1,
  cree_le: "2027-01-01T00:00:00.000Z",
  modifie_le: "2027-01-01T00:00:00.000Z",
  est_exemple: false,
  est_formation: false,
  numero_credit: "CRD-A",
  date_prochaine: "10/04/2027",
  organisme_preteur: "Mutuelle du quartier",
  quantite: 10,
  prix_unitaire: 45000,
  montant_total: 450000,
  montant_verse: 90000,
  statut: "En retard",
};

const depart = instantane({
  comptes,
  tables: {
    [TABLE]: [
      regle("tontine", "Cotisation tontine", 25000, 5),
      regle("loyer", "Loyer maison", 60000, 8, {
        categorie: "Loyer / Eau / Électricité",
      }),
      ficheBudget("marche", "Marché", 45000, 1, {
        date_operation: "02/04/2027",
      }),
    ],
    [CREDITS]: [credit],
  },
});
depart.structure.budgets_categories = { "alimentation-marche": 40000 };

const etat = preparerHote(depart);

async function rejoindre(taille, secrets) {
  const { contexte, page, erreurs } = await pageAppareil(
    etat.navigateur,
    taille,
  );
  await page.clock.setFixedTime(AUJOURDHUI);
  await rejoindreHote(page, etat.hote, secrets);
  await page.locator(id("panneau-recurrences")).waitFor();
  return { contexte, page, erreurs };
}

const messageAccueil = (page) =>
  page
    .locator(`${id("message-accueil")} span`)
    .innerText()
    .then((t) => t.trim());

const ligneBudget = (page) =>
  page
    .locator(`${id("categories-mois")} > li[data-slug="alimentation-marche"]`)
    .innerText()
    .then((t) => t.replace(/\s+/g, " ").trim());

describe("monthly proposals and budgets on a joined device", () => {
  test("an operator enters one proposal and skips another; the owner pulls both", async () => {
    const { contexte, page, erreurs } = await rejoindre(
      { width: 390, height: 844 },
      MOUSSA,
    );
    assert.deepEqual(
      await page
        .locator(id("proposition"))
        .evaluateAll((lis) => lis.map((li) => li.dataset.id)),
      ["tontine", "loyer", "credit"],
    );
    // A credit's instalment is entered, never skipped.
    assert.deepEqual(
      await proposition(page, "Mutuelle du quartier")
        .locator("button")
        .allInnerTexts(),
      ["Saisir"],
    );
    // The host's budget reaches the phone; settings are not the phone's to change.
    assert.equal(
      await ligneBudget(page),
      "Alimentation & Marché 45 000 FCFA / 40 000 FCFA Dépassé de 5 000 FCFA",
    );
    assert.equal(
      await page.locator(id("budget-alimentation-marche")).count(),
      0,
    );
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

    await traiterProposition(page, "Cotisation tontine", "proposition-saisir");
    const saisie = await etat.hote.attendreTirage(
      (c) => c.type === "upsert" && c.record?.recurrence_de === "tontine",
    );
    assert.equal(saisie.record.date_operation, "15/04/2027");
    assert.equal(saisie.record.montant_mvt, 25000);
    assert.equal(saisie.record.recurrence_jour, undefined);

    await traiterProposition(page, "Loyer maison", "proposition-ignorer");
    const ignoree = await etat.hote.attendreTirage(
      (c) => c.type === "upsert" && c.record?.id === "loyer",
    );
    assert.equal(ignoree.record.recurrence_ignores, "2027-04");
    assert.equal(ignoree.record.recurrence_jour, 8);
    assert.equal(ignoree.record.libelle_operation, "Loyer maison");
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });

  test("a reader sees the proposals and the budget with nothing to act on", async () => {
    const { contexte, page } = await rejoindre(
      { width: 1280, height: 800 },
      FATOU,
    );
    await proposition(page, "Mutuelle du quartier").waitFor();
    assert.ok((await page.locator(id("proposition")).count()) >= 1);
    assert.equal(
      await page.locator(`${id("panneau-recurrences")} button`).count(),
      0,
    );
    assert.match(await ligneBudget(page), /45 000 FCFA \/ 40 000 FCFA/);
    await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);
    await contexte.close();
  });

  // Last: the owner's snapshot then replaces the host's, the credit no longer due this month.
  test("an operator enters the credit's instalment; the owner applies it once and moves the due date", async () => {
    const serveur = await demarrerServeur();
    const maitre = await fenetreProprietaire(etat.navigateur, serveur.adresse, {
      comptes,
      [CREDITS]: [credit],
    });
    const { contexte, page, erreurs } = await rejoindre(
      { width: 390, height: 844 },
      MOUSSA,
    );
    try {
      await proposition(page, "Mutuelle du quartier")
        .locator(id("proposition-saisir"))
        .click();
      await attendreValeur(
        () => messageAccueil(page),
        "Versement transmis à l'appareil maître : il sera compté dès qu'il l'aura appliqué.",
        "mensualité transmise",
      );
      // Sent, not settled yet: off the panel, so a second tap cannot send it again.
      await proposition(page, "Mutuelle du quartier").waitFor({
        state: "detached",
      });
      const change = await etat.hote.attendreTirage(
        (m) => m.table === "versements",
      );
      assert.deepEqual(
        {
          utilisateur: change.utilisateur,
          table: change.record.table,
          fiche: change.record.fiche_id,
          montant: change.record.montant,
          date: change.record.date,
          echeance: change.record.echeance,
          budget: change.record.inscrire_budget,
        },
        {
          utilisateur: "moussa",
          table: CREDITS,
          fiche: "credit",
          montant: 45000,
          date: "15/04/2027",
          echeance: "10/04/2027",
          budget: true,
        },
      );

      await tirerTroisFois(maitre, change, "mensualité");
      const versements = await lireTable(maitre.page, "versements");
      assert.deepEqual(
        versements.map((v) => [v.fiche_id, v.montant, v.saisi_par, v.echeance]),
        [["credit", 45000, "moussa", "10/04/2027"]],
      );
      const budget = await lireTable(maitre.page, TABLE);
      assert.deepEqual(
        budget.map((b) => [b.type_mouvement, b.montant_mvt, b.date_operation]),
        [["Sortie", 45000, "15/04/2027"]],
      );
      const [fiche] = await lireTable(maitre.page, CREDITS);
      assert.deepEqual(
        [
          fiche.date_prochaine,
          fiche.montant_verse,
          fiche.version_enregistrement,
        ],
        ["10/05/2027", 135000, 2],
      );

      // The owner's snapshot reaches the server: the phone tells the outcome, the credit is no
      // longer due this month.
      await attendreValeur(
        () =>
          JSON.parse(maitre.relais.instantane ?? "{}").tables?.versements
            ?.length,
        1,
        "instantané poussé par le propriétaire",
      );
      await servirPousseProprietaire(etat.hote, maitre.relais);
      await attendreValeur(
        () => messageAccueil(page),
        "Mensualité enregistrée : Mutuelle du quartier (45 000 FCFA), prochaine échéance le 10/05/2027.",
        "issue sur l'appareil",
        30000,
      );
      await proposition(page, "Mutuelle du quartier").waitFor({
        state: "detached",
      });
      assert.deepEqual(erreurs, []);
      assert.deepEqual(maitre.erreurs, []);
    } finally {
      await contexte.close();
      await maitre.contexte.close();
      await serveur.fermer();
    }
  });
});

// A phone joined over the Wi-Fi, against the real server, on 15/04/2027: the host's monthly entry
// and credit are proposed on its home and the host's category budget shows; an operator enters
// one proposal and skips another, and the owner's side pulls both changes; a reader sees the
// same proposals and budget with nothing to act on.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { EXCEPTIONS_PRODUIT, id, verifierAccessibilite } from "./outils.mjs";
import { proposition, traiterProposition } from "./module-outils.mjs";
import {
  compte,
  ficheBudget,
  instantane,
  pageAppareil,
  preparerHote,
  rejoindreHote,
} from "./hote-wifi.mjs";

const TABLE = "budget_depenses_perso";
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
    credits_remboursements_perso: [
      {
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
      },
    ],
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
    // A credit's instalment is a payment, kept on the desktop: the phone shows it, no more.
    assert.equal(
      await proposition(page, "Mutuelle du quartier").locator("button").count(),
      0,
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
});

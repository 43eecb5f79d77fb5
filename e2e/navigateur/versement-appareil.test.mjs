// A payment entered on a joined phone, against the real server: the phone checks it against its
// copy, sends it and lists it as waiting; the owner's window (its pull cycle fed by what the
// server gave the owner's side) applies it with its own rules, once, though pulled three times;
// the phone then shows the owner's outcome.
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
import {
  compte,
  fenetreProprietaire,
  instantane,
  pageAppareil,
  preparerHote,
  rejoindreHote,
  servirPousseProprietaire,
  tirerTroisFois,
} from "./hote-wifi.mjs";
import {
  TELEPHONE,
  champFiche,
  historiqueVersements,
  message,
  ouvrirModule,
  texteNormalise,
} from "./module-outils.mjs";

const DETTES = "dettes_creances_perso";
const AWA = { identifiant: "awa", pin: "135790", motDePasse: "awa-2026" };
const awa = compte({ ...AWA, nom_complet: "Awa Diallo", role: "operateur" });

const creance = {
  id: "creance-cousin",
  op_uuid: "op-creance",
  version_enregistrement: 1,
  cree_le: "2027-01-01T00:00:00.000Z",
  modifie_le: "2027-01-01T00:00:00.000Z",
  est_exemple: false,
  est_formation: false,
  numero_dossier: "DOS-7",
  date_promise: "05/04/2027",
  type_mouvement: "Entrée — Créance (On me doit)",
  nom_tiers: "Cousin Jules",
  montant_attendu: 50000,
  montant_verse: 0,
  reste_a_payer: 50000,
  statut: "En cours",
};

const aujourdhui = () =>
  new Date().toLocaleDateString("fr-FR", {
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
  });

describe("un versement saisi sur un appareil rejoint", () => {
  const etat = preparerHote(
    instantane({ comptes: [awa], tables: { [DETTES]: [creance] } }),
  );

  test("atteint le magasin du propriétaire une seule fois, et l'appareil en montre l'issue", async () => {
    const serveur = await demarrerServeur();
    const maitre = await fenetreProprietaire(etat.navigateur, serveur.adresse, {
      comptes: [awa],
      [DETTES]: [creance],
    });
    const { contexte, page, erreurs } = await pageAppareil(
      etat.navigateur,
      TELEPHONE,
    );
    try {
      await rejoindreHote(page, etat.hote, AWA);
      await ouvrirModule(page, "module5");

      // Above what is left: refused on the phone, nothing sent.
      await page.locator(id("btn-actions-ligne-module5")).first().click();
      await page.locator(id("action-versement-module5")).click();
      await page.locator(id("versement-montant")).fill("50001");
      await page.locator(id("btn-confirmer-versement")).click();
      await attendreValeur(
        () => texteNormalise(page, id("versement-erreur")),
        "Le versement dépasse le reste dû (50 000 FCFA).",
        "dépassement sur l'appareil",
      );
      await page.locator(id("versement-montant")).fill("20000");
      await page.locator(id("btn-confirmer-versement")).click();
      await page
        .locator(id("dialogue-versement"))
        .waitFor({ state: "detached" });
      await attendreValeur(
        () => message(page),
        "Versement transmis à l'appareil maître : il sera compté dès qu'il l'aura appliqué.",
        "versement transmis",
      );

      // The server queued the payment for the owner's side, and lists it waiting.
      const change = await etat.hote.attendreTirage(
        (m) => m.table === "versements",
      );
      assert.equal(
        etat.hote.tires().filter((m) => m.table === "versements").length,
        1,
      );
      assert.deepEqual(
        {
          utilisateur: change.utilisateur,
          table: change.record.table,
          fiche: change.record.fiche_id,
          montant: change.record.montant,
        },
        {
          utilisateur: "awa",
          table: DETTES,
          fiche: creance.id,
          montant: 20000,
        },
      );
      await page.locator(id("btn-actions-ligne-module5")).first().click();
      await page.locator(id("action-ouvrir-module5")).click();
      await attendreValeur(
        () => historiqueVersements(page, "module5"),
        [
          [
            aujourdhui(),
            "20 000 FCFA",
            "Espèces",
            "En attente de l'appareil maître",
          ],
        ],
        "versement en attente sur l'appareil",
      );
      assert.equal(
        await champFiche(page, "module5", "montant_verse"),
        "0 FCFA",
      );
      await verifierAccessibilite(page, EXCEPTIONS_PRODUIT);

      await tirerTroisFois(maitre, change, "versement");
      const versements = await lireTable(maitre.page, "versements");
      assert.deepEqual(
        versements.map((v) => [
          v.id,
          v.fiche_id,
          v.montant,
          v.canal,
          v.saisi_par,
        ]),
        [[change.record.id, creance.id, 20000, "Espèces", "awa"]],
      );
      const [fiche] = await lireTable(maitre.page, DETTES);
      assert.deepEqual(
        [fiche.montant_verse, fiche.reste_a_payer, fiche.statut],
        [20000, 30000, "Partiel"],
      );
      const budget = await lireTable(maitre.page, "budget_depenses_perso");
      assert.deepEqual(
        budget.map((b) => [
          b.type_mouvement,
          b.montant_mvt,
          b.libelle_operation,
        ]),
        [["Entrée", 20000, "Versement — DOS-7 — Cousin Jules"]],
      );
      const journal = (await lireTable(maitre.page, "journal")).filter((e) =>
        e.cible.startsWith("versements:"),
      );
      assert.deepEqual(
        journal.map((e) => [e.utilisateur, e.cible]),
        [["awa", `versements:${change.record.id}`]],
      );
      await ouvrirModule(maitre.page, "module5");
      await maitre.page
        .locator(`${id("liste-module5")} tbody tr[data-ligne]`)
        .first()
        .getByText("Ouvrir", { exact: true })
        .click();
      await attendreValeur(
        () => historiqueVersements(maitre.page, "module5"),
        [[aujourdhui(), "20 000 FCFA", "Espèces", "awa"]],
        "historique du propriétaire",
      );

      // The owner's snapshot reaches the server (a restart on it here): the phone shows the outcome.
      const pousse = await servirPousseProprietaire(etat.hote, maitre.relais);
      assert.equal(pousse.tables.versements.length, 1);
      await attendreValeur(
        () => historiqueVersements(page, "module5"),
        [[aujourdhui(), "20 000 FCFA", "Espèces", "awa"]],
        "historique de l'appareil",
      );
      await attendreValeur(
        () => message(page),
        "Versement de 20 000 FCFA enregistré. Reste dû : 30 000 FCFA. Inscrit au budget du foyer.",
        "issue sur l'appareil",
        30000,
      );
      assert.equal(
        await champFiche(page, "module5", "montant_verse"),
        "20 000 FCFA",
      );
      assert.deepEqual(erreurs, []);
      assert.deepEqual(maitre.erreurs, []);
    } finally {
      await contexte.close();
      await maitre.contexte.close();
      await serveur.fermer();
    }
  });
});

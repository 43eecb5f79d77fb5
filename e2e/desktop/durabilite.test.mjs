// Every write of the interface asks the window's engine (WebKitGTK) for a strict commit, and the
// transaction reports it: the engine then copies the change into the database file on disk
// before it answers.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import {
  BINAIRE_CONSTRUIT,
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "./webdriver.mjs";
import {
  creerCollaborateur,
  creerProprietaire,
  ouvrirEquipe,
} from "./wifi-outils.mjs";
import {
  ECRITURES_DU_PARCOURS,
  LIRE_NOTEES,
  SCRIPT_ESPION,
  verifierEcritures,
} from "../espion-transactions.mjs";

let programme;

after(async () => {
  await programme?.nettoyer();
});

const present = (testid) =>
  `document.querySelector('[data-testid="${testid}"]')`;

async function cliquer(session, testid) {
  await session.cliquer(await session.element(`[data-testid="${testid}"]`));
}

async function saisir(session, testid, texte) {
  const e = await session.element(`[data-testid="${testid}"]`);
  await session.effacer(e);
  await session.saisir(e, texte);
}

test("fiche, réglages, compte et journal : chaque écriture de la fenêtre demande un engagement strict", async () => {
  programme = await preparerProgramme(BINAIRE_CONSTRUIT, "korvel-durabilite-");
  const session = await ouvrirSession(programme.pilote, programme.binaire);
  try {
    await attendre(session, present("ecran-initialisation"), 30000);
    // The driver has no script run before the page's own: the page has only read so far.
    await session.executer(
      `${SCRIPT_ESPION}; arguments[arguments.length - 1](true);`,
    );
    await creerProprietaire(session, "maman", "246810");
    await cliquer(session, "charger-exemples-accueil");
    await attendre(session, `!${present("charger-exemples-accueil")}`, 30000);

    await cliquer(session, "nav-module2");
    await attendre(
      session,
      `document.querySelector('[data-testid="module-module2"][aria-busy="false"]')`,
      30000,
    );
    await cliquer(session, "ajouter-module2");
    await attendre(session, present("champ-intitule_reserve"));
    await saisir(session, "champ-intitule_reserve", "Fonds rentrée");
    await saisir(session, "champ-quantite", "2");
    await saisir(session, "champ-prix_unitaire", "5000");
    await saisir(session, "champ-montant_verse", "10000");
    await cliquer(session, "bouton-enregistrer");
    await attendre(
      session,
      `document.querySelector('[data-testid="message-info-module"] span')?.textContent.trim() === 'Enregistrement créé avec succès.'`,
    );

    await cliquer(session, "bouton-parametres");
    await attendre(session, present("ecran-parametres"));
    await saisir(session, "param-nom-org", "Famille Okemba");
    await cliquer(session, "btn-sauver-structure");
    await attendre(
      session,
      `document.querySelector('[data-testid="message-parametres"]')?.textContent.includes('Identité et préférences documentaires enregistrées.')`,
    );

    await ouvrirEquipe(session);
    await creerCollaborateur(session, {
      nom: "Awa Diallo",
      identifiant: "awa",
      motDePasse: "secret1",
      pin: "135790",
    });

    const notees = await session.executer(
      `arguments[arguments.length - 1](${LIRE_NOTEES});`,
    );
    verifierEcritures(notees, ECRITURES_DU_PARCOURS, { rapporte: true });
    // WebKit says what a transaction has: a read reports the engine's default.
    assert.ok(
      notees.some((t) => t.mode === "readonly" && t.rapportee === "default"),
      JSON.stringify(notees.slice(0, 5)),
    );
  } finally {
    await session.fermer().catch(() => {});
  }
});

// The owner's side of the local network in the real desktop window: the server started from the
// team screen's card, a device simulated by plain HTTP requests, its changes reaching the owner's
// store with their journal entries, nothing lost or doubled when the program is killed, and a
// device revoked from the card.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  BINAIRE_CONSTRUIT,
  RACINE_PROJET,
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "./webdriver.mjs";
import {
  BEN,
  PROPRIETAIRE,
  TABLE_BUDGET,
  activerServeur,
  connecterAppareil,
  creerCollaborateur,
  creerProprietaire,
  deverrouiller,
  envoyer,
  finDeCycle,
  lireBase,
  lireMagasin,
  maitreAvecAppareil,
  messageEquipe,
  ouvrirEquipe,
  upsert,
} from "./wifi-outils.mjs";

const dossierResultats = path.join(
  RACINE_PROJET,
  "e2e",
  "resultats",
  "wifi-maitre",
);
const cheminAxe = path.join(
  RACINE_PROJET,
  "ui",
  "node_modules",
  "axe-core",
  "axe.min.js",
);

const APPAREIL = "Téléphone de Ben";

before(() => fs.mkdirSync(dossierResultats, { recursive: true }));

/** Each test has a program of its own, with its own data: none needs another to have run. */
async function avecProgramme(prefixe, corps) {
  const programme = await preparerProgramme(BINAIRE_CONSTRUIT, prefixe);
  try {
    await corps(programme);
  } finally {
    await programme.nettoyer();
  }
}

const lire = (session) => lireMagasin(session, TABLE_BUDGET);

/** Journal entries of one kind naming one record. */
const entrees = (magasin, action, id) =>
  magasin.journal.filter(
    (e) => e.action === action && e.cible === `${TABLE_BUDGET}:${id}`,
  );

async function attendreFiches(session, ids, delaiMs = 60000) {
  const fin = Date.now() + delaiMs;
  for (;;) {
    const m = await lire(session);
    const presents = new Set(m.fiches.map((f) => f.id));
    if (ids.every((id) => presents.has(id))) return m;
    if (Date.now() > fin)
      assert.fail(
        `records missing after ${delaiMs} ms: ${ids.filter((id) => !presents.has(id)).slice(0, 5)}`,
      );
    await new Promise((r) => setTimeout(r, 200));
  }
}

async function axe(session) {
  const violations = await session.executer(
    `
    const fini = arguments[arguments.length - 1];
    // Transitions first: half-way through one, a text fails its contrast.
    const finies = () => Promise.all(document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
      .map((a) => a.finished.catch(() => undefined)));
    const lancer = () => finies().then(() => window.axe.run(document, { resultTypes: ['violations'] })).then((r) =>
      fini(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .flatMap((v) => v.nodes.map((n) => ({ regle: v.id, cible: n.target.join(' '), html: n.html.slice(0, 160) })))));
    if (window.axe) lancer();
    else { const s = document.createElement('script'); s.textContent = arguments[0]; document.head.append(s); lancer(); }`,
    [fs.readFileSync(cheminAxe, "utf8")],
  );
  // The phone menu button's fixed name, as every browser suite lists it.
  return violations.filter(
    (v) =>
      !(
        v.regle === "label-content-name-mismatch" &&
        v.html.includes("bouton-menu-mobile")
      ),
  );
}

async function capturer(session, nom) {
  fs.writeFileSync(
    path.join(dossierResultats, `${nom}.png`),
    Buffer.from(await session.capture(), "base64"),
  );
}

/** SIGKILL to the program and its helpers, and a fresh driver (the old one still holds its session). */
async function tuerProgramme({ pilote, binaire }) {
  const programmes = pilote.programmes(binaire);
  assert.equal(programmes.length, 1, "one running program");
  await pilote.relancer();
  const enVie = (pid) => {
    try {
      return !/^\d+ \(.*\) Z/.test(
        fs.readFileSync(`/proc/${pid}/stat`, "utf8"),
      );
    } catch {
      return false;
    }
  };
  assert.ok(!programmes.some(enVie), "the program is still running");
}

/**
 * From the commit of the next write to the module's table on, the window behaves as a killed
 * program would: every later write transaction throws (the cycle's next lot, its one-by-one
 * retries, the refusal it would write after repeated failures) and no call reaches the host
 * (nothing is confirmed, the cycle waits for good). Only this window: a restarted program runs
 * without it.
 */
async function arreterApresUnLot(session) {
  await session.executer(
    `
    const [table] = arguments;
    const fini = arguments[arguments.length - 1];
    const ouvrir = IDBDatabase.prototype.transaction;
    let arrete = false;
    IDBDatabase.prototype.transaction = function (noms, mode, ...reste) {
      if (arrete && mode === 'readwrite') throw new DOMException('Programme arrêté.', 'InvalidStateError');
      const tx = ouvrir.call(this, noms, mode, ...reste);
      if (mode === 'readwrite' && [].concat(noms).includes(table))
        tx.addEventListener('complete', () => { arrete = true; });
      return tx;
    };
    // The bridge's page side hands each call to the host as an event on the document: caught
    // before it, the call is never answered.
    window.addEventListener('korvel-pont-appel', (e) => { if (arrete) e.stopImmediatePropagation(); }, true);
    fini(true);`,
    [TABLE_BUDGET],
  );
}

/**
 * The owner, Ben's account and the running server, set up from the window; Ben's device logged
 * in and its first change stored. Answers the device's token and the server's address.
 */
async function maitreAvecPremierChangement(session) {
  const { base, jeton } = await maitreAvecAppareil(session, {
    appareil: APPAREIL,
  });
  const r = await envoyer(base, jeton, upsert("op-pain", "r-pain", "Pain"));
  assert.equal(r.code, 200, JSON.stringify(r.corps));
  await attendreFiches(session, ["r-pain"]);
  return { base, jeton };
}

test(
  "un changement d’un appareil arrive dans le magasin du maître avec son entrée de journal",
  { timeout: 300_000 },
  () =>
    avecProgramme("korvel-wifi-maitre-", async ({ pilote, binaire }) => {
      const session = await ouvrirSession(pilote, binaire);
      try {
        await session.redimensionner(1280, 800);
        await creerProprietaire(session, ...PROPRIETAIRE);
        await ouvrirEquipe(session);
        assert.equal(
          await session.texte(
            await session.element('[data-testid="badge-serveur-wifi"]'),
          ),
          "Serveur Wi-Fi arrêté",
        );
        await creerCollaborateur(session, BEN);
        const { base } = await activerServeur(session);
        const actif =
          /^Partage Wi-Fi local actif sur http:\/\/[\d.]+:\d+\. Vos collaborateurs/;
        assert.match(await messageEquipe(session, actif), actif);
        // The invitation shown after the creation now points at the server.
        assert.match(
          await session.texte(
            await session.element('[data-testid="lien-invitation-genere"]'),
          ),
          /^http:\/\/[\d.]+:\d+\/rejoindre-equipe\?invite=\d{6}$/,
        );

        const jeton = await connecterAppareil(
          base,
          BEN.identifiant,
          BEN.pin,
          BEN.motDePasse,
          APPAREIL,
        );
        const r = await envoyer(
          base,
          jeton,
          upsert("op-pain", "r-pain", "Pain"),
        );
        assert.equal(r.code, 200, JSON.stringify(r.corps));
        const m = await attendreFiches(session, ["r-pain"]);
        assert.deepEqual(
          m.fiches.find((f) => f.id === "r-pain"),
          { id: "r-pain", libelle: "Pain", op_uuid: "op-pain", version: 1 },
        );
        assert.deepEqual(
          entrees(m, "CREATION", "r-pain").map((e) => [
            e.utilisateur,
            e.details,
          ]),
          [["ben", "version=1"]],
        );

        // Its first access (new secrets) reached the owner's store: the accounts table says so.
        await attendre(
          session,
          `document.querySelector('[data-testid="compte-ben"]')?.textContent.includes('Personnalisé')`,
        );
        // The device appears in the card with its account and device label.
        await attendre(
          session,
          `document.querySelector('[data-testid="appareil-ben"]')`,
        );
        const ligne = await session.texte(
          await session.element('[data-testid="appareil-ben"]'),
        );
        assert.match(ligne, /Ben Diallo \(ben\)/);
        assert.match(ligne, new RegExp(APPAREIL));
        assert.match(ligne, /Révoquer cet appareil/);

        for (const [largeur, hauteur] of [
          [1280, 800],
          [390, 844],
        ]) {
          await session.redimensionner(largeur, hauteur);
          for (const theme of ["clair", "sombre"]) {
            await session.executer(
              `document.documentElement.setAttribute('data-theme', ${JSON.stringify(theme)}); window.scrollTo(0, 0); arguments[arguments.length - 1](true);`,
            );
            // Drawn in the new theme: no transition still running.
            await attendre(
              session,
              `document.querySelector('[data-testid="appareil-ben"]') && document.getAnimations().length === 0`,
            );
            await capturer(session, `carte-wifi-${largeur}-${theme}`);
            assert.deepEqual(
              await axe(session),
              [],
              `axe at ${largeur} in the ${theme} theme`,
            );
          }
        }
        await session.redimensionner(1280, 800);

        // A reloaded window finds the running server and resumes its cycle without the toggle.
        await session.naviguer("korvel://app/index.html");
        await attendre(
          session,
          `document.querySelector('[data-testid="accueil"], [data-testid="ecran-connexion"]')`,
          30000,
        );
        const verrouillee = await session.executer(
          `arguments[arguments.length - 1](!!document.querySelector('[data-testid="ecran-connexion"]'))`,
        );
        if (verrouillee) await deverrouiller(session, ...PROPRIETAIRE);
        const apresRechargement = await envoyer(
          base,
          jeton,
          upsert("op-riz", "r-riz", "Riz"),
        );
        assert.equal(
          apresRechargement.code,
          200,
          JSON.stringify(apresRechargement.corps),
        );
        const recharge = await attendreFiches(session, ["r-riz"]);
        assert.equal(entrees(recharge, "CREATION", "r-riz").length, 1);
        // The card learns the server's state from the program, after the screen shows.
        await ouvrirEquipe(session);
        await attendre(
          session,
          `document.querySelector('[data-testid="badge-serveur-wifi"]')?.textContent.startsWith('Actif · http://')`,
        );
      } finally {
        await session.fermer().catch(() => {});
      }
    }),
);

test(
  "programme tué entre le « ok » de l’appareil et le tirage suivant : rien de perdu, rien en double",
  { timeout: 600_000 },
  () =>
    avecProgramme("korvel-wifi-tue-", async (programme) => {
      const { pilote, binaire } = programme;
      let session = await ouvrirSession(pilote, binaire);
      const depart = await maitreAvecPremierChangement(session);
      const { jeton } = depart;
      let { base } = depart;
      // Catch the end of a cycle, send, kill at once.
      await finDeCycle(session);
      const r = await envoyer(base, jeton, upsert("op-lait", "r-lait", "Lait"));
      assert.equal(r.code, 200, JSON.stringify(r.corps));
      await tuerProgramme(programme);

      session = await ouvrirSession(pilote, binaire);
      try {
        await deverrouiller(session, ...PROPRIETAIRE);
        assert.deepEqual(
          (await lire(session)).fiches.map((f) => f.id).sort(),
          ["r-pain"],
          "the change was not pulled before the kill",
        );
        await ouvrirEquipe(session);
        ({ base } = await activerServeur(session));
        const m = await attendreFiches(session, ["r-pain", "r-lait"]);
        assert.equal(entrees(m, "CREATION", "r-lait").length, 1);
        assert.equal(m.fiches.find((f) => f.id === "r-lait").version, 1);

        // Now a batch, killed while the owner is applying it: after its first lot is stored, before
        // the next one and before anything is confirmed. A kill sent when the first lot shows
        // lands wherever the machine has got to by then (on a fast one, past the whole batch), so
        // the window is stopped at that point first and killed afterwards.
        await arreterApresUnLot(session);
        const N = 300;
        const ids = Array.from({ length: N }, (_, i) => `r-lot-${i}`);
        for (let i = 0; i < N; i += 20) {
          const reponses = await Promise.all(
            ids
              .slice(i, i + 20)
              .map((id) =>
                envoyer(base, jeton, upsert(`op-${id}`, id, `Achat ${id}`)),
              ),
          );
          for (const rep of reponses)
            assert.equal(rep.code, 200, JSON.stringify(rep.corps));
        }
        const fin = Date.now() + 60000;
        let vus = 0;
        while (Date.now() < fin) {
          vus = (await lire(session)).fiches.filter((f) =>
            f.id.startsWith("r-lot-"),
          ).length;
          if (vus > 0) break;
          await new Promise((r) => setTimeout(r, 20));
        }
        await tuerProgramme(programme);
        assert.ok(vus > 0, "the batch started to be applied");

        session = await ouvrirSession(pilote, binaire);
        await deverrouiller(session, ...PROPRIETAIRE);
        const stockes = (await lire(session)).fiches
          .map((f) => f.id)
          .filter((id) => id.startsWith("r-lot-"));
        const avant = stockes.length;
        console.log(
          `# batch of ${N}: ${vus} seen applied before the kill, ${avant} stored after it`,
        );
        assert.ok(
          avant < N,
          `the kill came after the whole batch (${avant}/${N}): not a halfway case`,
        );
        assert.equal(avant, vus, "nothing stored after the stop");
        // Stored and never confirmed: each keeps its mark, by which the next pull knows it.
        const marques = (await lireBase(session, { cles: ["meta"] })).cles.meta
          .map(String)
          .filter((k) => k.startsWith("op_distante:op-r-lot-"))
          .map((k) => k.slice("op_distante:op-".length));
        assert.deepEqual(marques.sort(), [...stockes].sort());
        await ouvrirEquipe(session);
        ({ base } = await activerServeur(session));
        const apres = await attendreFiches(
          session,
          ["r-pain", "r-lait", ...ids],
          180000,
        );
        for (const id of ["r-pain", "r-lait", ...ids]) {
          assert.equal(
            entrees(apres, "CREATION", id).length,
            1,
            `one creation entry for ${id}`,
          );
          assert.equal(
            apres.fiches.find((f) => f.id === id).version,
            1,
            `version 1 for ${id}`,
          );
        }
        assert.equal(apres.fiches.length, N + 2);

        // Revocation from the card, of a session the server reloaded from its state file.
        await attendre(
          session,
          `document.querySelector('[data-testid="appareil-ben"] button')`,
          30000,
        );
        await session.cliquer(
          await session.element('[data-testid="appareil-ben"] button'),
        );
        await attendre(
          session,
          `!document.querySelector('[data-testid="appareil-ben"]')`,
        );
        const revoque = `Appareil « ben (${APPAREIL}) » déconnecté et révoqué immédiatement.`;
        assert.equal(await messageEquipe(session, revoque), revoque);
        const refus = await envoyer(
          base,
          jeton,
          upsert("op-apres", "r-apres", "Refusé"),
        );
        assert.deepEqual(
          [refus.code, refus.corps.erreur],
          [401, "Session révoquée par le Propriétaire."],
        );
        const journal = (await lire(session)).journal.filter(
          (e) => e.action === "REVOCATION_APPAREIL_WIFI",
        );
        assert.equal(journal.length, 1);
        assert.equal(journal[0].cible, `ben (${APPAREIL})`);
        assert.match(
          journal[0].details,
          /^session ouverte le \d{4}-\d\d-\d\dT/,
        );
        // Every change confirmed: no mark left once a cycle has run after the last one.
        await finDeCycle(session, 200);
        assert.equal((await lire(session)).marques, 0);
      } finally {
        await session.fermer().catch(() => {});
      }
    }),
);

// The owner's version that a device's change replaced unseen, in the real desktop window: the
// conflict dialog offers both, "Reporter" and a killed program keep the owner's version in the
// store, the next start offers it again, and settling it removes the kept copy.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  BINAIRE_CONSTRUIT,
  attendre,
  ouvrirSession,
  preparerProgramme,
} from "./webdriver.mjs";
import {
  PROPRIETAIRE,
  TABLE_BUDGET,
  cliquer,
  deverrouiller,
  envoyer,
  finDeCycle,
  lireBase,
  maitreAvecAppareil,
  upsert,
} from "./wifi-outils.mjs";

/** The record and the meta keys of kept conflicts, read straight from the owner's IndexedDB. */
async function lireEtat(session) {
  const lu = await lireBase(session, {
    tables: [TABLE_BUDGET],
    cles: ["meta"],
  });
  const fiche = lu[TABLE_BUDGET].find((f) => f.id === "r-pain");
  return {
    libelle: fiche?.libelle ?? null,
    version: fiche?.version_enregistrement ?? null,
    gardes: lu.cles.meta.filter((k) => String(k).startsWith("conflit_wifi:"))
      .length,
  };
}

/**
 * The owner's own edit of the record, stored as a save in the window stores it, without the
 * snapshot push a save from the form triggers: the server still holds the copy before it.
 */
const editionDuProprietaire = (session) =>
  session.executer(`
    const fini = arguments[arguments.length - 1];
    const o = indexedDB.open('korvel_com_korvel_pecule');
    o.onsuccess = () => {
      const db = o.result;
      const tx = db.transaction([${JSON.stringify(TABLE_BUDGET)}], 'readwrite', { durability: 'strict' });
      const table = tx.objectStore(${JSON.stringify(TABLE_BUDGET)});
      const lue = table.get('r-pain');
      lue.onsuccess = () => table.put({ ...lue.result, libelle: 'Pain du matin', op_uuid: 'op-maman',
        version_enregistrement: lue.result.version_enregistrement + 1, modifie_le: new Date().toISOString() });
      tx.oncomplete = () => { db.close(); fini(true); };
      tx.onerror = () => fini(String(tx.error));
    };`);

const dialogue = `document.querySelector('[data-testid="modal-conflits-sync"]')`;
const texteDialogue = (session) =>
  session.executer(
    `arguments[arguments.length - 1](${dialogue}?.innerText.replace(/\\s+/g, ' ') ?? '')`,
  );

async function attendreEtat(session, attendu, delaiMs = 30000) {
  const fin = Date.now() + delaiMs;
  let etat;
  for (;;) {
    etat = await lireEtat(session);
    if (Object.entries(attendu).every(([k, v]) => etat[k] === v)) return etat;
    if (Date.now() > fin)
      assert.fail(
        `store state ${JSON.stringify(etat)}, expected ${JSON.stringify(attendu)}`,
      );
    await new Promise((r) => setTimeout(r, 150));
  }
}

test(
  "la version du maître remplacée par un appareil survit à « Reporter » et à un programme tué, jusqu’au règlement",
  { timeout: 300_000 },
  async () => {
    const programme = await preparerProgramme(
      BINAIRE_CONSTRUIT,
      "korvel-wifi-conflit-",
    );
    const { pilote, binaire } = programme;
    let session = await ouvrirSession(pilote, binaire);
    try {
      const { base, jeton } = await maitreAvecAppareil(session, {
        appareil: "Téléphone de Ben",
      });
      const cree = await envoyer(
        base,
        jeton,
        upsert("op-pain", "r-pain", "Pain"),
      );
      assert.equal(cree.code, 200, JSON.stringify(cree.corps));
      await attendreEtat(session, { libelle: "Pain", version: 1 });

      // Right after a cycle (its snapshot holds version 1): the owner edits, and the device saves
      // on its copy of version 1 before the next cycle pushes the owner's edit to the server.
      await finDeCycle(session);
      assert.equal(await editionDuProprietaire(session), true);
      const change = await envoyer(base, jeton, {
        ...upsert("op-mie", "r-pain", "Pain de mie"),
        base_version: 1,
      });
      assert.equal(change.code, 200, JSON.stringify(change.corps));

      await attendre(session, dialogue, 30000);
      const texte = await texteDialogue(session);
      assert.match(texte, /Pain du matin/);
      assert.match(texte, /Pain de mie/);
      assert.match(
        texte,
        /« Reporter » garde votre version sur cet appareil : elle vous sera proposée à nouveau à la prochaine ouverture de l'application\./,
      );
      assert.deepEqual(await lireEtat(session), {
        libelle: "Pain de mie",
        version: 3,
        gardes: 1,
      });

      await cliquer(session, '[data-testid="conflit-reporter"]');
      await attendre(session, `!${dialogue}`);
      assert.equal((await lireEtat(session)).gardes, 1);

      // The window goes without a word: SIGKILL, then a fresh driver and window on the same data.
      await pilote.relancer();
      session = await ouvrirSession(pilote, binaire);
      await deverrouiller(session, ...PROPRIETAIRE);
      await attendre(session, dialogue, 30000);
      const rouvert = await texteDialogue(session);
      assert.match(rouvert, /Pain du matin/);
      assert.match(rouvert, /Pain de mie/);

      await cliquer(session, '[data-testid="conflit-garder-local"]');
      await attendre(session, `!${dialogue}`);
      assert.deepEqual(await attendreEtat(session, { gardes: 0 }), {
        libelle: "Pain du matin",
        version: 4,
        gardes: 0,
      });
    } finally {
      await session.fermer().catch(() => {});
      await programme.nettoyer();
    }
  },
);

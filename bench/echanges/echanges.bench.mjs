// Backups and packages in a real browser (Chromium), each against its bare reference measured in
// the same page and the same run:
//  - backup export of 5 × 2 000 records (read, JSON, PBKDF2 600 000, AES-256-GCM, file bytes
//    and their Base64 for the file save)
//    against bare PBKDF2 + AES-GCM encryption of the same plaintext bytes; target ≤ 1.5×;
//  - backup restore of that file (parse, PBKDF2, decrypt, checks, one transaction) against bare
//    PBKDF2 + AES-GCM decryption of the same bytes; target ≤ 1.5×;
//  - package import of 10 000 new records (parse, checks, merge, one transaction) against a bare
//    IndexedDB bulk put of the same records in one transaction; target ≤ 2×.
// Medians of REPETITIONS runs. Run from the repository root:  node bench/echanges/echanges.bench.mjs
import path from "node:path";
import { createRequire } from "node:module";
import { lancerNavigateur, racineUi } from "../../e2e/navigateur/outils.mjs";

const REPETITIONS = 3;
const PAR_TABLE = 2000;
const requireUi = createRequire(path.join(racineUi, "package.json"));
const { createServer } = await import(requireUi.resolve("vite"));

const serveur = await createServer({
  root: racineUi,
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0 },
});
await serveur.listen();
const adresse = `http://127.0.0.1:${serveur.httpServer.address().port}/`;
const navigateur = await lancerNavigateur();

try {
  const page = await navigateur.newPage();
  await page.goto(adresse);
  const resultats = await page.evaluate(
    async ({ repetitions, parTable }) => {
      const { ouvrirMagasin } = await import("/src/core/magasin/magasinIdb.ts");
      const { catalogueModules } = await import("/src/core/catalogue.ts");
      const s = await import("/src/exchange/sauvegarde.ts");
      const p = await import("/src/exchange/paquet.ts");
      const f = await import("/src/exchange/fichiers.ts");
      const tables = catalogueModules.map((m) => m.table);
      const mediane = (l) =>
        [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
      const chrono = async (f) => {
        const t = performance.now();
        await f();
        return performance.now() - t;
      };
      const fiche = (table, i) => ({
        id: `${table}-${i}`,
        op_uuid: crypto.randomUUID(),
        version_enregistrement: 1 + (i % 7),
        cree_le: "2026-11-28T09:14:05.123Z",
        modifie_le: "2026-11-29T10:00:00.000Z",
        est_exemple: false,
        numero_mvt: `CAI-${String(i).padStart(5, "0")}`,
        date_operation: "12/11/2026",
        libelle_operation: `Cotisation tontine du quartier n° ${i} et marché`,
        montant_mvt: 1000 + i * 37,
        statut: "Validée",
        observations: "Versement mensuel, à rapprocher du relevé mobile money.",
      });

      // Backup: a store of 5 × 2 000 records.
      let n = 0;
      const m = await ouvrirMagasin({ nom: `bench-sauvegarde-${Date.now()}` });
      for (const t of tables)
        await m.mettreLot(
          t,
          Array.from({ length: parTable }, (_, i) => fiche(t, i)),
        );
      const structure = { nomOrganisme: "Famille Mabiala" };
      const phrase = "phrase de banc d'essai";
      const brut = {
        export: [],
        exportRef: [],
        lecture: [],
        fichier: [],
        restore: [],
        restoreRef: [],
        analyse: [],
        exportComplet: [],
        restoreComplet: [],
      };
      let texte = "";
      let octets;
      for (let r = 0; r < repetitions; r++) {
        brut.export.push(
          await chrono(async () => {
            octets = (await s.preparerSauvegarde(m, structure, phrase)).octets;
            f.octetsVersBase64(octets);
          }),
        );
        const clair = new TextEncoder().encode(
          JSON.stringify(
            await s.construireContenu(m, structure, new Date().toISOString()),
          ),
        );
        const sel = crypto.getRandomValues(new Uint8Array(16));
        const iv = crypto.getRandomValues(new Uint8Array(12));
        const deriver = async () => {
          const base = await crypto.subtle.importKey(
            "raw",
            new TextEncoder().encode(phrase),
            "PBKDF2",
            false,
            ["deriveKey"],
          );
          return crypto.subtle.deriveKey(
            { name: "PBKDF2", hash: "SHA-256", salt: sel, iterations: 600000 },
            base,
            { name: "AES-GCM", length: 256 },
            false,
            ["encrypt", "decrypt"],
          );
        };
        let chiffre;
        brut.exportRef.push(
          await chrono(async () => {
            chiffre = await crypto.subtle.encrypt(
              { name: "AES-GCM", iv },
              await deriver(),
              clair,
            );
          }),
        );
        // Parts of the export and restore outside the bare cipher work.
        brut.lecture.push(
          await chrono(() => s.construireContenu(m, structure, "x")),
        );
        brut.fichier.push(
          await chrono(() => {
            const b = s.octetsFichierSauvegarde({
              version: 1,
              algorithme: "AES-256-GCM",
              kdf: "PBKDF2-SHA-256",
              iterations: 600000,
              sel,
              iv,
              donnees: new Uint8Array(chiffre),
            });
            f.octetsVersBase64(b);
          }),
        );
        texte = new TextDecoder().decode(octets);
        brut.restore.push(
          await chrono(() =>
            s.restaurerDepuisFichier(m, texte, phrase, "bench"),
          ),
        );
        brut.analyse.push(await chrono(() => s.lireEnveloppe(texte)));
        // The same work done bare: the records read, serialised and encrypted; then the file
        // parsed, decrypted and the records written back in one transaction.
        brut.exportComplet.push(
          await chrono(async () => {
            const contenu = {};
            for (const t of tables) contenu[t] = await m.lireTout(t);
            await crypto.subtle.encrypt(
              { name: "AES-GCM", iv },
              await deriver(),
              new TextEncoder().encode(JSON.stringify(contenu)),
            );
          }),
        );
        brut.restoreComplet.push(
          await chrono(async () => {
            JSON.parse(texte);
            const clair2 = await crypto.subtle.decrypt(
              { name: "AES-GCM", iv },
              await deriver(),
              chiffre,
            );
            const contenu = JSON.parse(new TextDecoder().decode(clair2));
            await m.transaction(tables, async (portee) => {
              for (const t of tables) {
                await portee.vider(t);
                await portee.mettreLot(t, contenu[t]);
              }
            });
          }),
        );
        brut.restoreRef.push(
          await chrono(async () => {
            await crypto.subtle.decrypt(
              { name: "AES-GCM", iv },
              await deriver(),
              chiffre,
            );
          }),
        );
        n = clair.length;
      }
      m.fermer();

      // Package import: 10 000 records new to the receiving store.
      const recues = Array.from({ length: parTable * 5 }, (_, i) =>
        fiche(tables[0], i),
      );
      const paquet = JSON.stringify({
        version_format: 1,
        appareil_emetteur: "PCL-0A1B2C3D",
        genere_le: new Date().toISOString(),
        tables: { [tables[0]]: recues },
        tombstones: [],
      });
      brut.import = [];
      brut.importRef = [];
      for (let r = 0; r < repetitions; r++) {
        const a = await ouvrirMagasin({
          nom: `bench-import-${Date.now()}-${r}`,
        });
        brut.import.push(
          await chrono(() =>
            p.importerPaquet(a, p.lirePaquet(paquet), "bench"),
          ),
        );
        a.fermer();
        const b = await ouvrirMagasin({ nom: `bench-ref-${Date.now()}-${r}` });
        brut.importRef.push(
          await chrono(async () => {
            const copie = JSON.parse(paquet).tables[tables[0]];
            await b.mettreLot(tables[0], copie);
          }),
        );
        b.fermer();
      }
      return {
        octetsClairs: n,
        octetsFichier: texte.length,
        medianes: Object.fromEntries(
          Object.entries(brut).map(([k, v]) => [k, mediane(v)]),
        ),
      };
    },
    { repetitions: REPETITIONS, parTable: PAR_TABLE },
  );

  const { medianes: md } = resultats;
  const ligne = (nom, v, ref, cible) =>
    console.log(
      `${nom.padEnd(34)} ${v.toFixed(0).padStart(7)} ms  référence ${ref
        .toFixed(0)
        .padStart(7)} ms  rapport ${(v / ref).toFixed(2)}× (cible ≤ ${cible}×)`,
    );
  console.log(
    `Texte clair ${(resultats.octetsClairs / 1e6).toFixed(2)} Mo, fichier ${(resultats.octetsFichier / 1e6).toFixed(2)} Mo, médianes de ${REPETITIONS} passages`,
  );
  ligne("Export sauvegarde 5 × 2 000", md.export, md.exportRef, 1.5);
  ligne("Restauration sauvegarde 5 × 2 000", md.restore, md.restoreRef, 1.5);
  ligne("Import paquet 10 000 fiches", md.import, md.importRef, 2);
  console.log(
    `Contre le même travail fait à nu (tables lues, JSON, chiffrement ; fichier analysé, déchiffré, tables réécrites en une transaction) :`,
  );
  console.log(
    `  export ${(md.export / md.exportComplet).toFixed(2)}× (${md.exportComplet.toFixed(0)} ms), restauration ${(md.restore / md.restoreComplet).toFixed(2)}× (${md.restoreComplet.toFixed(0)} ms)`,
  );
  console.log(
    `Détail : lecture des 5 tables ${md.lecture.toFixed(0)} ms, octets du fichier + Base64 ${md.fichier.toFixed(0)} ms, analyse JSON du fichier ${md.analyse.toFixed(0)} ms`,
  );
} finally {
  await navigateur.close();
  await serveur.close();
}

// The backup and package steps, run inside the page: bundled with the interface's own modules
// (echanges.bench.mjs builds it) and given as the very same text to Chromium and to the window.
// Each call is one step short enough for a WebDriver script (30 s). The bundle is evaluated again
// for every step, so what steps share is kept on the page's global object.
import { catalogueModules } from "../../ui/src/core/catalogue.ts";
import { ouvrirMagasin } from "../../ui/src/core/magasin/magasinIdb.ts";
import * as f from "../../ui/src/exchange/fichiers.ts";
import * as p from "../../ui/src/exchange/paquet.ts";
import * as s from "../../ui/src/exchange/sauvegarde.ts";

const tables = catalogueModules.map((m) => m.table);
const structure = { nomOrganisme: "Famille Mabiala" };
const phrase = "phrase de banc d'essai";
const etat = (globalThis.korvelBancEchanges ??= {});

const chrono = async (travail) => {
  const t = performance.now();
  await travail();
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

async function deriver(sel) {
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
}

/** A store of 5 tables × `parTable` records to back up. */
export async function preparer({ parTable }) {
  etat.parTable = parTable;
  etat.m = await ouvrirMagasin({ nom: `bench-sauvegarde-${Date.now()}` });
  for (const t of tables)
    await etat.m.mettreLot(
      t,
      Array.from({ length: parTable }, (_, i) => fiche(t, i)),
    );
  return true;
}

/** One round of every backup measure, in ms. */
export async function tourSauvegarde() {
  const { m } = etat;
  const r = {};
  let octets;
  // The user's export: the file's bytes, and their Base64 for the host's file save.
  r.export = await chrono(async () => {
    octets = (await s.preparerSauvegarde(m, structure, phrase)).octets;
    f.octetsVersBase64(octets);
  });
  const clair = new TextEncoder().encode(
    JSON.stringify(
      await s.construireContenu(m, structure, new Date().toISOString()),
    ),
  );
  const sel = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  let chiffre;
  r.exportRef = await chrono(async () => {
    chiffre = await crypto.subtle.encrypt(
      { name: "AES-GCM", iv },
      await deriver(sel),
      clair,
    );
  });
  // Parts of the export and restore outside the bare cipher work.
  r.lecture = await chrono(() => s.construireContenu(m, structure, "x"));
  r.fichier = await chrono(() => {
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
  });
  const texte = new TextDecoder().decode(octets);
  r.restore = await chrono(() =>
    s.restaurerDepuisFichier(m, texte, phrase, "bench"),
  );
  r.analyse = await chrono(() => s.lireEnveloppe(texte));
  // The same work done bare: the records read, serialised and encrypted; then the file parsed,
  // decrypted and the records written back in one transaction.
  r.exportComplet = await chrono(async () => {
    const contenu = {};
    for (const t of tables) contenu[t] = await m.lireTout(t);
    await crypto.subtle.encrypt(
      { name: "AES-GCM", iv },
      await deriver(sel),
      new TextEncoder().encode(JSON.stringify(contenu)),
    );
  });
  r.restoreComplet = await chrono(async () => {
    JSON.parse(texte);
    const clair2 = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv },
      await deriver(sel),
      chiffre,
    );
    const contenu = JSON.parse(new TextDecoder().decode(clair2));
    await m.transaction(tables, async (portee) => {
      for (const t of tables) {
        await portee.vider(t);
        await portee.mettreLot(t, contenu[t]);
      }
    });
  });
  r.restoreRef = await chrono(async () => {
    await crypto.subtle.decrypt(
      { name: "AES-GCM", iv },
      await deriver(sel),
      chiffre,
    );
  });
  r.octetsClairs = clair.length;
  r.octetsFichier = texte.length;
  return r;
}

/** One round of the package import (10 000 records new to the store) and its bare put. */
export async function tourImport() {
  const recues = Array.from({ length: etat.parTable * 5 }, (_, i) =>
    fiche(tables[0], i),
  );
  const paquet = JSON.stringify({
    version_format: 1,
    appareil_emetteur: "PCL-0A1B2C3D",
    genere_le: new Date().toISOString(),
    tables: { [tables[0]]: recues },
    tombstones: [],
  });
  const r = {};
  const a = await ouvrirMagasin({ nom: `bench-import-${Date.now()}` });
  r.import = await chrono(() =>
    p.importerPaquet(a, p.lirePaquet(paquet), "bench"),
  );
  a.fermer();
  const b = await ouvrirMagasin({ nom: `bench-ref-${Date.now()}` });
  r.importRef = await chrono(async () => {
    const copie = JSON.parse(paquet).tables[tables[0]];
    await b.mettreLot(tables[0], copie);
  });
  b.fermer();
  return r;
}

export function terminer() {
  etat.m?.fermer();
  return true;
}

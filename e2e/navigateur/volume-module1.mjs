// Many plausible records of module 1 stored straight into its table, as a restore would: shared by
// the list benches (Chromium and the desktop window) and the browser suite of the list's loading
// phase.

/**
 * Runs inside the page (it is handed to the page as it stands, so it uses nothing from here):
 * stores records `debut` to `debut + total - 1` in one transaction.
 */
export async function remplirTable({ debut, total }) {
  const mots = [
    "marché",
    "loyer",
    "électricité",
    "tontine",
    "transport",
    "école",
    "santé",
    "baptême",
    "riz",
    "moto",
  ];
  const categories = [
    "Revenu / Salaire / Activité",
    "Alimentation & Marché",
    "Loyer / Eau / Électricité",
    "Tontine & Cotisation",
  ];
  const statuts = ["Validée", "Charge fixe", "Imprévu", "À maîtriser"];
  const db = await new Promise((ok, ko) => {
    const r = indexedDB.open("korvel_com_korvel_pecule");
    r.onerror = () => ko(r.error);
    r.onsuccess = () => ok(r.result);
  });
  const tx = db.transaction("budget_depenses_perso", "readwrite");
  const table = tx.objectStore("budget_depenses_perso");
  const base = Date.UTC(2026, 0, 1);
  for (let i = debut; i < debut + total; i++) {
    const instant = new Date(base + i * 60_000).toISOString();
    const jour = String((i % 28) + 1).padStart(2, "0");
    const mois = String((i % 12) + 1).padStart(2, "0");
    table.put({
      id: crypto.randomUUID(),
      op_uuid: crypto.randomUUID(),
      version_enregistrement: 1,
      cree_le: instant,
      modifie_le: instant,
      est_exemple: false,
      est_formation: false,
      numero_mvt: `CAI-2026-${String(i).padStart(5, "0")}`,
      date_operation: `${jour}/${mois}/2026`,
      type_mouvement: i % 3 === 0 ? "Entrée" : "Sortie",
      categorie: categories[i % categories.length],
      libelle_operation: `${mots[i % mots.length]} ${mots[(i * 7) % mots.length]} n° ${i}`,
      montant_mvt: 500 + ((i * 7919) % 200_000),
      mode_paiement: "Espèces",
      statut: statuts[i % statuts.length],
      observations: `Note ${i} ${mots[(i * 3) % mots.length]}`,
    });
  }
  await new Promise((ok, ko) => {
    tx.oncomplete = ok;
    tx.onerror = () => ko(tx.error);
  });
  db.close();
  return true;
}

/** Stores `n` plausible records straight into the module table of a Playwright page. */
export function remplir(page, n) {
  return page.evaluate(remplirTable, { debut: 0, total: n });
}

/** What typing `texte` letter by letter puts in the search box, one value per keystroke. */
export const frappesDe = (texte) =>
  Array.from(texte, (_, i) => texte.slice(0, i + 1));

/**
 * Searches the list benches type, one per round and never the same twice: the list keeps its
 * last searches, and a round typing them again would time those instead of a search.
 */
export const SAISIES = [
  "tontine 7",
  "marché 4",
  "transport 9",
  "école 2",
  "santé 5",
  "riz 3",
  "loyer 8",
  "baptême 6",
];

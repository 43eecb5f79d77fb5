// Shared by the durability tests of both engines: a script run in the page before the interface's
// own, which notes every transaction the page opens (tables, mode, the durability it asked for and
// the one the transaction reports), and the check of what it noted.
import assert from "node:assert/strict";

export const SCRIPT_ESPION = `(() => {
  const notees = (window.__transactionsNotees = []);
  const ouvrir = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (tables, mode, options) {
    const tx = ouvrir.apply(this, arguments);
    notees.push({
      tables: [].concat(tables).map(String).sort(),
      mode: tx.mode,
      demandee: options && options.durability !== undefined ? String(options.durability) : null,
      rapportee: "durability" in tx ? String(tx.durability) : null,
    });
    return tx;
  };
})();`;

export const LIRE_NOTEES = "window.__transactionsNotees";

/**
 * What the walk both engines' tests make writes (the owner, the examples, a record of module 2,
 * the settings' identity, a collaborator's account): each must be found among the strict writes.
 */
export const ECRITURES_DU_PARCOURS = [
  "epargne_reserves_perso",
  "parametres",
  "comptes",
  "journal",
  // A journal entry written alone.
  ["journal"],
];

/**
 * Every write asked for "strict" and, where the engine says what a transaction has
 * (`rapporte`), reports it. Each of `attendues` (a table, or an array: one scope exactly) was
 * written, so that a path which wrote nothing cannot pass. Answers the number of writes.
 */
export function verifierEcritures(notees, attendues, { rapporte }) {
  const ecritures = notees.filter((t) => t.mode === "readwrite");
  const relachees = ecritures.filter(
    (t) => t.demandee !== "strict" || (rapporte && t.rapportee !== "strict"),
  );
  assert.deepEqual(relachees, [], "writes not asking for a strict commit");
  const portees = ecritures.map((t) => t.tables.join("+"));
  for (const a of attendues) {
    const trouvee = Array.isArray(a)
      ? portees.includes([...a].sort().join("+"))
      : ecritures.some((t) => t.tables.includes(a));
    assert.ok(trouvee, `no write over ${a} among ${portees.join(", ")}`);
  }
  return ecritures.length;
}

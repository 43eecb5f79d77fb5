// Search keystroke and reload timings of the module list at 10 000 and 50 000 records.
// Run from ui/:  npm run bench:core
// The reload runs on fake-indexeddb (a JavaScript store, slower than a browser's), so its
// figure is an upper bound; the keystroke figures are pure list logic and hold as measured.
import { performance } from "node:perf_hooks";
import {
  calculerIndicateurs,
  chargerFiches,
  etatListeInitial,
  fichesAffichees,
  moduleParId,
  nouvelUuid,
  type DefinitionModule,
  type EtatListe,
  type Fiche,
} from "../../ui/src/core/index";
import { magasinEssai } from "../../ui/src/core/magasin/magasinEssai";

const module1 = moduleParId("module1") as DefinitionModule;
const options = (cle: string) =>
  module1.champs.find((c) => c.cle === cle)?.options ?? [""];
const MOTS = [
  "marché",
  "loyer",
  "électricité",
  "tontine",
  "transport",
  "école",
  "santé",
  "baptême",
  "crédit",
  "épargne",
  "salaire",
  "eau",
  "riz",
  "huile",
  "moto",
];

let graine = 42;
function hasard(n: number): number {
  graine = (graine * 1103515245 + 12345) % 2 ** 31;
  return graine % n;
}
const choisir = <T,>(l: readonly T[]): T => l[hasard(l.length)] as T;

function genererFiches(n: number): Fiche[] {
  const debut = Date.UTC(2024, 0, 1);
  return Array.from({ length: n }, (_, i) => {
    const instant = new Date(debut + i * 60_000).toISOString();
    const jour = String(1 + hasard(28)).padStart(2, "0");
    const mois = String(1 + hasard(12)).padStart(2, "0");
    return {
      id: nouvelUuid(),
      op_uuid: nouvelUuid(),
      version_enregistrement: 1 + hasard(3),
      cree_le: instant,
      modifie_le: instant,
      est_exemple: false,
      est_formation: false,
      numero_mvt: `CAI-2026-${String(i % 10000).padStart(4, "0")}`,
      date_operation: `${jour}/${mois}/${2024 + hasard(3)}`,
      type_mouvement: choisir(options("type_mouvement")),
      categorie: choisir(options("categorie")),
      libelle_operation: `${choisir(MOTS)} ${choisir(MOTS)} ${choisir(MOTS)} n°${i}`,
      montant_mvt: 500 * (1 + hasard(400)),
      mode_paiement: choisir(options("mode_paiement")),
      statut: choisir(options("statut")),
      observations:
        hasard(3) === 0 ? `Note ${choisir(MOTS)} ${choisir(MOTS)}` : "",
    };
  });
}

/** What a list without per-record caching would do on every keystroke: the reference. */
function frappeNaive(fiches: readonly Fiche[], etat: EtatListe): number {
  const norm = (t: string) =>
    t
      .normalize("NFD")
      .replace(/[\u0300-\u036f]/g, "")
      .toLowerCase();
  const q = norm(etat.recherche).trim();
  const cle = (t: unknown) => {
    const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(String(t ?? ""));
    return m ? `${m[3]}-${m[2]}-${m[1]}` : String(t ?? "");
  };
  const shown = fiches
    .filter(
      (f) =>
        q === "" ||
        norm(
          Object.values(f)
            .map((v) => (v === undefined || v === null ? "" : String(v)))
            .join(" "),
        ).includes(q),
    )
    .sort((a, b) =>
      cle(a[etat.triColonne]) < cle(b[etat.triColonne])
        ? 1
        : cle(a[etat.triColonne]) > cle(b[etat.triColonne])
          ? -1
          : 0,
    );
  return calculerIndicateurs(module1, shown).length;
}

function frappe(fiches: readonly Fiche[], etat: EtatListe): number {
  return calculerIndicateurs(module1, fichesAffichees(fiches, etat, module1))
    .length;
}

function chrono(f: () => unknown): number {
  const t0 = performance.now();
  f();
  return performance.now() - t0;
}

const mediane = (l: number[]) =>
  [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)] ?? 0;
const ms = (x: number) => `${x.toFixed(2)} ms`;

// Each round types a word letter by letter, then erases it back to an empty search (every
// record shown). The words differ from round to round: the list keeps its last searches, and
// typing one again would time those instead of a search; erasing finds them, as it does in use.
const MOTS_TAPES = ["électricité", "transport", "baptême"];
const tape = (mot: string) => Array.from(mot, (_, i) => mot.slice(0, i + 1));
const efface = (mot: string) =>
  Array.from(mot, (_, i) => mot.slice(0, mot.length - 1 - i));

async function mesurer(n: number, cible: number): Promise<boolean> {
  const magasin = await magasinEssai();
  await magasin.mettreLot(module1.table, genererFiches(n));

  const t0 = performance.now();
  const chargees = await chargerFiches(magasin, module1, false);
  const tLecture = performance.now() - t0;
  const premiere = chrono(() => frappe(chargees, etatListeInitial(module1)));
  const tRechargement = tLecture + premiere;

  const premiereFrappe = chrono(() =>
    frappe(chargees, { ...etatListeInitial(module1), recherche: "x" }),
  );
  const temps: number[] = [];
  const effacements: number[] = [];
  const reference: number[] = [];
  const frapper = (recherche: string) =>
    chrono(() => frappe(chargees, { ...etatListeInitial(module1), recherche }));
  for (const mot of MOTS_TAPES) {
    for (const recherche of tape(mot)) temps.push(frapper(recherche));
    for (const recherche of efface(mot)) effacements.push(frapper(recherche));
  }
  // Measured apart: its garbage would otherwise land in the keystroke figures.
  for (const recherche of [
    ...tape(MOTS_TAPES[0] as string),
    ...efface(MOTS_TAPES[0] as string),
  ])
    reference.push(
      chrono(() =>
        frappeNaive(chargees, { ...etatListeInitial(module1), recherche }),
      ),
    );
  const triNouveau = chrono(() =>
    frappe(chargees, {
      ...etatListeInitial(module1),
      triColonne: "libelle_operation",
      triSens: "asc",
    }),
  );
  if (process.env.DETAIL) console.log(temps.map((x) => x.toFixed(1)).join(" "));
  const max = Math.max(...temps);
  const p90 =
    [...temps].sort((a, b) => a - b)[Math.floor(temps.length * 0.9)] ?? 0;
  // The median decides: on a shared machine single samples catch other processes' bursts.
  const ok = mediane(temps) <= cible;

  console.log(`\n${n} records of module 1`);
  console.log(
    `  full reload (read + search index on fake-indexeddb, first list):  ${ms(tRechargement)}  (load ${ms(tLecture)}, first list ${ms(premiere)})`,
  );
  console.log(
    `  first keystroke after a load:                           ${ms(premiereFrappe)}`,
  );
  console.log(
    `  typed keystroke (filter + sort + indicators), ${temps.length} samples:  median ${ms(mediane(temps))}, p90 ${ms(p90)}, max ${ms(max)}  target ≤ ${cible} ms → ${ok ? "met" : "MISSED"}`,
  );
  console.log(
    `  erasing a letter, ${effacements.length} samples:               median ${ms(mediane(effacements))}, max ${ms(Math.max(...effacements))}`,
  );
  console.log(
    `  reference, search text rebuilt on every keystroke:     median ${ms(mediane(reference))}  (×${(mediane(reference) / mediane(temps)).toFixed(1)} the keystroke)`,
  );
  console.log(
    `  sort by a new text column (French collation), once:     ${ms(triNouveau)}`,
  );
  magasin.fermer();
  return ok;
}

const resultats = [await mesurer(10_000, 16), await mesurer(50_000, 50)];
process.exitCode = resultats.every(Boolean) ? 0 : 1;

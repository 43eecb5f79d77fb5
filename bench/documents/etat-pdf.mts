// The 1 000-row list statement PDF against a bare engine table of the same cells, same run.
// Run from ui/:  npm run bench:documents
// Both sides use the same engine and fonts, loaded once before timing; the ratio is what the
// house layout (band, header, rules, per-cell styles, totals, signature, footer) costs.
import { performance } from "node:perf_hooks";
import { structureParDefaut } from "../../ui/src/access/structure";
import {
  moduleParId,
  type DefinitionModule,
  type Valeurs,
} from "../../ui/src/core/index";
import {
  construireDescription,
  titreEtat,
} from "../../ui/src/documents/description";
import { chargerMoteurPdf } from "../../ui/src/documents/moteurPdf";
import { rendrePdfOctets } from "../../ui/src/documents/pdf";

const module1 = moduleParId("module1") as DefinitionModule;
const N = 1000;
const TOURS = 5;

const fiches: Valeurs[] = Array.from({ length: N }, (_, i) => ({
  id: `f-${i}`,
  numero_mvt: `CAI-2026-${String(i).padStart(4, "0")}`,
  date_operation: "20/11/2026",
  type_mouvement: i % 3 === 0 ? "Entrée" : "Sortie",
  categorie: "Alimentation & Marché",
  libelle_operation: `Achat au marché numéro ${i}`,
  montant_mvt: 1000 + i * 37,
  mode_paiement: "Wave",
  statut: "Validée",
}));

const demande = () =>
  construireDescription({
    module: module1,
    fiches,
    titre: titreEtat(module1),
    orientation: "landscape",
    type: "liste",
    structure: structureParDefaut(),
  });

const moteur = await chargerMoteurPdf();
const cellules = demande();

async function maison(): Promise<number> {
  return (await rendrePdfOctets(demande())).length;
}

async function nu(): Promise<number> {
  const definition = {
    pageSize: "A4",
    pageOrientation: "landscape",
    content: [
      {
        table: {
          headerRows: 1,
          widths: cellules.entetes.map(() => "*"),
          body: [cellules.entetes, ...cellules.lignes],
        },
      },
    ],
  };
  return (await moteur.createPdf(definition).getBuffer()).length;
}

async function mesurer(
  f: () => Promise<number>,
): Promise<{ ms: number; octets: number }> {
  const t = performance.now();
  const octets = await f();
  return { ms: performance.now() - t, octets };
}

await maison();
await nu();
const tMaison: number[] = [];
const tNu: number[] = [];
let octets = { maison: 0, nu: 0 };
for (let i = 0; i < TOURS; i++) {
  const a = await mesurer(maison);
  const b = await mesurer(nu);
  tMaison.push(a.ms);
  tNu.push(b.ms);
  octets = { maison: a.octets, nu: b.octets };
}
const mediane = (t: number[]) =>
  [...t].sort((x, y) => x - y)[Math.floor(t.length / 2)]!;
const m = mediane(tMaison);
const b = mediane(tNu);
console.log(
  `list statement, ${N} rows, landscape, median of ${TOURS} alternated runs`,
);
console.log(
  `  house layout : ${m.toFixed(0)} ms (${(octets.maison / 1024).toFixed(0)} KiB)`,
);
console.log(
  `  bare table   : ${b.toFixed(0)} ms (${(octets.nu / 1024).toFixed(0)} KiB)`,
);
console.log(`  ratio        : ${(m / b).toFixed(2)}× (target ≤ 1.3×)`);

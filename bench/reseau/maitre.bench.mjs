// Devices' changes reaching the owner's store through the real desktop program's pull cycle:
// 20 devices (4 collaborator accounts × 5) each send 100 changes while the cycle runs. Checks that
// every change is stored exactly once (one record at version 1, one creation entry in the journal)
// and prints, from the same run, the time from a device's save to the owner's store (its
// `modifie_le`, stamped when the owner applies it) beside the device's own round trip (save → "ok").
//
//   node bench/reseau/maitre.bench.mjs                 (uses build/korvel-pecule)
//   KORVEL_BINAIRE=/path/to/korvel-pecule APPAREILS=20 CHANGEMENTS=100 node bench/reseau/maitre.bench.mjs
//
// Needs WebKitWebDriver; starts its own Xvfb when no display is set. Exit status 1 when a change is
// lost or doubled.
import { affichage, mediane, programmeConstruit } from "../commun/fenetre.mjs";
import {
  ouvrirSession,
  preparerProgramme,
} from "../../e2e/desktop/webdriver.mjs";
import {
  PROPRIETAIRE,
  TABLE_BUDGET,
  activerServeur,
  connecterAppareil,
  creerCollaborateur,
  creerProprietaire,
  envoyer,
  lireBase,
  ouvrirEquipe,
  upsert,
} from "../../e2e/desktop/wifi-outils.mjs";

const binaire = programmeConstruit();
const APPAREILS = Number(process.env.APPAREILS ?? 20);
const CHANGEMENTS = Number(process.env.CHANGEMENTS ?? 100);
const COMPTES = Math.ceil(APPAREILS / 5); // at most 10 live sessions per account on the server

const centile = (v, p) =>
  [...v].sort((a, b) => a - b)[
    Math.min(v.length - 1, Math.floor((v.length * p) / 100))
  ];
const ms = (v) => `${v.toFixed(0)} ms`;

const ecran = await affichage();
const programme = await preparerProgramme(
  binaire,
  "korvel-bench-maitre-",
  ecran.env,
);

let echec = false;
try {
  const session = await ouvrirSession(programme.pilote, programme.binaire);
  await session.redimensionner(1280, 800);
  await creerProprietaire(session, ...PROPRIETAIRE);
  await ouvrirEquipe(session);
  const comptes = Array.from({ length: COMPTES }, (_, i) => ({
    nom: `Collaborateur ${i + 1}`,
    identifiant: `collab${i + 1}`,
    motDePasse: `secret-${i + 1}`,
    pin: "246810",
  }));
  for (const c of comptes) await creerCollaborateur(session, c);
  const { base } = await activerServeur(session);

  const jetons = [];
  for (let a = 0; a < APPAREILS; a++) {
    const c = comptes[a % COMPTES];
    jetons.push(
      await connecterAppareil(
        base,
        c.identifiant,
        c.pin,
        c.motDePasse,
        `Appareil ${a + 1}`,
      ),
    );
  }

  // Each device sends its changes one after the other, all devices at once.
  const envoi = new Map(); // id → ms when the device saved
  const allerRetour = [];
  const debut = Date.now();
  await Promise.all(
    jetons.map(async (jeton, a) => {
      for (let n = 0; n < CHANGEMENTS; n++) {
        const id = `a${a}-n${n}`;
        const t = Date.now();
        envoi.set(id, t);
        for (;;) {
          const r = await envoyer(
            base,
            jeton,
            upsert(`op-${id}`, id, `Achat ${n} de l'appareil ${a}`),
          );
          if (r.code === 200) break;
          // 503: not durable yet or too many changes waiting; the device client sends it again.
          if (r.code !== 503)
            throw new Error(`${id}: ${r.code} ${JSON.stringify(r.corps)}`);
          await new Promise((ok) => setTimeout(ok, 200));
        }
        allerRetour.push(Date.now() - t);
      }
    }),
  );
  const finEnvoi = Date.now();
  const total = APPAREILS * CHANGEMENTS;
  console.log(
    `${total} changes accepted in ${((finEnvoi - debut) / 1000).toFixed(1)} s`,
  );

  // Every record in the owner's store, read straight from IndexedDB.
  const lire = async () => {
    const lu = await lireBase(session, { tables: [TABLE_BUDGET, "journal"] });
    return {
      fiches: lu[TABLE_BUDGET].map((x) => [
        x.id,
        x.modifie_le,
        x.version_enregistrement,
      ]),
      creations: lu.journal
        .filter((e) => e.action === "CREATION")
        .map((e) => e.cible),
    };
  };
  let magasin;
  const limite = Date.now() + 600_000;
  for (;;) {
    magasin = await lire();
    if (magasin.fiches.length >= total || Date.now() > limite) break;
    await new Promise((ok) => setTimeout(ok, 500));
  }
  const finApplication = Date.now();

  const latences = [];
  const versions = new Map(magasin.fiches.map(([id, , v]) => [id, v]));
  for (const [id, modifie] of magasin.fiches)
    latences.push(Date.parse(modifie) - envoi.get(id));
  const creations = new Map();
  for (const cible of magasin.creations)
    creations.set(cible, (creations.get(cible) ?? 0) + 1);
  const perdus = [...envoi.keys()].filter((id) => !versions.has(id));
  const doubles = [...envoi.keys()].filter(
    (id) =>
      versions.get(id) !== 1 || creations.get(`${TABLE_BUDGET}:${id}`) !== 1,
  );
  console.log(
    `owner's store: ${magasin.fiches.length}/${total} records, ${perdus.length} lost, ` +
      `${doubles.length} doubled or re-versioned; last one stored ${((finApplication - finEnvoi) / 1000).toFixed(1)} s ` +
      `after the last "ok" (read every 0.5 s)`,
  );
  console.log(
    `device save → "ok":           median ${ms(mediane(allerRetour))}, p99 ${ms(centile(allerRetour, 99))}`,
  );
  console.log(
    `device save → owner's store:  median ${ms(mediane(latences))}, p99 ${ms(centile(latences, 99))}`,
  );
  console.log(
    `ratio (median): ${(mediane(latences) / mediane(allerRetour)).toFixed(1)}× the device's own round trip ` +
      `(the owner pulls every 2 s)`,
  );
  echec = perdus.length > 0 || doubles.length > 0;
  await session.fermer();
} finally {
  await programme.nettoyer();
  ecran.arreter();
}
process.exit(echec ? 1 : 0);

// Records in a store of this window: the main device's, or the one a joined device keeps its
// training records in (opened on first use). Writes go through the store seam, so the change
// announcements bring each of them back to the open list.
import {
  cederAuNavigateur,
  chargerFiches,
  chargerFichesParLots,
  chargerPremieres,
  creerFiches,
  ecouterChangements,
  ecouterEcritures,
  enregistrerFiche,
  enregistrerVersement,
  lireVersements,
  TABLE_VERSEMENTS,
  premieresConnues,
  supprimerFiches,
  type Magasin,
  type Valeurs,
} from '../../../core';
import type { ParametresSource, SourceFiches, SourceVersements } from '../source';

/** Resolves once the next frame is drawn (or soon, where frames are not drawn: a hidden page). */
function apresImage(): Promise<void> {
  return new Promise((ok) => {
    const fini = () => ok();
    requestAnimationFrame(() => setTimeout(fini, 0));
    setTimeout(fini, 100);
  });
}

export function sourceMagasin(magasin: Magasin, { module, formation, utilisateur }: ParametresSource): SourceFiches {
  const table = module.table;
  return {
    enPlace: true,
    connues: () => premieresConnues(magasin, module, formation),
    lire: () => chargerFiches(magasin, module, formation),
    // The newest records come first, from the modification-time index; the whole table is then
    // read in batches once they are painted, handling input in between.
    premiereLecture: async (suivi) => {
      let premieres = suivi.connues ?? [];
      // A failure here is the full read's to report.
      const f = await chargerPremieres(magasin, module, formation).catch(() => null);
      // The same records as those drawn from the last opening leave the list as it is.
      if (f && f !== premieres) {
        premieres = f;
        suivi.premieres(f);
      }
      await apresImage();
      return chargerFichesParLots(magasin, module, formation, {
        ceder: cederAuNavigateur,
        connues: premieres,
        tri: suivi.tri,
        surLot: suivi.surLot,
      });
    },
    suivre: (ecoute) =>
      ecouterChangements(magasin, (c) => {
        const t = c.get(table);
        if (t) ecoute.changement(t);
      }),
    enregistrer: async ({ valeurs, editionId }) => {
      const aEnregistrer: Valeurs = { ...valeurs, est_exemple: false };
      if (editionId !== null) aEnregistrer.id = editionId;
      else delete aEnregistrer.id;
      try {
        return { ok: true, fiche: await enregistrerFiche(magasin, table, aEnregistrer, utilisateur, formation) };
      } catch (e) {
        return { ok: false, message: `Enregistrement non appliqué : ${texte(e)}` };
      }
    },
    supprimer: async (ids) => {
      try {
        const nombre = await supprimerFiches(magasin, table, [...ids], utilisateur);
        return { ok: true, ids, nombre, remarques: [] };
      } catch (e) {
        return { ok: false, message: texte(e) };
      }
    },
    importer: async (lot) => (await creerFiches(magasin, table, [...lot], utilisateur, formation)).length,
    versements: module.versement ? versementsMagasin(magasin, table, utilisateur, formation) : undefined,
  };
}

function versementsMagasin(magasin: Magasin, table: string, utilisateur: string, formation: boolean): SourceVersements {
  return {
    lire: (ficheId) => lireVersements(magasin, table, ficheId),
    suivre: (ecouteur) =>
      ecouterEcritures(magasin, (tables) => {
        if (tables.has(TABLE_VERSEMENTS)) ecouteur();
      }),
    verser: (demande) => enregistrerVersement(magasin, demande, { utilisateur, formation }),
  };
}

const texte = (e: unknown) => (e instanceof Error ? e.message : String(e));

/**
 * A store opened on first use: each call waits for it, and the changes are followed from the
 * moment it is open. The opening's read is then a single one, without first rows.
 */
export function sourceOuverteAuBesoin(ouvrir: () => Promise<Magasin>, sur: (m: Magasin) => SourceFiches): SourceFiches {
  let ouverte: Promise<SourceFiches> | null = null;
  const source = () => (ouverte ??= ouvrir().then(sur));
  return {
    enPlace: true,
    connues: () => null,
    lire: () => source().then((s) => s.lire()),
    premiereLecture: () => source().then((s) => s.lire()),
    suivre: (ecoute) => {
      let arreter: (() => void) | null = null;
      let arretee = false;
      void source().then((s) => {
        if (!arretee) arreter = s.suivre(ecoute);
      });
      return () => {
        arretee = true;
        arreter?.();
      };
    },
    enregistrer: (demande, patienter) => source().then((s) => s.enregistrer(demande, patienter)),
    supprimer: (ids) => source().then((s) => s.supprimer(ids)),
    importer: (lot) => source().then((s) => s.importer(lot)),
    versements: {
      lire: (ficheId) => source().then((s) => s.versements?.lire(ficheId) ?? []),
      suivre: (ecouteur) => {
        let arreter: (() => void) | undefined;
        let arretee = false;
        void source().then((s) => {
          if (!arretee) arreter = s.versements?.suivre(ecouteur);
        });
        return () => {
          arretee = true;
          arreter?.();
        };
      },
      verser: (demande) =>
        source().then(
          (s) => s.versements?.verser(demande) ?? { ok: false as const, message: 'Versement non appliqué.' },
        ),
    },
  };
}

// Records of a device joined over the Wi-Fi outside training: the host holds them. Saves,
// deletions and imported lines are sent to it (or queued while it is out of reach), and the list
// shows the host's records with the waiting changes laid over them.
import type { SourceHote } from '../../../access/reseau';
import {
  cederAuNavigateur,
  chargerFichesParLots,
  nouvelUuid,
  texteValeur,
  type Fiche,
  type Magasin,
} from '../../../core';
import type { ParametresSource, SourceFiches, SuiviPremiereLecture } from '../source';

/** The first screenful drawn from a held copy, as many as the local list draws first. */
const PREMIERES = 60;

/** The newest records drawn from a held copy of a host's table, while that copy stands. */
const premieresDe = new WeakMap<readonly Fiche[], readonly Fiche[]>();

const horsFormation = (f: Fiche) => f.est_formation !== true;

/** Most recently modified first, then by id: the loaded order. */
function avant(a: Fiche, b: Fiche): boolean {
  const ma = texteValeur(a.modifie_le);
  const mb = texteValeur(b.modifie_le);
  return ma !== mb ? ma > mb : a.id < b.id;
}

/** The `n` first records of the loaded order, in one pass (the whole copy is sorted later, in slices). */
export function plusRecentes(fiches: readonly Fiche[], n: number): Fiche[] {
  const gardees: Fiche[] = [];
  for (const f of fiches) {
    if (!horsFormation(f)) continue;
    if (gardees.length === n && !avant(f, gardees[n - 1] as Fiche)) continue;
    let i = gardees.length === n ? n - 1 : gardees.length;
    while (i > 0 && avant(f, gardees[i - 1] as Fiche)) {
      gardees[i] = gardees[i - 1] as Fiche;
      i--;
    }
    gardees[i] = f;
  }
  return gardees;
}

/**
 * A held copy read as a store is read in batches: each call answers the records after the last
 * one it gave (`apres`, the last id of the batch before, undefined to start again).
 */
function copieEnLots(fiches: readonly Fiche[]): Pick<Magasin, 'lirePlage'> {
  let position = 0;
  return {
    lirePlage: async <T>(_table: string, apres: unknown, limite: number) => {
      if (apres === undefined) position = 0;
      else if (fiches[position - 1]?.id !== apres) position = fiches.findIndex((f) => f.id === apres) + 1;
      const lot = fiches.slice(position, position + limite);
      position += lot.length;
      return lot as T[];
    },
  };
}

/** Resolves once the next frame is drawn (or soon, where frames are not drawn: a hidden page). */
function apresImage(): Promise<void> {
  return new Promise((ok) => {
    const fini = () => ok();
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(fini, 0));
    setTimeout(fini, 100);
  });
}

export function sourceHote(hote: SourceHote, { module }: Pick<ParametresSource, 'module'>): SourceFiches {
  const table = module.table;
  // A large copy is worked through in slices, so that the page keeps handling input meanwhile.
  const lireEnLots = (suivi?: Pick<SuiviPremiereLecture, 'tri' | 'surLot'>, connues?: readonly Fiche[]) =>
    chargerFichesParLots(copieEnLots(hote.fiches(table)), module, false, {
      ceder: cederAuNavigateur,
      connues,
      tri: suivi?.tri,
      surLot: suivi?.surLot,
    });
  return {
    enPlace: false,
    connues: () => premieresDe.get(hote.fiches(table)) ?? null,
    lire: () => lireEnLots(),
    // A table the device does not hold yet is read in pages, the first one drawn at once; a held
    // copy has its newest records drawn first. The whole list follows in slices.
    premiereLecture: async (suivi) => {
      let premieres: readonly Fiche[] | null = null;
      await hote.lireTable?.(table, (f) => {
        premieres = f.filter(horsFormation);
        suivi.premieres(premieres);
      });
      const copie = hote.fiches(table);
      if (premieres === null) {
        premieres = suivi.connues ?? plusRecentes(copie, PREMIERES);
        if (premieres !== suivi.connues) suivi.premieres(premieres);
      }
      premieresDe.set(copie, premieres);
      await apresImage();
      return lireEnLots(suivi, premieres);
    },
    // The host's data changes under the device (refresh, replayed queue, settled conflict).
    suivre: (ecoute) =>
      hote.abonnerDonnees((tables) => {
        if (!tables || tables.has(table)) ecoute.toutRelire();
      }),

    enregistrer: async ({ valeurs, editionId, versionBase }, patienter) => {
      const existante = editionId !== null ? hote.fiches(table).find((x) => x.id === editionId) : undefined;
      // Fields the form does not show stay as the host has them; an edited example becomes an
      // ordinary record, as on the main device.
      const record = {
        ...existante,
        ...valeurs,
        id: editionId ?? nouvelUuid(),
        est_exemple: false,
        est_formation: false,
      } as Fiche;
      const r = await hote.envoyerMutation(
        editionId !== null
          ? { type: 'upsert', table, record, base_version: versionBase }
          : { type: 'upsert', table, record },
      );
      let message = r.horsLigne ? (r.message ?? '') : undefined;
      if (r.conflit) {
        // The conflict dialog opens over the form, which stays open with every value until the
        // user chooses; put off, this version stays kept on the device and the form stays open.
        patienter(r.message ?? '');
        const issue = await r.reglement;
        if (!issue?.regle) return issue ? { ok: false, message: issue.message } : { ok: false };
        message = issue.message;
      } else if (!r.ok) {
        return { ok: false, message: r.message ?? 'Enregistrement non appliqué.' };
      }
      const affichee = r.conflit ? (hote.fiches(table).find((x) => x.id === record.id) ?? record) : record;
      return { ok: true, fiche: r.record ?? affichee, message };
    },

    supprimer: async (ids) => {
      const faits: string[] = [];
      let horsLigne = '';
      let refus = '';
      for (const id of ids) {
        const r = await hote.envoyerMutation({ type: 'delete', table, id });
        if (r.ok) {
          faits.push(id);
          if (r.horsLigne) horsLigne = r.message ?? '';
        } else {
          refus = r.message ?? 'Suppression refusée.';
          // The session ended or the role may not: the following ones would meet the same answer.
          break;
        }
      }
      if (faits.length === 0) return { ok: false, message: refus };
      return { ok: true, ids: faits, nombre: faits.length, remarques: [horsLigne, refus].filter((t) => t !== '') };
    },

    // One change a line, in order. A refused line is skipped and the next one follows; once the
    // session has ended the client answers each at once.
    importer: async (lot) => {
      let n = 0;
      for (const valeurs of lot) {
        const record = { est_exemple: false, ...valeurs, id: nouvelUuid(), est_formation: false } as Fiche;
        if ((await hote.envoyerMutation({ type: 'upsert', table, record })).ok) n++;
      }
      return n;
    },
  };
}

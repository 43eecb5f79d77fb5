// Records of a device joined over the Wi-Fi outside training: the host holds them. Saves,
// deletions and imported lines are sent to it (or queued while it is out of reach), and the list
// shows the host's records with the waiting changes laid over them.
import type { SourceHote } from '../../../access/reseau';
import { chargerFiches, nouvelUuid, type Fiche } from '../../../core';
import type { ParametresSource, SourceFiches } from '../source';

export function sourceHote(hote: SourceHote, { module }: Pick<ParametresSource, 'module'>): SourceFiches {
  const table = module.table;
  const lire = () => chargerFiches({ lireTout: async <T>() => [...hote.fiches(table)] as T[] }, module, false);
  return {
    enPlace: false,
    connues: () => null,
    lire,
    // The device keeps its one read of the host's records.
    premiereLecture: lire,
    // The host's data changes under the device (refresh, replayed queue, settled conflict).
    suivre: (ecoute) => hote.abonnerDonnees(() => ecoute.toutRelire()),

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

// Payments on a device joined over the Wi-Fi: the host's snapshot lists them, and a new one goes
// to the host as a change of its own. The owner computes what it changes (paid amount, status,
// budget entry) and may refuse it: the device says the payment was sent, then what the owner made
// of it once the owner's row (or its absence) comes back.
import type { SourceHote } from '../../../access/reseau';
import {
  appliquerVersement,
  catalogueModules,
  estVersementApplique,
  type DefinitionModule,
  type Fiche,
  MESSAGE_ECHEANCE_DEJA_SAISIE,
  MESSAGE_VERSEMENT_FICHE_ABSENTE,
  MESSAGE_VERSEMENT_MODULE,
  nouvelUuid,
  type ResultatVersement,
  TABLE_VERSEMENTS,
  texteValeur,
  trierVersements,
  verifierDemande,
  type Versement,
} from '../../../core';
import type { SourceVersements } from '../source';

/** Many owner cycles and device refreshes: past it, the history shows the outcome alone. */
export const ATTENTE_VERSEMENT_MS = 60_000;
export const MESSAGE_VERSEMENT_TRANSMIS =
  "Versement transmis à l'appareil maître : il sera compté dès qu'il l'aura appliqué.";
export const MESSAGE_VERSEMENT_REFUSE_HOTE = "Versement refusé par l'appareil maître.";

const TABLE_BUDGET = catalogueModules[0]!.table;

type Issue = { etat: 'applique'; versement: Versement } | { etat: 'refuse' } | { etat: 'attente' };

/**
 * Follows the host's payments until the one of `id` is the owner's (applied), or is gone after it
 * was seen waiting (the owner refused it and the host dropped it), or `ms` have passed.
 */
function attendreVersement(
  hote: SourceHote,
  id: string,
  ms: number,
  /** False while the host's copy is not held (session ended, not read yet): an absence then says nothing. */
  copieTenue: () => boolean,
): { issue: Promise<Issue>; arreter(): void } {
  let arreter = () => undefined as void;
  const issue = new Promise<Issue>((fin) => {
    let vu = false;
    const voir = () => {
      const v = (hote.fiches(TABLE_VERSEMENTS) as unknown as Versement[]).find((x) => x.id === id);
      if (v && estVersementApplique(v)) finir({ etat: 'applique', versement: v });
      else if (v) vu = true;
      else if (vu && copieTenue()) finir({ etat: 'refuse' });
    };
    const desabonner = hote.abonnerDonnees((tables) => {
      if (!tables || tables.has(TABLE_VERSEMENTS)) voir();
    });
    const minuterie = setTimeout(() => finir({ etat: 'attente' }), ms);
    const finir = (i: Issue) => {
      clearTimeout(minuterie);
      desabonner();
      fin(i);
    };
    arreter = () => finir({ etat: 'attente' });
  });
  return { issue, arreter: () => arreter() };
}

export function versementsHote(
  hote: SourceHote,
  module: DefinitionModule,
  attenteMs = ATTENTE_VERSEMENT_MS,
): SourceVersements {
  const table = module.table;
  const fiche = (id: string) => hote.fiches(table).find((f) => f.id === id);
  return {
    lire: async (ficheId) =>
      trierVersements(
        (hote.fiches(TABLE_VERSEMENTS) as unknown as Versement[]).filter(
          (v) => v.table === table && v.fiche_id === ficheId,
        ),
      ),
    suivre: (ecouteur) =>
      hote.abonnerDonnees((tables) => {
        if (!tables || tables.has(TABLE_VERSEMENTS)) ecouteur();
      }),

    verser: async (demande): Promise<ResultatVersement> => {
      const regle = module.versement;
      if (!regle || demande.table !== table) return { ok: false, message: MESSAGE_VERSEMENT_MODULE };
      const verifiee = verifierDemande(demande);
      if (!verifiee.ok) return verifiee;
      const avant = fiche(demande.fiche_id);
      if (!avant) return { ok: false, message: MESSAGE_VERSEMENT_FICHE_ABSENTE };
      const { echeance } = demande;
      // Entered on the computer since the proposal was drawn: the host's copy says so already.
      const echeancePassee = (f: Fiche) => echeance !== undefined && texteValeur(f.date_prochaine).trim() !== echeance;
      if (echeancePassee(avant)) return { ok: false, message: MESSAGE_ECHEANCE_DEJA_SAISIE };
      // What the owner would refuse on the host's copy is refused here at once, in its words.
      const possible = appliquerVersement(module, regle, avant, verifiee.montant);
      if (!possible.ok) return possible;

      const id = demande.id || nouvelUuid();
      const demandee = {
        id,
        table,
        fiche_id: avant.id,
        date: demande.date,
        montant: verifiee.montant,
        canal: demande.canal,
        inscrire_budget: demande.inscrireBudget,
        ...(echeance !== undefined ? { echeance } : {}),
      };
      // Listening before sending: the owner may apply it before the answer is read.
      const attente = attendreVersement(hote, id, attenteMs, () => fiche(avant.id) !== undefined);
      const r = await hote.envoyerMutation({
        type: 'upsert',
        table: TABLE_VERSEMENTS,
        record: demandee as unknown as Fiche,
      });
      const suite = (async (): Promise<ResultatVersement | null> => {
        const issue = await attente.issue;
        if (issue.etat === 'attente') return null;
        const apres = fiche(avant.id) ?? avant;
        if (issue.etat === 'refuse') {
          // The host's copy as the owner left it says why, when it is the due date or what is left.
          if (echeancePassee(apres)) return { ok: false, message: MESSAGE_ECHEANCE_DEJA_SAISIE };
          const encore = appliquerVersement(module, regle, apres, verifiee.montant);
          return { ok: false, message: encore.ok ? MESSAGE_VERSEMENT_REFUSE_HOTE : encore.message };
        }
        const v = issue.versement;
        const entree = v.entree_budget_id ? hote.fiches(TABLE_BUDGET).find((f) => f.id === v.entree_budget_id) : null;
        return { ok: true, versement: v, fiche: apres, entreeBudget: entree ?? null, deja: false };
      })();
      if (!r.ok) {
        attente.arreter();
        return { ok: false, message: r.message ?? MESSAGE_VERSEMENT_REFUSE_HOTE };
      }
      // Queued while the host is out of reach, it is sent again on its own: its outcome is watched all the same.
      return {
        ok: true,
        versement: { ...demandee, saisi_par: '', entree_budget_id: '', op_uuid: '', cree_le: '', version_fiche: 0 },
        fiche: avant,
        entreeBudget: null,
        deja: false,
        message: r.horsLigne ? (r.message ?? MESSAGE_VERSEMENT_TRANSMIS) : MESSAGE_VERSEMENT_TRANSMIS,
        suite,
      };
    },
  };
}

// Saves and deletions of a device joined over the Wi-Fi: sent to the host (or queued while it is
// out of reach) instead of the local store. The list then shows the host's records, the waiting
// changes laid over them.
import type { EtatFormulaire } from '../etatModule';
import type { SourceHote } from '../../../access/reseau';
import { calculerChamps, chargerFiches, nouvelUuid, type Fiche, type Valeurs } from '../../../core';
import { MESSAGE_CREE, MESSAGE_MODIFIE, texteSuppression } from '../../../presentation';
import { effacerBrouillon } from '../brouillon';
import type { ContexteAction } from './contexte';

/** The host's records of the module as the list reads them. */
export function lireSurHote(hote: SourceHote, ctx: Pick<ContexteAction, 'module'>): Promise<readonly Fiche[]> {
  const table = ctx.module.table;
  return chargerFiches({ lireTout: async <T>() => [...hote.fiches(table)] as T[] }, ctx.module, false);
}

export async function enregistrerSurHote(ctx: ContexteAction, hote: SourceHote, f: EtatFormulaire): Promise<boolean> {
  const existante = f.editionId !== null ? hote.fiches(ctx.module.table).find((x) => x.id === f.editionId) : undefined;
  // Fields the form does not show stay as the host has them; an edited example becomes an
  // ordinary record, as on the main device.
  const record = {
    ...existante,
    ...calculerChamps(ctx.module, f.valeurs),
    id: f.editionId ?? nouvelUuid(),
    est_exemple: false,
    est_formation: false,
  } as Fiche;
  const r = await hote.envoyerMutation(
    f.editionId !== null
      ? { type: 'upsert', table: ctx.module.table, record, base_version: f.versionBase }
      : { type: 'upsert', table: ctx.module.table, record },
  );
  let message = r.horsLigne ? (r.message ?? '') : f.editionId === null ? MESSAGE_CREE : MESSAGE_MODIFIE;
  if (r.conflit) {
    // The conflict dialog opens over the form, which stays open with every value until the
    // user chooses; put off, this version stays kept on the device and the form stays open.
    ctx.envoyer({ type: 'enregistrement-refuse', message: r.message ?? '' });
    const issue = await r.reglement;
    if (!issue?.regle) {
      if (issue) ctx.envoyer({ type: 'enregistrement-refuse', message: issue.message });
      return false;
    }
    message = issue.message;
  } else if (!r.ok) {
    ctx.envoyer({ type: 'enregistrement-refuse', message: r.message ?? 'Enregistrement non appliqué.' });
    return false;
  }
  if (f.editionId === null) effacerBrouillon(ctx.stockage, ctx.brouillon);
  const fiches = await lireSurHote(hote, ctx).catch(() => null);
  const affichee = r.conflit ? (hote.fiches(ctx.module.table).find((x) => x.id === record.id) ?? record) : record;
  ctx.envoyer({ type: 'enregistre', fiche: r.record ?? affichee, fiches, message });
  ctx.defilement.restaurerPosition();
  await ctx.rafraichirCompteurs();
  return true;
}

export async function supprimerSurHote(ctx: ContexteAction, hote: SourceHote, ids: readonly string[]): Promise<void> {
  ctx.envoyer({ type: 'suppression-lancee' });
  const faits: string[] = [];
  let horsLigne = '';
  let refus = '';
  for (const id of ids) {
    const r = await hote.envoyerMutation({ type: 'delete', table: ctx.module.table, id });
    if (r.ok) {
      faits.push(id);
      if (r.horsLigne) horsLigne = r.message ?? '';
    } else {
      refus = r.message ?? 'Suppression refusée.';
      // The session ended or the role may not: the following ones would meet the same answer.
      break;
    }
  }
  if (faits.length === 0) {
    ctx.envoyer({ type: 'suppression-echouee', message: refus });
    return;
  }
  const fiches = await lireSurHote(hote, ctx).catch(() => null);
  const avant = ctx.etat().vue;
  const message = [texteSuppression(faits.length), horsLigne, refus].filter((t) => t !== '').join(' ');
  ctx.envoyer({ type: 'supprime', ids: faits, fiches, message });
  if (avant !== 'liste' && ctx.etat().vue === 'liste') ctx.defilement.restaurerPosition();
  await ctx.rafraichirCompteurs();
}

/**
 * Imported lines as new records on the host, one change each, in order. A refused line is skipped
 * and the next one follows; once the session has ended the client answers each at once.
 */
export async function importerSurHote(hote: SourceHote, table: string, lot: readonly Valeurs[]): Promise<number> {
  let n = 0;
  for (const valeurs of lot) {
    const record = { est_exemple: false, ...valeurs, id: nouvelUuid(), est_formation: false } as Fiche;
    if ((await hote.envoyerMutation({ type: 'upsert', table, record })).ok) n++;
  }
  return n;
}

// "Reconnaissance de dette" on a debt or claim sheet: the paper both parties and a witness sign.
import { estVersementApplique } from '../../../core';
import { erreurExport } from '../../../documents/messages';
import { exporterReconnaissance } from '../../../documents/reconnaissanceDette';
import type { OutilModule } from './outils';

export const outilReconnaissanceDette: OutilModule = {
  id: 'reconnaissance-dette',
  place: 'fiche',
  libelle: 'Reconnaissance de dette',
  testid: (moduleId) => `btn-reconnaissance-${moduleId}`,
  offert: (ctx) => ctx.module.id === 'module5' && ctx.fiche !== null,
  async executer(ctx) {
    if (!ctx.fiche) return;
    try {
      // Where payments are not kept, the paper shows the paid total; one sent from a joined device
      // that the owner has not applied yet is not paid on paper.
      const versements = ctx.source.versements
        ? (await ctx.source.versements.lire(ctx.fiche.id)).filter(estVersementApplique)
        : null;
      ctx.signaler(await exporterReconnaissance(ctx.fiche, ctx.structure, ctx.nomProprietaire, versements));
    } catch (e) {
      ctx.signaler(erreurExport(e));
    }
  },
};

// Loading and clearing the catalogue's example records, module by module in catalogue order.
import { calculerChamps } from './calcul';
import { regrouperChangements } from './changements';
import { catalogueModules } from './catalogue';
import { maintenantIso } from './horloge';
import { ACTIONS_JOURNAL, journaliser } from './journal';
import type { Magasin } from './magasin/magasin';
import type { Fiche } from './types';

export function idExemple(moduleId: string, n: number): string {
  return `ex-${moduleId}-${n}`;
}

/**
 * Writes every example whose id is free. An example that the user edited, or left in place, is
 * never overwritten: the check and the write share one small transaction, so a save made
 * meanwhile is not lost either.
 */
export function genererExemples(m: Magasin, utilisateur: string): Promise<number> {
  return regrouperChangements(m, () => ecrireExemples(m, utilisateur));
}

async function ecrireExemples(m: Magasin, utilisateur: string): Promise<number> {
  const maintenant = maintenantIso();
  let ecrits = 0;
  for (const module of catalogueModules) {
    for (const [i, exemple] of module.exemples.entries()) {
      const id = idExemple(module.id, i + 1);
      const ecrit = await m.transaction([module.table], async (p) => {
        if ((await p.lire(module.table, id)) !== undefined) return false;
        const fiche: Fiche = {
          ...calculerChamps(module, exemple),
          id,
          op_uuid: `op-${id}`,
          version_enregistrement: 1,
          cree_le: maintenant,
          modifie_le: maintenant,
          est_exemple: true,
          est_formation: false,
        };
        await p.mettre(module.table, fiche);
        return true;
      });
      if (ecrit) ecrits++;
    }
  }
  await journaliser(m, {
    utilisateur,
    action: ACTIONS_JOURNAL.generationExemples,
    cible: 'tous_modules',
    details: `nb=${ecrits}`,
  });
  return ecrits;
}

/** Deletes the records still flagged as examples (no tombstones) and journals the count. */
export function effacerExemples(m: Magasin, utilisateur: string): Promise<number> {
  return regrouperChangements(m, () => supprimerExemples(m, utilisateur));
}

async function supprimerExemples(m: Magasin, utilisateur: string): Promise<number> {
  let supprimes = 0;
  for (const module of catalogueModules) {
    // Reading and deleting in one transaction: an example edited meanwhile is not deleted.
    supprimes += await m.transaction([module.table], async (p) => {
      const ids = (await p.lireTout<Fiche>(module.table)).filter((f) => f.est_exemple === true).map((f) => f.id);
      await p.supprimerLot(module.table, ids);
      return ids.length;
    });
  }
  await journaliser(m, {
    utilisateur,
    action: ACTIONS_JOURNAL.effacementExemples,
    cible: 'tous_modules',
    details: `nb=${supprimes}`,
  });
  return supprimes;
}

// A credit overdue since 31/03/2027 (12 instalments of 45 000, six paid), in a fresh test store:
// what the instalment tests start from, on this computer and as the owner applies a device's.
import { catalogueModules } from './catalogue';
import { enregistrerFiche } from './fiches';
import { magasinEssai } from './magasin/magasinEssai';

export const TABLE_CREDITS = catalogueModules[3]!.table;

export async function avecCredit(valeurs: Record<string, unknown> = {}) {
  const m = await magasinEssai();
  const credit = await enregistrerFiche(
    m,
    TABLE_CREDITS,
    {
      numero_credit: 'CRE-1',
      date_prochaine: '31/03/2027',
      organisme_preteur: 'Mutuelle',
      quantite: 12,
      prix_unitaire: 45_000,
      montant_verse: 270_000,
      statut: 'En retard',
      ...valeurs,
    },
    'ana',
  );
  return { m, credit };
}

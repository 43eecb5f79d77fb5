import { definirEcran, BARRES_OUTIL } from '../ecran';
import { EcranJournal } from '../EcranJournal';
import { rechargerJournalRecent } from '../journalRecent';

export const journal = definirEcran({
  id: 'journal',
  titre: "Journal d'audit SHA-256",
  icone: 'journal',
  menus: {
    tiroir: { section: 'outils', libelle: 'Journal SHA-256' },
    plus: { libelle: 'Audit SHA-256' },
    barre: { libelle: 'Audit' },
  },
  droit: 'peutVoirAudit',
  gardeSaisie: false,
  retourPropre: false,
  composant: EcranJournal,
  barres: BARRES_OUTIL,
  // Reloaded when opened from a menu; Back shows the entries loaded before.
  surArrivee: ({ parMenu, magasin }) => {
    if (parMenu && magasin) void rechargerJournalRecent(magasin);
  },
});

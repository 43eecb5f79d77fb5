// What each main screen asks of the frame. Which screens exist in this build is decided by the
// content table (contenu.tsx): menus only offer a screen once it has content.

import type { IdEcran } from './navigation';

export interface EntreeEcran {
  titreDefaut: string;
  barreContextuelle: boolean;
  /** 'liste': only while the module screen shows its list. */
  barreBas: boolean | 'liste';
  boutonAccueil: boolean;
}

export const registreEcrans: Readonly<Record<IdEcran, EntreeEcran>> = {
  accueil: { titreDefaut: 'Tableau de bord', barreContextuelle: false, barreBas: true, boutonAccueil: false },
  module: { titreDefaut: 'Module métier', barreContextuelle: false, barreBas: 'liste', boutonAccueil: false },
  parametres: { titreDefaut: 'Paramètres', barreContextuelle: true, barreBas: false, boutonAccueil: true },
  equipe: { titreDefaut: 'Équipe & Wi-Fi local', barreContextuelle: true, barreBas: false, boutonAccueil: true },
  journal: { titreDefaut: "Journal d'audit SHA-256", barreContextuelle: true, barreBas: false, boutonAccueil: true },
  formation: { titreDefaut: 'Formation hors ligne', barreContextuelle: true, barreBas: false, boutonAccueil: true },
  aide: { titreDefaut: 'Aide interactive', barreContextuelle: true, barreBas: false, boutonAccueil: true },
  apropos: { titreDefaut: 'À propos', barreContextuelle: true, barreBas: false, boutonAccueil: true },
};

export function barreBasVisible(ecran: IdEcran, vueModule: string, clavierOuvert: boolean): boolean {
  const regle = registreEcrans[ecran].barreBas;
  if (clavierOuvert || regle === false) return false;
  return regle === true || vueModule === 'liste';
}

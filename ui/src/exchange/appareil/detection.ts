// Whether this page runs on a device joined to the owner's desktop: the host's page carries a
// marker tag, an invitation link carries its code or the join path. The desktop window never asks
// the network unless it was opened on such a link.
import type { ReponseBrute } from './api';

export interface ResultatDetection {
  estSecondaire: boolean;
  app_nom?: string;
  app_version?: string;
  structure_nom?: string;
  revision?: number;
  inviteParam?: string;
}

export interface Page {
  /** The page address (path and query). */
  adresse: URL;
  /** The host's marker tag is in the page. */
  marqueur: boolean;
  /** The native bridge of the desktop window is there. */
  pont: boolean;
}

export function pageCourante(pont: boolean): Page {
  return {
    adresse: new URL(window.location.href),
    marqueur: document.querySelector('meta[name="korvel-wifi-host"]') !== null,
    pont,
  };
}

export async function detecterModeSecondaire(
  page: Page,
  lireInformation: () => Promise<ReponseBrute | null>,
): Promise<ResultatDetection> {
  const invite = (page.adresse.searchParams.get('invite') ?? '').trim();
  const cheminRejoindre = page.adresse.pathname.includes('/rejoindre-equipe');
  const lien = cheminRejoindre || invite !== '';
  if (page.pont && !lien) return { estSecondaire: false };
  if (!page.marqueur && !lien) return { estSecondaire: false };
  const parLien: ResultatDetection = lien ? { estSecondaire: true, inviteParam: invite } : { estSecondaire: false };
  const r = await lireInformation();
  if (!r) return parLien;
  if (r.statut < 200 || r.statut >= 300) return parLien;
  if (!r.typeContenu.includes('application/json')) return { estSecondaire: false };
  const j = r.json;
  if (!j || j.mode_principal !== true) return parLien;
  const texte = (v: unknown) => (typeof v === 'string' ? v : undefined);
  return {
    estSecondaire: true,
    app_nom: texte(j.app_nom),
    app_version: texte(j.app_version),
    structure_nom: texte(j.structure_nom),
    revision: typeof j.revision === 'number' ? j.revision : undefined,
    inviteParam: invite,
  };
}

/** The device label sent at join and login, from the browser's identification text. */
export function libelleAppareil(agent: string): string {
  const a = agent.toLowerCase();
  if (a.includes('android')) return 'Téléphone / Tablette Android';
  if (a.includes('iphone') || a.includes('ipad') || a.includes('ios')) return 'iPhone / iPad';
  if (a.includes('windows')) return 'Ordinateur Windows';
  if (a.includes('mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}

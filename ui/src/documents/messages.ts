// Messages the module screen shows after a document action, each followed by the orientation.
import { texteErreur } from './partage/resultat';
import { motOrientation, motOrientationLong, type Orientation } from './orientation';

interface Resultat {
  ok: boolean;
  message?: string;
}

export function messageExport(r: Resultat | undefined, o: Orientation): string {
  const long = motOrientationLong(o);
  if (r?.message) return `${r.message} (${long})`;
  return r?.ok ? `Export PDF terminé (${long}).` : "Échec de l'export PDF.";
}

export function messageVierge(r: Resultat | undefined, o: Orientation): string {
  const long = motOrientationLong(o);
  if (r?.message) return `${r.message} (${long})`;
  return r?.ok ? `Fiche vierge PDF générée (${long}).` : 'Échec fiche vierge.';
}

export function messageImpression(r: Resultat | undefined, o: Orientation): string {
  const long = motOrientationLong(o);
  if (r?.message) return `${r.message} (${long})`;
  return r?.ok ? `Impression prête (${long}).` : 'Impression impossible.';
}

export const erreurExport = (e: unknown) => `Erreur export PDF : ${texteErreur(e)}`;
export const erreurImpression = (e: unknown) => `Erreur impression : ${texteErreur(e)}`;

export const statutImpression = (o: Orientation) => `Ouverture de la boîte d'impression A4 ${motOrientation(o)}…`;
export const statutEnregistrement = (o: Orientation) => `Enregistrement du PDF A4 ${motOrientation(o)}…`;
export const STATUT_PARTAGE = 'Préparation du partage PDF…';
export const MESSAGE_PARTAGE_IMPOSSIBLE = 'Partage PDF impossible.';

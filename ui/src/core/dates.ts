// Record dates are texts JJ/MM/AAAA. These checks run while typing, on leaving the box and at
// saving, so a date looks and fails the same way everywhere.

export type VerificationDate = { valide: true; iso: string } | { valide: false; message: string };
export type VerificationSaisie = { valide: true } | { valide: false; message: string };

export const MESSAGE_FORMAT_DATE = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const MESSAGE_MOIS = 'Le mois doit être compris entre 01 et 12.';
export const MESSAGE_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
export const MESSAGE_JOUR = 'Le jour doit être compris entre 01 et 31.';
export const MESSAGE_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';

/** Month names as every screen and document writes them, January first. */
export const NOMS_MOIS = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
] as const;

/** The chart axis's short forms. */
export const NOMS_MOIS_COURTS = [
  'janv.',
  'févr.',
  'mars',
  'avr.',
  'mai',
  'juin',
  'juil.',
  'août',
  'sept.',
  'oct.',
  'nov.',
  'déc.',
] as const;

export function messageDateInexistante(texte: string): string {
  return `La date ${texte} n'existe pas dans le calendrier.`;
}

const FORME_AFFICHAGE = /^(\d{2})\/(\d{2})\/(\d{4})$/;
const DEBUT_ISO = /^(\d{4})-(\d{2})-(\d{2})/;

function joursDansMois(annee: number, mois: number): number {
  // Day 0 of the next month is the last day of this one (Gregorian leap rule included).
  return new Date(Date.UTC(annee, mois, 0)).getUTCDate();
}

export function verifierDate(texte: string): VerificationDate {
  const brut = texte.trim();
  const m = FORME_AFFICHAGE.exec(brut);
  if (!m) return { valide: false, message: MESSAGE_FORMAT_DATE };
  const [, jj = '', mm = '', aaaa = ''] = m;
  const jour = Number(jj);
  const mois = Number(mm);
  const annee = Number(aaaa);
  if (mois < 1 || mois > 12) return { valide: false, message: MESSAGE_MOIS };
  if (annee < 1900 || annee > 2100) return { valide: false, message: MESSAGE_ANNEE };
  if (jour < 1 || jour > joursDansMois(annee, mois)) return { valide: false, message: messageDateInexistante(brut) };
  return { valide: true, iso: `${aaaa}-${mm}-${jj}` };
}

export function isoVersAffichage(texte: string): string {
  const m = DEBUT_ISO.exec(texte);
  if (!m) return texte;
  const [, aaaa, mm, jj] = m;
  return `${jj}/${mm}/${aaaa}`;
}

function deuxChiffres(n: number): string {
  return String(n).padStart(2, '0');
}

/** The device's local date. */
export function dateDuJour(maintenant: Date = new Date()): string {
  return `${deuxChiffres(maintenant.getDate())}/${deuxChiffres(maintenant.getMonth() + 1)}/${maintenant.getFullYear()}`;
}

export function masquerDateSaisie(texte: string): string {
  const brut = texte.trim();
  if (DEBUT_ISO.test(brut)) return isoVersAffichage(brut.slice(0, 10));
  const chiffres = brut.replace(/\D/g, '').slice(0, 8);
  if (chiffres.length <= 2) return chiffres;
  if (chiffres.length <= 4) return `${chiffres.slice(0, 2)}/${chiffres.slice(2)}`;
  return `${chiffres.slice(0, 2)}/${chiffres.slice(2, 4)}/${chiffres.slice(4)}`;
}

/** Refuses an impossible day or month as soon as it is typed; a complete date gets the full check. */
export function verifierDateSaisie(texte: string, obligatoire: boolean): VerificationSaisie {
  const brut = texte.trim();
  if (brut === '') return obligatoire ? { valide: false, message: MESSAGE_DATE_OBLIGATOIRE } : { valide: true };
  const chiffres = brut.replace(/\D/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, message: MESSAGE_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, message: MESSAGE_MOIS };
  }
  if (brut.length === 10) {
    const complete = verifierDate(brut);
    return complete.valide ? { valide: true } : complete;
  }
  return { valide: true };
}

/** Character range of the day, month or year under the caret, so a double click selects it. */
export function segmentDate(position: number): { debut: number; fin: number } {
  if (position <= 2) return { debut: 0, fin: 2 };
  if (position <= 5) return { debut: 3, fin: 5 };
  return { debut: 6, fin: 10 };
}

/** JJ/MM/AAAA → AAAA-MM-JJ so that text order is date order; other texts stay as they are. */
export function cleTriDate(texte: string): string {
  const m = FORME_AFFICHAGE.exec(texte);
  if (!m) return texte;
  const [, jj, mm, aaaa] = m;
  return `${aaaa}-${mm}-${jj}`;
}

const FORME_COURTE = /^(\d{1,2})\/(\d{1,2})\/(\d{2}|\d{4})$/;
const FORME_ISO = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ][\d:.]*)?$/;

/**
 * A date as spreadsheets write it back (JJ/MM/AA for 20AA, J/M/AAAA, AAAA-MM-JJ with or without a
 * time) in the stored JJ/MM/AAAA form; any other text comes back trimmed, for the usual check.
 */
export function normaliserDate(texte: string): string {
  const brut = texte.trim();
  const court = FORME_COURTE.exec(brut);
  if (court) {
    const [, j = '', m = '', a = ''] = court;
    return `${j.padStart(2, '0')}/${m.padStart(2, '0')}/${a.length === 2 ? `20${a}` : a}`;
  }
  const iso = FORME_ISO.exec(brut);
  if (iso) {
    const [, a = '', m = '', j = ''] = iso;
    return `${j.padStart(2, '0')}/${m.padStart(2, '0')}/${a}`;
  }
  return brut;
}

// What backups and packages share: the error that carries a message for the user, the shape
// checks on parsed JSON and the reading of a chosen file with a bound on its size.
// PROFONDEUR_JSON_MAX: the Wi-Fi server's parser's bound, from the description both builds read. A text
// nested deeper is refused there, and a snapshot holding it would be refused whole.
import { PROFONDEUR_JSON_MAX } from '../platform/apiWifi';

/** A refusal whose message is ready to show in French. */
export class ErreurEchange extends Error {}

export function estObjetSimple(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

// A high surrogate not followed by a low one, or a low one not preceded by a high one.
const SUBSTITUT_ISOLE = /[\ud800-\udbff](?![\udc00-\udfff])|(?:^|[^\ud800-\udbff])[\udc00-\udfff]/;
const SUBSTITUT = /[\ud800-\udfff]/;

/** False for a text holding a lone surrogate, which no UTF-8 encoder can write. */
export function texteBienForme(s: string): boolean {
  return !SUBSTITUT.test(s) || !SUBSTITUT_ISOLE.test(s);
}

export type DefautJson = 'profondeur' | 'substitut';

/**
 * The first thing in a parsed value that the server's parser would refuse: nesting deeper than
 * `profondeurMax` (the root object or list counts as one) or a text, key or value, holding a
 * lone surrogate. Walks with its own stack, so a deep value cannot overflow the call stack, and
 * checks texts in place: a package of a hundred megabytes is walked in about a quarter of the
 * time its parse takes.
 */
export function defautJson(valeur: unknown, profondeurMax = PROFONDEUR_JSON_MAX): DefautJson | null {
  if (typeof valeur === 'string') return texteBienForme(valeur) ? null : 'substitut';
  if (typeof valeur !== 'object' || valeur === null) return null;
  if (profondeurMax < 1) return 'profondeur';
  const pile: object[] = [valeur];
  const profondeurs: number[] = [1];
  while (pile.length > 0) {
    const v = pile.pop() as Record<string, unknown> | unknown[];
    const enfant = profondeurs.pop()! + 1;
    const voir = (e: unknown): DefautJson | null => {
      if (typeof e === 'string') return texteBienForme(e) ? null : 'substitut';
      if (typeof e === 'object' && e !== null) {
        if (enfant > profondeurMax) return 'profondeur';
        pile.push(e);
        profondeurs.push(enfant);
      }
      return null;
    };
    if (Array.isArray(v)) {
      for (const e of v) {
        const d = voir(e);
        if (d) return d;
      }
    } else {
      // Parsed JSON holds only own properties, and Object.prototype has no enumerable ones.
      for (const cle in v) {
        if (!texteBienForme(cle)) return 'substitut';
        const d = voir(v[cle]);
        if (d) return d;
      }
    }
  }
  return null;
}

export function texteDefautJson(defaut: DefautJson): string {
  return defaut === 'substitut'
    ? 'Un texte contient un caractère invalide (substitut UTF-16 isolé).'
    : `Le contenu est imbriqué sur plus de ${PROFONDEUR_JSON_MAX} niveaux.`;
}

function estValeurPlate(v: unknown): boolean {
  return v === null || typeof v === 'string' || typeof v === 'boolean' || (typeof v === 'number' && Number.isFinite(v));
}

/** A module record is a few hundred bytes; this leaves room for long notes. */
export const TAILLE_MAX_FICHE = 64 * 1024;

/**
 * The rule for a module record received in a file: an object with a text `id`, only flat values
 * (text, number, boolean or null), a positive integer version when it has one, bounded size.
 * Answers what is wrong, or null.
 */
export function defautFiche(f: unknown): string | null {
  if (!estObjetSimple(f) || typeof f.id !== 'string' || f.id === '' || f.id.length > 200) {
    return 'Une fiche sans identifiant valable';
  }
  for (const valeur of Object.values(f)) if (!estValeurPlate(valeur)) return 'Une fiche contient une valeur imbriquée';
  const v = f.version_enregistrement;
  if (v !== undefined && (typeof v !== 'number' || !Number.isInteger(v) || v < 1)) {
    return "Une version d'enregistrement n'est pas un entier positif";
  }
  if (JSON.stringify(f).length > TAILLE_MAX_FICHE) return 'Une fiche dépasse 64 Ko';
  return null;
}

/**
 * The rule for a payment row received in a file: flat and bounded like a module record, naming
 * its table and record, with a positive finite amount. Answers what is wrong, or null.
 */
export function defautVersement(v: unknown): string | null {
  if (!estObjetSimple(v) || typeof v.id !== 'string' || v.id === '' || v.id.length > 200) {
    return 'Un versement sans identifiant valable';
  }
  for (const valeur of Object.values(v))
    if (!estValeurPlate(valeur)) return 'Un versement contient une valeur imbriquée';
  if (typeof v.table !== 'string' || typeof v.fiche_id !== 'string' || v.fiche_id === '') {
    return 'Un versement ne nomme pas sa fiche';
  }
  if (typeof v.montant !== 'number' || !(v.montant > 0)) return "Un versement n'a pas de montant positif";
  if (JSON.stringify(v).length > TAILLE_MAX_FICHE) return 'Un versement dépasse 64 Ko';
  return null;
}

/** Flat values only: what a tombstone may carry besides its table and id. */
export function estObjetPlat(v: unknown): v is Record<string, unknown> {
  return estObjetSimple(v) && Object.values(v).every(estValeurPlate);
}

export function messageErreur(e: unknown, defaut: string): string {
  return e instanceof ErreurEchange ? e.message : defaut;
}

/**
 * Reads a chosen file as UTF-8 text, refusing it before reading when it is larger than `max`
 * bytes, so that a huge file cannot exhaust the page's memory.
 */
export async function lireFichierTexte(fichier: Blob, max: number, messageTropGrand: string): Promise<string> {
  if (fichier.size > max) throw new ErreurEchange(messageTropGrand);
  return fichier.text();
}

const ALPHABET_BASE64 = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const EGAL = 61;

type AvecBase64 = Uint8Array & { toBase64?: () => string };

/**
 * Standard Base64 with padding. The engine's own encoder when it has one (ten times faster on a
 * backup's tens of megabytes), else written byte by byte into one buffer: building a binary
 * string for btoa takes seconds there.
 */
export function octetsVersBase64(octets: Uint8Array): string {
  const natif = (octets as AvecBase64).toBase64;
  return typeof natif === 'function' ? natif.call(octets) : base64ParOctets(octets);
}

/** The same Base64 without the engine's encoder. */
export function base64ParOctets(octets: Uint8Array): string {
  const n = octets.length;
  const sortie = new Uint8Array(Math.ceil(n / 3) * 4);
  let j = 0;
  let i = 0;
  for (; i + 2 < n; i += 3) {
    const v = (octets[i]! << 16) | (octets[i + 1]! << 8) | octets[i + 2]!;
    sortie[j++] = ALPHABET_BASE64[v >> 18]!;
    sortie[j++] = ALPHABET_BASE64[(v >> 12) & 63]!;
    sortie[j++] = ALPHABET_BASE64[(v >> 6) & 63]!;
    sortie[j++] = ALPHABET_BASE64[v & 63]!;
  }
  if (i < n) {
    const v = (octets[i]! << 16) | ((i + 1 < n ? octets[i + 1]! : 0) << 8);
    sortie[j++] = ALPHABET_BASE64[v >> 18]!;
    sortie[j++] = ALPHABET_BASE64[(v >> 12) & 63]!;
    sortie[j++] = i + 1 < n ? ALPHABET_BASE64[(v >> 6) & 63]! : EGAL;
    sortie[j] = EGAL;
  }
  return new TextDecoder('ascii').decode(sortie);
}

/** Base64 of the UTF-8 bytes of a text. */
export function texteVersBase64(texte: string): string {
  return octetsVersBase64(new TextEncoder().encode(texte));
}

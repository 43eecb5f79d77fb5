// What backups and packages share: the error that carries a message for the user, the shape
// checks on parsed JSON and the reading of a chosen file with a bound on its size.

/** A refusal whose message is ready to show in French. */
export class ErreurEchange extends Error {}

export function estObjetSimple(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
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

/**
 * Standard Base64 with padding, written byte by byte into one buffer: backups run to tens of
 * megabytes, where building a binary string for btoa takes seconds.
 */
export function octetsVersBase64(octets: Uint8Array): string {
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

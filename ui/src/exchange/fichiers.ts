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

/** Base64 of the UTF-8 bytes of a text, by chunks so that long texts do not overflow the stack. */
export function texteVersBase64(texte: string): string {
  const octets = new TextEncoder().encode(texte);
  const morceaux: string[] = [];
  const pas = 0x8000;
  for (let i = 0; i < octets.length; i += pas) {
    morceaux.push(String.fromCharCode(...octets.subarray(i, i + pas)));
  }
  return btoa(morceaux.join(''));
}

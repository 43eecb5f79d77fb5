// Identifiers and digests for the whole interface. Pages served over plain HTTP to phones have
// no crypto.subtle and no crypto.randomUUID (only getRandomValues), so every helper falls back on
// @noble/hashes there and gives the same bytes.
import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes, utf8ToBytes } from '@noble/hashes/utils.js';

export const ITERATIONS_PBKDF2 = 600_000;
const OCTETS_SEL = 16;
const OCTETS_EMPREINTE = 32;

// Read at each call: the page may run where parts of Web Crypto are missing.
function cryptoPlateforme(): Crypto {
  const c = globalThis.crypto as Crypto | undefined;
  if (!c || typeof c.getRandomValues !== 'function') {
    throw new Error('Aucune source aléatoire sûre disponible sur cet appareil.');
  }
  return c;
}

function subtil(): SubtleCrypto | undefined {
  const c = globalThis.crypto as Crypto | undefined;
  return c?.subtle ?? undefined;
}

export function octetsAleatoires(n: number): Uint8Array<ArrayBuffer> {
  return cryptoPlateforme().getRandomValues(new Uint8Array(n));
}

/** Random version-4 UUID, lower case with hyphens. */
export function nouvelUuid(): string {
  const c = cryptoPlateforme();
  if (typeof c.randomUUID === 'function') return c.randomUUID();
  const o = c.getRandomValues(new Uint8Array(16));
  o[6] = ((o[6] ?? 0) & 0x0f) | 0x40; // version 4
  o[8] = ((o[8] ?? 0) & 0x3f) | 0x80; // RFC 4122 variant
  const h = bytesToHex(o);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/**
 * SHA-256 of the UTF-8 text as 64 hex digits, computed synchronously. Needed inside store
 * transactions, which commit as soon as the code awaits anything that is not a store request.
 */
export function sha256HexSync(texte: string): string {
  return bytesToHex(sha256(utf8ToBytes(texte)));
}

export async function sha256Hex(texte: string): Promise<string> {
  const s = subtil();
  if (!s) return sha256HexSync(texte);
  return bytesToHex(new Uint8Array(await s.digest('SHA-256', utf8ToBytes(texte))));
}

/** A fresh account salt: 16 random bytes as 32 lower-case hex digits. */
export function nouveauSel(): string {
  return bytesToHex(octetsAleatoires(OCTETS_SEL));
}

function decoderSel(selHex: string): Uint8Array<ArrayBuffer> {
  if (!/^(?:[0-9a-fA-F]{2})+$/.test(selHex)) throw new Error('Sel invalide : texte hexadécimal attendu.');
  return hexToBytes(selHex);
}

/** PBKDF2-HMAC-SHA-256, 600 000 iterations, 32 bytes, as 64 lower-case hex digits. */
export async function empreinteSecret(secret: string, selHex: string): Promise<string> {
  const sel = decoderSel(selHex);
  const motDePasse = utf8ToBytes(secret);
  const s = subtil();
  if (s) {
    const cle = await s.importKey('raw', motDePasse, 'PBKDF2', false, ['deriveBits']);
    const bits = await s.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations: ITERATIONS_PBKDF2 },
      cle,
      OCTETS_EMPREINTE * 8,
    );
    return bytesToHex(new Uint8Array(bits));
  }
  // pbkdf2Async yields to the event loop between rounds, so the screen keeps responding; rounds of
  // 50 ms (instead of 10) cost a phone's login far less time and still let the page paint.
  return bytesToHex(
    await pbkdf2Async(sha256, motDePasse, sel, { c: ITERATIONS_PBKDF2, dkLen: OCTETS_EMPREINTE, asyncTick: 50 }),
  );
}

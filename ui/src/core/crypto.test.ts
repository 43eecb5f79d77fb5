import { execFileSync } from 'node:child_process';
import { createHash, webcrypto } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { empreinteSecret, nouveauSel, nouvelUuid, sha256Hex } from './crypto';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** A page served over plain HTTP: only getRandomValues is left. */
function sansSubtle(): void {
  vi.stubGlobal('crypto', { getRandomValues: webcrypto.getRandomValues.bind(webcrypto) });
  expect(globalThis.crypto.subtle).toBeUndefined();
  expect(globalThis.crypto.randomUUID).toBeUndefined();
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe.each([
  ['with Web Crypto', () => undefined],
  ['without crypto.subtle nor randomUUID', sansSubtle],
])('%s', (_nom, preparer) => {
  it('draws distinct v4 UUIDs and 32-digit salts', () => {
    preparer();
    const uuids = Array.from({ length: 200 }, nouvelUuid);
    for (const u of uuids) expect(u).toMatch(UUID_V4);
    expect(new Set(uuids).size).toBe(200);
    const sel = nouveauSel();
    expect(sel).toMatch(/^[0-9a-f]{32}$/);
    expect(nouveauSel()).not.toBe(sel);
  });

  it('hashes UTF-8 text with SHA-256', async () => {
    preparer();
    const texte = 'Pécule — «\u00a0journal\u00a0»';
    expect(await sha256Hex(texte)).toBe(createHash('sha256').update(texte, 'utf8').digest('hex'));
  });
});

describe('empreinteSecret', () => {
  // Computed here by an independent implementation, not copied from this code's output.
  const sel = '00112233445566778899aabbccddeeff';
  const secret = 'Mot de passe été 123';
  const reference = execFileSync('python3', [
    '-c',
    'import hashlib,sys; print(hashlib.pbkdf2_hmac("sha256", sys.argv[1].encode("utf-8"), bytes.fromhex(sys.argv[2]), 600000, 32).hex())',
    secret,
    sel,
  ])
    .toString()
    .trim();

  it('matches the reference with and without crypto.subtle', async () => {
    expect(reference).toMatch(/^[0-9a-f]{64}$/);
    expect(await empreinteSecret(secret, sel)).toBe(reference);
    sansSubtle();
    expect(await empreinteSecret(secret, sel)).toBe(reference);
  }, 30_000);

  it('depends on the salt and on the exact secret', async () => {
    const autreSel = await empreinteSecret(secret, 'ffeeddccbbaa99887766554433221100');
    const espace = await empreinteSecret(`${secret} `, sel);
    expect(new Set([reference, autreSel, espace]).size).toBe(3);
  }, 30_000);

  it('refuses a salt that is not hexadecimal', async () => {
    await expect(empreinteSecret('123456', 'zz112233')).rejects.toThrow('Sel invalide');
  });
});

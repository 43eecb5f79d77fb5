// Reed–Solomon error correction over GF(256) with the QR polynomial x^8 + x^4 + x^3 + x^2 + 1.

const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  // Doubled so that LOG[a] + LOG[b] never needs reducing modulo 255.
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255]!;
}

function multiplier(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a]! + LOG[b]!]!;
}

/** Coefficients (highest degree first, leading 1 left out) of ∏ (x − 2^i), i < degre. */
function generateur(degre: number): number[] {
  let poly = [1];
  for (let i = 0; i < degre; i++) {
    const suivant = new Array<number>(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      suivant[j] = suivant[j]! ^ poly[j]!;
      suivant[j + 1] = suivant[j + 1]! ^ multiplier(poly[j]!, EXP[i]!);
    }
    poly = suivant;
  }
  return poly.slice(1);
}

const GENERATEURS = new Map<number, number[]>();

/** The `n` correction codewords of one block: remainder of block·x^n by the generator. */
export function ecCorrection(bloc: readonly number[], n: number): number[] {
  let gen = GENERATEURS.get(n);
  if (gen === undefined) {
    gen = generateur(n);
    GENERATEURS.set(n, gen);
  }
  const reste = new Array<number>(n).fill(0);
  for (const octet of bloc) {
    const facteur = octet ^ reste.shift()!;
    reste.push(0);
    for (let i = 0; i < n; i++) reste[i] = reste[i]! ^ multiplier(gen[i]!, facteur);
  }
  return reste;
}

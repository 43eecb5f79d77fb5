import { crc32, deflateSync } from 'node:zlib';
import { describe, expect, it, vi } from 'vitest';
import { structureParDefaut } from '../../access/structure';
import { dimensionsImage, LIMITE_OCTETS_IMAGE, lireImage, type Redessiner } from './imageImportee';
import { avecPays } from './structureDocuments';

const u32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const u16 = (n: number) => [(n >>> 8) & 255, n & 255];
const le = (n: number, octets: number) => Array.from({ length: octets }, (_, i) => (n >>> (8 * i)) & 255);
const SIGNATURE_PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
function morceauPng(type: string, donnees: Uint8Array | number[]): number[] {
  const corps = [...Buffer.from(type, 'latin1'), ...donnees];
  return [...u32(donnees.length), ...corps, ...u32(crc32(Buffer.from(corps)))];
}
/** A whole PNG, black and white, one bit a pixel: even 15 000 × 15 000 compresses to a few dozen Ko. */
function png(largeur: number, hauteur: number): Uint8Array {
  const ligne = Math.ceil(largeur / 8) + 1;
  const pixels = deflateSync(Buffer.alloc(ligne * hauteur), { level: 9 });
  return new Uint8Array([
    ...SIGNATURE_PNG,
    ...morceauPng('IHDR', [...u32(largeur), ...u32(hauteur), 1, 0, 0, 0, 0]),
    ...morceauPng('IDAT', pixels),
    ...morceauPng('IEND', []),
  ]);
}
/** JPEG headers up to the frame: an APP0 segment and a fill byte before it, as cameras write. */
const jpeg = (largeur: number, hauteur: number, sof = 0xc2) => [
  ...[0xff, 0xd8, 0xff, 0xe0, ...u16(16), ...Buffer.from('JFIF\0'), 1, 1, 0, 0, 1, 0, 1, 0, 0],
  ...[0xff, 0xc4, ...u16(4), 0, 0], // a Huffman table sits in the frame markers' range
  ...[0xff, 0xff, sof, ...u16(17), 8, ...u16(hauteur), ...u16(largeur), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1],
  ...[0xff, 0xda, ...u16(12)],
];
const riff = (morceau: string, donnees: number[]) => [
  ...Buffer.from('RIFF'),
  ...le(4 + 8 + donnees.length, 4),
  ...Buffer.from('WEBP'),
  ...Buffer.from(morceau),
  ...le(donnees.length, 4),
  ...donnees,
];
const webpVp8 = (l: number, h: number) => riff('VP8 ', [0, 0, 0, 0x9d, 0x01, 0x2a, ...le(l, 2), ...le(h, 2), 0, 0]);
const webpVp8l = (l: number, h: number) => riff('VP8L', [0x2f, ...le((l - 1) | ((h - 1) << 14), 4), 0, 0, 0, 0, 0]);
const webpVp8x = (l: number, h: number) => riff('VP8X', [0x10, 0, 0, 0, ...le(l - 1, 3), ...le(h - 1, 3)]);
const fichier = (octets: number[] | Uint8Array, type = 'image/png') => new Blob([new Uint8Array(octets)], { type });

describe('taille d’une image lue dans son en-tête', () => {
  it.each<[string, number[] | Uint8Array, { largeur: number; hauteur: number } | null]>([
    ['PNG', png(15000, 15000), { largeur: 15000, hauteur: 15000 }],
    ['JPEG progressif', jpeg(4000, 3000), { largeur: 4000, hauteur: 3000 }],
    ['JPEG de base', jpeg(640, 480, 0xc0), { largeur: 640, hauteur: 480 }],
    ['WebP avec perte', webpVp8(1200, 800), { largeur: 1200, hauteur: 800 }],
    ['WebP sans perte', webpVp8l(16384, 3), { largeur: 16384, hauteur: 3 }],
    ['WebP étendu', webpVp8x(20000, 10000), { largeur: 20000, hauteur: 10000 }],
    ['PNG sans IHDR', [...SIGNATURE_PNG, 0, 0, 0, 13, ...Buffer.from('IDAT'), ...u32(9), ...u32(9)], null],
    ['PNG de largeur nulle', png(0, 10), null],
    ['JPEG dont le balayage vient avant la trame', [0xff, 0xd8, 0xff, 0xda, 0, 8, 0, 0, 0, 0, 0, 0, 0], null],
    ['JPEG tronqué', jpeg(640, 480).slice(0, 30), null],
    ['WebP tronqué', webpVp8(1200, 800).slice(0, 26), null],
  ])('%s', (_cas, octets, attendu) => {
    expect(dimensionsImage(new Uint8Array(octets))).toEqual(attendu);
  });
});

describe('import d’un visuel', () => {
  const PNG_REDESSINE = 'data:image/png;base64,iVBORw0KGgo=';
  const JPEG_REDESSINE = 'data:image/jpeg;base64,/9j/4A==';
  const petitPng = png(2, 2);

  // What is kept byte for byte, what is drawn again (and as what), what is refused before any decoding.
  it.each<[string, number[] | Uint8Array, string, 'image/png' | 'image/jpeg' | null]>([
    ['petit PNG', petitPng, `data:image/png;base64,${Buffer.from(petitPng).toString('base64')}`, null],
    [
      'petit JPEG déclaré comme PNG',
      jpeg(400, 300),
      `data:image/jpeg;base64,${Buffer.from(jpeg(400, 300)).toString('base64')}`,
      null,
    ],
    ['PNG trop grand pour un document', png(2400, 1200), PNG_REDESSINE, 'image/png'],
    ['photo JPEG', jpeg(4000, 3000), JPEG_REDESSINE, 'image/jpeg'],
    ['WebP, même petit', webpVp8(100, 100), PNG_REDESSINE, 'image/png'],
    ['WebP sans perte', webpVp8l(600, 600), PNG_REDESSINE, 'image/png'],
  ])('%s', async (_cas, octets, attendu, redessineEn) => {
    const redessiner = vi.fn<Redessiner>(async (_i, _c, type) =>
      type === 'image/png' ? PNG_REDESSINE : JPEG_REDESSINE,
    );
    expect(await lireImage(fichier(octets), redessiner)).toEqual({ ok: true, dataUrl: attendu });
    expect(redessiner.mock.calls.map(([, cote, type]) => [cote, type])).toEqual(
      redessineEn ? [[600, redessineEn]] : [],
    );
  });

  const gros = new Uint8Array(LIMITE_OCTETS_IMAGE + 1);
  gros.set(petitPng);
  const immense = png(15000, 15000);
  it('le PNG de 15 000 × 15 000 pixels tient en moins de 1 Mo', () => {
    expect(immense.length).toBeLessThan(LIMITE_OCTETS_IMAGE);
  });
  it.each([
    [
      'texte renommé en .png',
      fichier([...new TextEncoder().encode('bonjour, pas une image')]),
      "n'est pas une image PNG, JPEG ou WebP",
    ],
    [
      'SVG (script possible)',
      fichier([...new TextEncoder().encode('<svg onload="x()"/>')], 'image/svg+xml'),
      "n'est pas une image",
    ],
    ['fichier vide', fichier([]), "n'est pas une image"],
    ['PNG trop lourd', fichier(gros), 'Cette image pèse 1025 Ko : la limite est de 1 024 Ko'],
    [
      'PNG de 15 000 × 15 000 pixels',
      fichier(immense),
      'Cette image mesure 15000 × 15000 pixels : la limite est de 24 millions de pixels',
    ],
    ['WebP étendu de 20 000 × 10 000', fichier(webpVp8x(20000, 10000)), 'mesure 20000 × 10000 pixels'],
    ['PNG sans en-tête lisible', fichier([...SIGNATURE_PNG, 0, 0, 0, 0]), 'Ses dimensions sont illisibles'],
  ])('%s refusé sans être décodé', async (_cas, blob, detail) => {
    const redessiner = vi.fn<Redessiner>();
    const r = await lireImage(blob, redessiner);
    expect(r.ok).toBe(false);
    if (!r.ok) {
      expect(r.message.startsWith('Impossible de charger ce fichier image.')).toBe(true);
      expect(r.message).toContain(detail);
    }
    expect(redessiner).not.toHaveBeenCalled();
  });

  it.each<[string, Redessiner]>([
    ['le décodage échoue', () => Promise.reject(new Error('InvalidStateError'))],
    ['le canevas ne sait pas encoder', () => Promise.resolve('data:,')],
  ])('rapporte une image illisible quand %s', async (_cas, redessiner) => {
    expect(await lireImage(fichier(webpVp8(100, 100)), redessiner)).toEqual({
      ok: false,
      message: 'Impossible de charger ce fichier image.',
    });
  });

  it('rapporte une lecture impossible', async () => {
    const casse = { size: 10, slice: () => ({ arrayBuffer: () => Promise.reject(new Error('NotReadableError')) }) };
    expect(await lireImage(casse as unknown as Blob)).toEqual({
      ok: false,
      message: 'Impossible de charger ce fichier image.',
    });
  });
});

describe('choix du pays', () => {
  it('RDC : devise CDF et mentions réécrites, saisie perdue', () => {
    const s = avecPays({ ...structureParDefaut(), mentionsDroite: 'tapé à la main' }, 'CD');
    expect(s).toMatchObject({
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
    });
  });
  it('code inconnu : République du Congo', () => {
    expect(avecPays(structureParDefaut(), 'ZZ')).toMatchObject({ paysCode: 'CG', devise: 'FCFA' });
  });
});

import { describe, expect, it } from 'vitest';
import { structureParDefaut } from '../../access/structure';
import { LIMITE_OCTETS_IMAGE, lireImage } from './imageImportee';
import { avecPays } from './structureDocuments';

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];
const JPEG = [0xff, 0xd8, 0xff, 0xe0, 0, 16];
const WEBP = [0x52, 0x49, 0x46, 0x46, 4, 0, 0, 0, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50];
const fichier = (octets: number[] | Uint8Array, type = 'image/png') => new Blob([new Uint8Array(octets)], { type });

describe('import d’un visuel', () => {
  it.each([
    ['PNG', PNG, 'data:image/png;base64,'],
    ['JPEG déclaré comme PNG', JPEG, 'data:image/jpeg;base64,'],
    ['WebP', WEBP, 'data:image/webp;base64,'],
  ])('%s accepté avec le type lu dans ses octets', async (_cas, octets, debut) => {
    const r = await lireImage(fichier(octets));
    expect(r.ok).toBe(true);
    if (r.ok) {
      expect(r.dataUrl.startsWith(debut)).toBe(true);
      expect([...Buffer.from(r.dataUrl.slice(debut.length), 'base64')]).toEqual(octets);
    }
  });

  const gros = new Uint8Array(LIMITE_OCTETS_IMAGE + 1);
  gros.set(PNG);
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
  ])('%s refusé', async (_cas, blob, detail) => {
    const r = await lireImage(blob);
    expect(r.ok).toBe(false);
    if (!r.ok) {
      expect(r.message.startsWith('Impossible de charger ce fichier image.')).toBe(true);
      expect(r.message).toContain(detail);
    }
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

// Logo, signature and stamp images the user picks for the documents. The image is stored as a
// data URL in the organisation record, which travels in every backup and network snapshot: it
// is checked to really be a PNG, JPEG or WebP picture and kept small before anything is saved.

export const TYPES_IMAGES_ACCEPTES = 'image/png,image/jpeg,image/webp';
export const LIMITE_OCTETS_IMAGE = 1024 * 1024;
export const MESSAGE_IMAGE_ILLISIBLE = 'Impossible de charger ce fichier image.';

export type ResultatImage = { ok: true; dataUrl: string } | { ok: false; message: string };

/** The picture type from the file's first bytes, whatever its name or declared type says. */
export function typeImage(octets: Uint8Array): 'image/png' | 'image/jpeg' | 'image/webp' | null {
  const debut = (signature: number[], decalage = 0) => signature.every((o, i) => octets[decalage + i] === o);
  if (debut([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (debut([0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (debut([0x52, 0x49, 0x46, 0x46]) && debut([0x57, 0x45, 0x42, 0x50], 8)) return 'image/webp';
  return null;
}

function base64(octets: Uint8Array): string {
  let binaire = '';
  for (let i = 0; i < octets.length; i += 0x8000) binaire += String.fromCharCode(...octets.subarray(i, i + 0x8000));
  return btoa(binaire);
}

/** Refusal message for a file of this size starting with these bytes, or null when it may be kept. */
export function refusImage(debut: Uint8Array, taille: number): string | null {
  if (!typeImage(debut)) return `${MESSAGE_IMAGE_ILLISIBLE} Ce fichier n'est pas une image PNG, JPEG ou WebP.`;
  if (taille > LIMITE_OCTETS_IMAGE) {
    const ko = Math.ceil(taille / 1024);
    return `${MESSAGE_IMAGE_ILLISIBLE} Cette image pèse ${ko} Ko : la limite est de 1 024 Ko, choisissez une image plus légère.`;
  }
  return null;
}

/** Reads a picked file; its first bytes and size are checked before the whole file is loaded. */
export async function lireImage(fichier: Blob): Promise<ResultatImage> {
  try {
    const debut = new Uint8Array(await fichier.slice(0, 16).arrayBuffer());
    const refus = refusImage(debut, fichier.size);
    if (refus) return { ok: false, message: refus };
    const octets = new Uint8Array(await fichier.arrayBuffer());
    const type = typeImage(octets) as string;
    return { ok: true, dataUrl: `data:${type};base64,${base64(octets)}` };
  } catch {
    return { ok: false, message: MESSAGE_IMAGE_ILLISIBLE };
  }
}

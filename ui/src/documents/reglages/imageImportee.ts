// Logo, signature and stamp images the user picks for the documents. The image is stored as a
// data URL in the organisation record, which travels in every backup and network snapshot and is
// embedded in every PDF: it is checked to really be a PNG, JPEG or WebP picture, its pixel size is
// read from its header before anything decodes it, and it is kept to what a document needs.

export const TYPES_IMAGES_ACCEPTES = 'image/png,image/jpeg,image/webp';
export const LIMITE_OCTETS_IMAGE = 1024 * 1024;
export const MESSAGE_IMAGE_ILLISIBLE = 'Impossible de charger ce fichier image.';
/** Decoding beyond this takes hundreds of megabytes: such a picture is refused unread. */
export const LIMITE_PIXELS_IMAGE = 24_000_000;
/**
 * Longest side kept: the largest box a picture fills on an A4 document is about 105 × 72 pt,
 * 440 pixels at 300 dpi; a larger picture is shrunk to this at import.
 */
export const COTE_MAX_IMAGE = 600;

type TypeImage = 'image/png' | 'image/jpeg' | 'image/webp';
export type ResultatImage = { ok: true; dataUrl: string } | { ok: false; message: string };
export interface Dimensions {
  largeur: number;
  hauteur: number;
}

/** The picture type from the file's first bytes, whatever its name or declared type says. */
export function typeImage(octets: Uint8Array): TypeImage | null {
  const debut = (signature: number[], decalage = 0) => signature.every((o, i) => octets[decalage + i] === o);
  if (debut([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (debut([0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (debut([0x52, 0x49, 0x46, 0x46]) && debut([0x57, 0x45, 0x42, 0x50], 8)) return 'image/webp';
  return null;
}

function dimensionsJpeg(o: Uint8Array): Dimensions | null {
  const mot = (i: number) => (o[i]! << 8) | o[i + 1]!;
  let i = 2;
  while (i + 9 < o.length) {
    if (o[i] !== 0xff) return null;
    const marqueur = o[i + 1]!;
    if (marqueur === 0xff) {
      i++; // fill byte
      continue;
    }
    // Markers without a length: restart markers, start and end of image, TEM.
    if ((marqueur >= 0xd0 && marqueur <= 0xd9) || marqueur === 0x01) {
      i += 2;
      continue;
    }
    // The frame header comes before the scan; DHT, JPG and DAC share its range without being one.
    if (marqueur >= 0xc0 && marqueur <= 0xcf && marqueur !== 0xc4 && marqueur !== 0xc8 && marqueur !== 0xcc) {
      return { hauteur: mot(i + 5), largeur: mot(i + 7) };
    }
    if (marqueur === 0xda) return null;
    i += 2 + mot(i + 2);
  }
  return null;
}

function dimensionsWebp(o: Uint8Array): Dimensions | null {
  const morceau = String.fromCharCode(o[12]!, o[13]!, o[14]!, o[15]!);
  const le24 = (i: number) => o[i]! | (o[i + 1]! << 8) | (o[i + 2]! << 16);
  if (morceau === 'VP8X') return { largeur: le24(24) + 1, hauteur: le24(27) + 1 };
  if (morceau === 'VP8L' && o[20] === 0x2f) {
    const bits = (o[21]! | (o[22]! << 8) | (o[23]! << 16) | (o[24]! << 24)) >>> 0;
    return { largeur: (bits & 0x3fff) + 1, hauteur: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (morceau === 'VP8 ' && o[23] === 0x9d && o[24] === 0x01 && o[25] === 0x2a) {
    return { largeur: (o[26]! | (o[27]! << 8)) & 0x3fff, hauteur: (o[28]! | (o[29]! << 8)) & 0x3fff };
  }
  return null;
}

/** Pixel size written in the picture's header (null when the header cannot be read). */
export function dimensionsImage(octets: Uint8Array): Dimensions | null {
  const type = typeImage(octets);
  let d: Dimensions | null = null;
  if (type === 'image/png' && octets.length >= 24 && String.fromCharCode(...octets.subarray(12, 16)) === 'IHDR') {
    const vue = new DataView(octets.buffer, octets.byteOffset, octets.byteLength);
    d = { largeur: vue.getUint32(16), hauteur: vue.getUint32(20) };
  } else if (type === 'image/jpeg') d = dimensionsJpeg(octets);
  else if (type === 'image/webp' && octets.length >= 30) d = dimensionsWebp(octets);
  return d && d.largeur > 0 && d.hauteur > 0 ? d : null;
}

/** Whether the picture is larger than a document needs. */
function tropGrande({ largeur, hauteur }: Dimensions): boolean {
  return Math.max(largeur, hauteur) > COTE_MAX_IMAGE;
}

/**
 * Decodes the picture and draws it again, its longest side at most `coteMax`, as `type`. The
 * PDF engine embeds PNG and JPEG only, so a WebP always goes through here.
 */
export type Redessiner = (image: Blob, coteMax: number, type: 'image/png' | 'image/jpeg') => Promise<string>;

export const redessinerDansCanevas: Redessiner = async (image, coteMax, type) => {
  const dessin = await createImageBitmap(image);
  try {
    // The decoded size, not the header's: a photo's orientation tag may have turned it.
    const facteur = Math.min(1, coteMax / Math.max(dessin.width, dessin.height));
    const canevas = document.createElement('canvas');
    canevas.width = Math.max(1, Math.round(dessin.width * facteur));
    canevas.height = Math.max(1, Math.round(dessin.height * facteur));
    const contexte = canevas.getContext('2d');
    if (!contexte) throw new Error('canvas');
    contexte.imageSmoothingQuality = 'high';
    if (type === 'image/jpeg') {
      contexte.fillStyle = '#FFFFFF';
      contexte.fillRect(0, 0, canevas.width, canevas.height);
    }
    contexte.drawImage(dessin, 0, 0, canevas.width, canevas.height);
    return canevas.toDataURL(type, 0.9);
  } finally {
    dessin.close();
  }
};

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

/** Refusal message for a picture of this header size, or null when it may be decoded. */
export function refusDimensions(d: Dimensions | null): string | null {
  if (!d) return `${MESSAGE_IMAGE_ILLISIBLE} Ses dimensions sont illisibles : le fichier est peut-être abîmé.`;
  if (d.largeur * d.hauteur > LIMITE_PIXELS_IMAGE) {
    return (
      `${MESSAGE_IMAGE_ILLISIBLE} Cette image mesure ${d.largeur} × ${d.hauteur} pixels : la limite est de ` +
      `24 millions de pixels, choisissez une image plus petite.`
    );
  }
  return null;
}

/**
 * Reads a picked file: its first bytes and size are checked before the whole file is loaded, its
 * header's pixel size before it is decoded. A PNG or JPEG already small enough is kept byte for
 * byte; anything larger, and every WebP, is drawn again as a PNG (a JPEG stays a JPEG).
 */
export async function lireImage(fichier: Blob, redessiner: Redessiner = redessinerDansCanevas): Promise<ResultatImage> {
  try {
    const debut = new Uint8Array(await fichier.slice(0, 16).arrayBuffer());
    const refus = refusImage(debut, fichier.size);
    if (refus) return { ok: false, message: refus };
    const octets = new Uint8Array(await fichier.arrayBuffer());
    const type = typeImage(octets) as TypeImage;
    const dimensions = dimensionsImage(octets);
    const refusTaille = refusDimensions(dimensions);
    if (refusTaille || !dimensions) return { ok: false, message: refusTaille ?? MESSAGE_IMAGE_ILLISIBLE };
    if (type !== 'image/webp' && !tropGrande(dimensions)) {
      return { ok: true, dataUrl: `data:${type};base64,${base64(octets)}` };
    }
    const sortie = type === 'image/jpeg' ? 'image/jpeg' : 'image/png';
    const dataUrl = await redessiner(new Blob([octets], { type }), COTE_MAX_IMAGE, sortie);
    // A canvas that could not encode gives "data:," rather than an error.
    if (!dataUrl.startsWith(`data:${sortie};base64,`)) return { ok: false, message: MESSAGE_IMAGE_ILLISIBLE };
    return { ok: true, dataUrl };
  } catch {
    return { ok: false, message: MESSAGE_IMAGE_ILLISIBLE };
  }
}

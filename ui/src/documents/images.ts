// Which stored images a document may show. The settings store PNG and JPEG only (a WebP is drawn
// again as a PNG at import, a picture too large is refused), but a restored backup or a peer's
// snapshot may carry anything: the PDF engine reads only PNG and JPEG and fails the whole document
// on anything else, and a picture of hundreds of millions of pixels would hold every document for
// seconds and gigabytes. So an image is used only when its bytes are a picture of a sensible size.

import { COTE_MAX_IMAGE, dimensionsImage, LIMITE_PIXELS_IMAGE, typeImage } from './reglages/imageImportee';

const DATA_URL = /^data:image\/(png|jpe?g|webp);base64,([A-Za-z0-9+/=\s]*)$/i;
interface Verifiee {
  type: string;
  coteMax: number;
}
/** The three images of the record, checked once each rather than at every page drawn. */
const verifiees = new Map<string, Verifiee | null>();

/** What the data URL's bytes hold, or null when it is not a picture to use. */
function verifier(dataUrl: string): Verifiee | null {
  const connue = verifiees.get(dataUrl);
  if (connue !== undefined) return connue;
  let resultat: Verifiee | null = null;
  const m = DATA_URL.exec(dataUrl);
  if (m) {
    try {
      const binaire = atob(m[2]!.replace(/\s+/g, ''));
      const octets = Uint8Array.from(binaire, (c) => c.charCodeAt(0));
      const d = dimensionsImage(octets);
      const type = typeImage(octets);
      if (type && d && d.largeur * d.hauteur <= LIMITE_PIXELS_IMAGE) {
        resultat = { type, coteMax: Math.max(d.largeur, d.hauteur) };
      }
    } catch {
      resultat = null;
    }
  }
  if (verifiees.size >= 6) verifiees.delete(verifiees.keys().next().value!);
  verifiees.set(dataUrl, resultat);
  return resultat;
}

/** The PDF engine embeds a PNG or a JPEG, declared and really so. */
export function imageIntegrable(dataUrl: string | undefined): dataUrl is string {
  if (!dataUrl || !/^data:image\/(png|jpe?g);/i.test(dataUrl)) return false;
  const type = verifier(dataUrl)?.type;
  return type === 'image/png' || type === 'image/jpeg';
}

/** The viewer and the print document only need a picture the web view can decode itself. */
export function imageAffichable(dataUrl: string | undefined): dataUrl is string {
  return !!dataUrl && verifier(dataUrl) !== null;
}

/** A usable picture larger than any document needs (stored before pictures were shrunk at import). */
export function imageSurdimensionnee(dataUrl: string | undefined): boolean {
  return !!dataUrl && (verifier(dataUrl)?.coteMax ?? 0) > COTE_MAX_IMAGE;
}

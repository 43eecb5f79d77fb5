// Which stored images a document may embed. The settings store PNG and JPEG only (a WebP is drawn
// again as a PNG at import), but a restored backup or a peer's snapshot may carry anything; the PDF
// engine reads only PNG and JPEG and fails the whole document on anything else, so an image is
// embedded only when its bytes really start as one of those two.

const ENTETE_DATA_URL = /^data:image\/(png|jpe?g);base64,/i;

export function imageIntegrable(dataUrl: string | undefined): dataUrl is string {
  if (!dataUrl) return false;
  const entete = ENTETE_DATA_URL.exec(dataUrl);
  if (!entete) return false;
  let debut: string;
  try {
    debut = atob(dataUrl.slice(entete[0].length, entete[0].length + 12));
  } catch {
    return false;
  }
  const png = debut.startsWith('\x89PNG\r\n\x1a\n');
  const jpeg = debut.startsWith('\xff\xd8\xff');
  return png || jpeg;
}

/** The viewer and the print document only need a data URL the web view can decode itself. */
export function imageAffichable(dataUrl: string | undefined): dataUrl is string {
  return !!dataUrl && /^data:image\/(png|jpe?g|webp);base64,[A-Za-z0-9+/=\s]*$/i.test(dataUrl);
}

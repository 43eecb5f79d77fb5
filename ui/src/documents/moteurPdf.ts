// The PDF engine and its Roboto font data weigh several megabytes: they stay out of the main
// bundle and are fetched from the embedded store the first time a document is produced.

export interface MoteurPdf {
  createPdf(definition: unknown): { getBuffer(): Promise<Uint8Array> };
}

let chargement: Promise<MoteurPdf> | undefined;

export function chargerMoteurPdf(): Promise<MoteurPdf> {
  chargement ??= (async () => {
    const [moteur, polices] = await Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')]);
    const pdfMake = (moteur.default ?? moteur) as MoteurPdf & {
      addVirtualFileSystem(vfs: unknown): void;
    };
    pdfMake.addVirtualFileSystem(polices.default ?? polices);
    return pdfMake;
  })();
  return chargement;
}

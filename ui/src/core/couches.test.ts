import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Domain logic and storage stay free of the interface: nothing under core/ may import another
// layer or the component library, so the same rules serve the window, the phones and the tests.
const ici = path.dirname(fileURLToPath(import.meta.url));

function sources(dossier: string): string[] {
  return readdirSync(dossier, { withFileTypes: true }).flatMap((e) => {
    const chemin = path.join(dossier, e.name);
    if (e.isDirectory()) return sources(chemin);
    return /\.tsx?$/.test(e.name) ? [chemin] : [];
  });
}

describe('couche core', () => {
  it("n'importe ni les autres couches ni Preact", () => {
    const fautes: string[] = [];
    for (const fichier of sources(ici)) {
      const texte = readFileSync(fichier, 'utf8');
      for (const [, cible] of texte.matchAll(/(?:from|import)\s*\(?\s*['"]([^'"]+)['"]/g)) {
        const sortDeCore = cible!.startsWith('.') && !path.resolve(path.dirname(fichier), cible!).startsWith(ici);
        if (sortDeCore || /^preact/.test(cible!)) fautes.push(`${path.relative(ici, fichier)} → ${cible}`);
      }
    }
    expect(fautes).toEqual([]);
  });
});

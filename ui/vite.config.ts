import { defineConfig, type Plugin } from 'vitest/config';
import produit from '../commun/description/produit.json' with { type: 'json' };

const echapperAttribut = (texte: string) =>
  texte.replaceAll('&', '&amp;').replaceAll('"', '&quot;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// The product name and the content security policy come from the description the native build reads too.
function descriptionProduit(): Plugin {
  const valeurs: Record<string, string> = {
    '%KORVEL_NOM%': echapperAttribut(produit.nom),
    '%KORVEL_CSP%': echapperAttribut(produit.politiqueSecurite),
  };
  return {
    name: 'korvel-description-produit',
    transformIndexHtml: {
      order: 'pre',
      handler: (html) => html.replace(/%KORVEL_(NOM|CSP)%/g, (cle) => valeurs[cle] ?? cle),
    },
  };
}

// The desktop host embeds every file of dist/ into the executable, so the build must be
// self-contained: relative-free absolute paths, no external CDN, the PDF engine in its own chunk.
export default defineConfig({
  base: '/',
  plugins: [descriptionProduit()],
  // The shared descriptions live beside the native sources, outside this folder.
  server: { fs: { allow: ['.', '../commun/description'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'outils/**/*.test.ts'],
    environment: 'node',
    // PBKDF2 at 600 000 iterations runs for real in some tests: on a busy machine the default
    // five seconds would fail them on time alone. A hung test still fails.
    testTimeout: 60_000,
  },
});

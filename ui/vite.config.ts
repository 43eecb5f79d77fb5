import { defineConfig } from 'vitest/config';

// The desktop host embeds every file of dist/ into the executable, so the build must be
// self-contained: relative-free absolute paths, no external CDN, the PDF engine in its own chunk.
export default defineConfig({
  base: '/',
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
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    // PBKDF2 at 600 000 iterations runs for real in some tests: on a busy machine the default
    // five seconds would fail them on time alone. A hung test still fails.
    testTimeout: 60_000,
  },
});

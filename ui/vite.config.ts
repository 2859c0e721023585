// Builds the interface for embedding: everything under absolute paths, no inline script (the
// page's policy allows scripts only from its own origin), and the PNG images drawn from the
// product mark's SVG at build time (favicon 64 x 64, sidebar mark 256 x 256).
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const mark = fileURLToPath(new URL('./src/assets/mark.svg', import.meta.url));

function renderPng(size: number): Buffer {
  return execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-f', 'png', mark], {
    maxBuffer: 16 << 20,
  });
}

function markImages(): Plugin {
  const images = [
    { fileName: 'favicon.png', size: 64 },
    { fileName: 'logo-mark.png', size: 256 },
  ];
  return {
    name: 'quorvane-mark-images',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const image = images.find((entry) => request.url === `/${entry.fileName}`);
        if (!image) return next();
        response.setHeader('Content-Type', 'image/png');
        response.end(renderPng(image.size));
      });
    },
    generateBundle() {
      this.addWatchFile(mark);
      for (const image of images) {
        this.emitFile({ type: 'asset', fileName: image.fileName, source: renderPng(image.size) });
      }
    },
  };
}

export default defineConfig({
  plugins: [svelte(), markImages()],
  base: '/',
  // Tests run the store's effects, so they need Svelte's browser runtime, not its server one.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  build: {
    outDir: process.env.QUORVANE_UI_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ['src/**/*.test.ts'],
    environment: './src/test-environment.ts',
  },
});

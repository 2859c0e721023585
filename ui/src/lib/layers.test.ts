// lib/ is what every page stands on: it never reaches up into a page or the dialogs pages open,
// so that a page can be read, changed or removed without the ground under the others moving.
import { expect, it } from 'vitest';

// Every module under lib/ as text, by its path from here ('./store.svelte.ts').
const modules = import.meta.glob<string>(['./**/*.{ts,mts,js,mjs,svelte}'], { query: '?raw', import: 'default', eager: true });
// What follows `from`, a bare `import` or a dynamic `import(`.
const SPECIFIER = /(?:\bfrom|\bimport)\s*\(?\s*['"]([^'"]+)['"]/g;

/** The folder under src/ that a relative specifier in lib/'s module `path` points into. */
function folderOf(path: string, specifier: string): string | undefined {
  const parts = ['lib', ...path.split('/').slice(1, -1)];
  for (const part of specifier.split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.') parts.push(part);
  }
  return parts[0];
}

it('no module under lib/ imports from pages/ or dialogs/', () => {
  expect(Object.keys(modules)).toContain('./store.svelte.ts');
  const found: string[] = [];
  for (const [path, text] of Object.entries(modules)) {
    for (const [, specifier] of text.matchAll(SPECIFIER)) {
      const folder = specifier.startsWith('.') ? folderOf(path, specifier) : undefined;
      if (folder === 'pages' || folder === 'dialogs') found.push(`lib/${path.slice(2)} imports ${specifier}`);
    }
  }
  expect(found, 'lib/ must not import page code: move what both need into lib/').toEqual([]);
});

// What the end-to-end suite (headless Chromium), the real-window suite and the interface
// benchmark share: where the repository and the build are, waiting on a signal, and the browser.
//
// Environment: QUORVANE_BUILD_DIR (default build/test, the folder scripts/test.sh builds) names
// the CMake build folder; CHROMIUM the browser (default /usr/bin/chromium).
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(fileURLToPath(new URL('..', import.meta.url)));
export const build = resolve(root, process.env.QUORVANE_BUILD_DIR ?? 'build/test');

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** How long a wait lasts by default before it fails: a start of the sanitized window on a busy machine fits. */
export const WAIT_MS = 20_000;
const POLL_MS = 10;

/**
 * Waits until `check` holds for what `read` (sync or async) answers, and answers that: a text the
 * page shows, a request a stand-in service saw, a file on disk. A read that throws counts as not
 * yet (a page between two documents, a window not yet mapped). Fails after `timeoutMs` with the
 * last value read or the last error. A read that takes long is asked again only after as long a
 * pause, so that polling a slow source (a WebDriver round trip, an xdotool process) never takes
 * most of a shared machine.
 */
export async function eventually(read, check, what = 'the condition', timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  let seen = { none: true };
  for (;;) {
    const asked = Date.now();
    try {
      const value = await read();
      if (check(value)) return value;
      seen = { value };
    } catch (error) {
      seen = { error };
    }
    if (Date.now() > deadline) {
      const last = seen.none ? '' : 'error' in seen ? `: ${seen.error?.message ?? seen.error}` : `; last seen: ${JSON.stringify(seen.value)}`;
      assert.fail(`timed out waiting for ${what}${last}`);
    }
    await sleep(Math.max(POLL_MS, Date.now() - asked));
  }
}

/** Waits until `condition` (sync or async) answers something truthy; answers that value. */
export function until(condition, what = 'the condition', timeoutMs = WAIT_MS) {
  return eventually(condition, Boolean, what, timeoutMs);
}

/** The files below `folder` (none when it does not exist), as full paths or, with `relative`, sorted relative ones. */
export function filesBelow(folder, { relative = false } = {}) {
  if (!existsSync(folder)) return [];
  const files = readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
  return relative ? files.map((file) => file.slice(folder.length + 1)).sort() : files;
}

export const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * Starts headless Chromium on the profile folder `profile`, at the window size the interface is
 * laid out for, with `scripts` run at the start of every page (the page's shell transport first).
 * Answers the browser context.
 */
export async function launchChromium(profile, scripts = []) {
  // Loaded here, not at the top: the real-window suite shares this module without a browser.
  const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    viewport: { width: 1360, height: 860 },
  });
  for (const script of scripts) await browser.addInitScript(script);
  return browser;
}

// What every end-to-end test file shares: headless Chromium with the page's shell transport
// installed, and sessions of the built interface served by the test server on a data folder of
// their own, with the real engine and host behind it.
//
// Environment: QUORVANE_BUILD_DIR (default build/shell) names the CMake build folder that holds
// app/quorvane-engine, app/ui-dist and app/csp.txt.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { shellTransportScript, startServer } from './server.mjs';

export const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const require = createRequire(join(root, 'ui', 'package.json'));
const { chromium } = require('playwright-core');

export const build = resolve(root, process.env.QUORVANE_BUILD_DIR ?? 'build/shell');
export const artefacts = {
  engine: join(build, 'app', 'quorvane-engine'),
  dist: join(build, 'app', 'ui-dist'),
  csp: join(build, 'app', 'csp.txt'),
};

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * Waits until a condition on the test's own side holds: a request the fake services saw, a question
 * asked. Answers the page waits for reach those services after the click returns, so never assert on
 * them straight after it.
 */
export async function until(condition, what = 'the condition') {
  const deadline = Date.now() + 10_000;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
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
 * Registers the browser's start and end with the test file and answers the harness: `browser`,
 * `scratch` (a temporary folder removed at the end), `open` and `close` of sessions.
 */
export function useInterface() {
  const harness = { browser: undefined, scratch: undefined };

  before(async () => {
    for (const [name, path] of Object.entries(artefacts)) {
      assert.ok(existsSync(path), `${name} is missing at ${path}: build the application first`);
    }
    harness.scratch = mkdtempSync(join(tmpdir(), 'quorvane-e2e-'));
    harness.browser = await chromium.launchPersistentContext(join(harness.scratch, 'profile'), {
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: chromiumArgs,
      viewport: { width: 1360, height: 860 },
    });
    await harness.browser.addInitScript(shellTransportScript);
  });

  after(async () => {
    await harness.browser?.close();
    if (harness.scratch) rmSync(harness.scratch, { recursive: true, force: true });
  });

  /**
   * A fresh data folder (unless one is given) and a server on it; `override(command, cmd,
   * payload)` may answer a request itself; `beforeLoad(page, server)` runs before the page loads.
   */
  harness.open = async ({ dataDir, override, beforeLoad } = {}) => {
    const folder = dataDir ?? mkdtempSync(join(harness.scratch, 'data-'));
    const server = await startServer({
      ...artefacts,
      dataDir: folder,
      home: join(harness.scratch, 'home'),
      override,
    });
    const page = await harness.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await beforeLoad?.(page, server);
    const response = await page.goto(server.url);
    return { page, server, folder, problems, response };
  };

  harness.close = async (session) => {
    await session.page.close();
    await session.server.close();
  };

  return harness;
}

/** Waits until the interface has started, or shows its failure screen; answers which. */
export async function startedScreen(page) {
  const screen = page.locator('[data-testid="app"], [data-testid="failure"]');
  await screen.first().waitFor({ timeout: 15_000 });
  return (await page.locator('[data-testid="app"]').count()) > 0 ? 'app' : 'failure';
}

/** Changes the workspace through the store, as a page would. */
export function changeWorkspace(page, change) {
  return page.evaluate(change);
}

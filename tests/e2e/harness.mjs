// What every end-to-end test file shares: headless Chromium with the page's shell transport
// installed, and sessions of the built interface served by the test server on a data folder of
// their own, with the real engine and host behind it. Waiting and the browser's start come from
// tests/common.mjs, which the real-window suite and the benchmark share.
//
// Environment: QUORVANE_BUILD_DIR (default build/test) names the CMake build folder that holds
// app/quorvane-engine, app/ui-dist and app/csp.txt.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { build, eventually, launchChromium, until } from '../common.mjs';
import { shellTransportScript, startServer } from './server.mjs';

export { build, eventually, filesBelow, root, sleep, until } from '../common.mjs';

export const artefacts = {
  engine: join(build, 'app', 'quorvane-engine'),
  dist: join(build, 'app', 'ui-dist'),
  csp: join(build, 'app', 'csp.txt'),
};

/** The workspace file the host saved in `folder`. */
export const savedWorkspace = (folder) => JSON.parse(readFileSync(join(folder, 'workspace.json'), 'utf8'));

/** Waits until the saved workspace in `folder` passes `check`, and answers it. */
export function savedWhen(folder, check) {
  const read = () => {
    try {
      return savedWorkspace(folder);
    } catch {
      return undefined; // not written yet, or being replaced
    }
  };
  return eventually(read, (ws) => ws !== undefined && check(ws), 'the saved workspace to hold the change');
}

/** Runs an engine command from the page, past the interface, and answers the shell's envelope. */
export function engine(page, cmd, args) {
  return page.evaluate(
    async ([cmd, args]) => JSON.parse(await window.__quorvaneShell('engine', { cmd: JSON.stringify(cmd), args: JSON.stringify(args) })),
    [cmd, args],
  );
}

/** How many requests for the engine or host command `cmd` the page has sent so far (counted in the page, as it sends). */
export function sentCount(page, cmd) {
  return page.evaluate((cmd) => window.__quorvaneTest.sent.filter((request) => request.cmd === cmd).length, cmd);
}

/**
 * Waits until every request the page sent has been answered. Asked from here, not polled in the
 * page, so that it works while the page's clock is paused.
 */
export function shellIdle(page) {
  return until(async () => (await page.evaluate(() => window.__quorvaneTest.pending)) === 0, 'the shell to answer');
}

/**
 * The native dialogs and services as a test answers them, read from `answers` at each question
 * so that a test may change them between steps: `open`, `save` and `yes` each hold one answer for
 * every question or a queue taken in turn; with nothing given or left, a picker answers null and
 * a yes-no question `yes`. What was asked is kept in `answers`: `asked` (the questions' texts),
 * `picked` (the pickers, with their arguments) and `revealed` (the paths shown in the folder).
 * Answers the server's override.
 */
export function answerDialogs(answers, { yes = true } = {}) {
  answers.asked ??= [];
  answers.picked ??= [];
  answers.revealed ??= [];
  const next = (answer, fallback) => (Array.isArray(answer) ? (answer.length ? answer.shift() : fallback) : (answer ?? fallback));
  return (command, _cmd, payload) => {
    switch (command) {
      case 'dialog.open':
      case 'dialog.save': {
        const args = Object.fromEntries(Object.entries(payload).map(([key, text]) => [key, JSON.parse(text)]));
        answers.picked.push({ command, ...args });
        return JSON.stringify({ ok: next(command === 'dialog.open' ? answers.open : answers.save, null) });
      }
      case 'dialog.message':
        answers.asked.push(JSON.parse(payload.message));
        return JSON.stringify({ ok: next(answers.yes, yes) });
      case 'opener.revealPath':
        answers.revealed.push(JSON.parse(payload.path));
        return '{"ok":null}';
      case 'window.setTheme':
        return '{"ok":null}';
      default:
        return undefined;
    }
  };
}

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
    harness.browser = await launchChromium(join(harness.scratch, 'profile'), [shellTransportScript]);
  });

  after(async () => {
    await harness.browser?.close();
    if (harness.scratch) rmSync(harness.scratch, { recursive: true, force: true });
  });

  /**
   * A fresh data folder (unless one is given) and a server on it; `override(command, cmd,
   * payload)` may answer a request itself, or hold it back (a promise); `beforeLoad(page, server)`
   * runs before the page loads.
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

  /**
   * A session (as `open` makes it) showing one page once the interface has started: the sidebar
   * item `label` is clicked (none for the page shown first) and the page's `heading` awaited.
   * `output` (true for a fresh folder of the test's own, or a path) becomes the settings' output
   * folder first, answered as `session.output`.
   */
  harness.openPage = async ({ label, heading, output, ...options } = {}) => {
    const session = await harness.open(options);
    const { page } = session;
    assert.equal(await startedScreen(page), 'app');
    if (output) {
      session.output = output === true ? mkdtempSync(join(harness.scratch, 'out-')) : output;
      await page.evaluate((folder) => {
        window.__quorvaneTest.store.ws.settings.outputFolder = folder;
      }, session.output);
    }
    if (label) await page.getByRole('button', { name: label }).click();
    if (heading) await page.getByRole('heading', { name: heading }).waitFor();
    return session;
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

// End-to-end tests of the frame of the built interface in headless Chromium. The page runs as it
// does in the desktop shell, except that its shell commands go to a local test server, which
// answers them through the quorvane-engine driver on a temporary data folder: the workspace is
// loaded and saved by the real host commands.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { changeWorkspace, savedWhen, sentCount, shellIdle, startedScreen, until, useInterface } from './harness.mjs';

const harness = useInterface();
const openInterface = (options) => harness.open(options);
const settle = (session) => harness.close(session);

describe('start-up', () => {
  it('loads the sample workspace without writing anything', async () => {
    const session = await openInterface({ beforeLoad: (page) => page.clock.install() });
    try {
      const { page, folder, server } = session;
      assert.equal(session.response.headers()['content-security-policy'], server.policy);
      assert.equal(await startedScreen(page), 'app');
      assert.equal(await page.getByTestId('counts').textContent(), '5 environments · 8 histories · 32 templates');
      // Besides start-up's own calls, only what the first shows of the Transaction Generator and
      // the Message Library ask is asked ahead (reads of the engine, never a write).
      const ahead = new Set(['engine:balances', 'engine:library', 'engine:validate']);
      const commands = server.log
        .filter((entry) => ['engine', 'host', 'app_info'].includes(entry.command))
        .map((entry) => `${entry.command}:${entry.cmd ?? ''}`)
        .filter((command) => !ahead.has(command))
        .sort();
      assert.deepEqual(commands, ['app_info:', 'engine:spec', 'host:loadWorkspace']);
      // Well past the saving pause, no save has been sent.
      await page.clock.runFor(2_000);
      assert.equal(await sentCount(page, 'saveWorkspace'), 0, 'loading must not save');
      assert.ok(!existsSync(join(folder, 'workspace.json')));
      assert.deepEqual(session.problems, []);
    } finally {
      await settle(session);
    }
  });

  it('shows the sample workspace and the version once every start-up call answers', async () => {
    const session = await openInterface();
    try {
      const { page, folder } = session;
      assert.equal(await startedScreen(page), 'app');
      assert.equal(await page.getByTestId('counts').textContent(), '5 environments · 8 histories · 32 templates');
      assert.equal(await page.getByTestId('status').textContent(), 'Ready');
      const state = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        return { info: store.info, env: store.env, user: store.user, history: store.history, first: store.ws.environments[0].name };
      });
      assert.equal(state.info.version, '0.1.0');
      assert.equal(state.info.dataDir, folder);
      assert.equal(state.info.outputDir, join(harness.scratch, 'home', 'Documents', 'Quorvane', 'Generated'));
      assert.equal(state.env, state.first);
      assert.ok(state.user && state.history);
      assert.equal(await page.locator('img[src="/logo-mark.png"]').evaluate((img) => img.naturalWidth), 256);
      assert.deepEqual(session.problems, []);
    } finally {
      await settle(session);
    }
  });

  it('shows a failure text as text, never as markup', async () => {
    const hostile = '<img src=x onerror="window.__hit=1"><b>bold</b> & "quotes"';
    const session = await openInterface({
      override: (command, cmd) =>
        command === 'engine' && cmd === 'spec' ? JSON.stringify({ error: hostile }) : undefined,
    });
    try {
      const { page } = session;
      assert.equal(await startedScreen(page), 'failure');
      const text = page.getByTestId('failure-text');
      assert.equal(await text.textContent(), hostile);
      assert.equal(await text.locator('b, img').count(), 0);
      assert.equal(await page.evaluate(() => window.__hit), undefined);
    } finally {
      await settle(session);
    }
  });

  it('shows the warning of a damaged workspace file in a banner that can be dismissed', async () => {
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    writeFileSync(join(dataDir, 'workspace.json'), '{"format": ');
    const session = await openInterface({ dataDir });
    try {
      const { page } = session;
      assert.equal(await startedScreen(page), 'app');
      const warning = page.getByTestId('warning');
      const kept = (await warning.textContent()).match(/^the saved workspace could not be read \(.*\); it was kept as (workspace\.json\.\d{8}T\d{6}Z(?:-\d+)?\.bad)$/);
      assert.ok(kept, 'the warning names the kept copy');
      assert.equal(readFileSync(join(dataDir, kept[1]), 'utf8'), '{"format": ');
      await page.getByRole('button', { name: 'Dismiss' }).click();
      assert.equal(await warning.count(), 0);
    } finally {
      await settle(session);
    }
  });
});

describe('automatic saving', () => {
  it('saves a change about 400 ms later, through the host, as the change alone on the state loaded', async () => {
    // The pause runs on Playwright's clock, paused once the interface has started.
    const session = await openInterface({ beforeLoad: (page) => page.clock.install() });
    try {
      const { page, folder, server } = session;
      assert.equal(await startedScreen(page), 'app');
      await page.clock.pauseAt(Date.now() + 1_000);
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.settings.seed = 777;
      });
      await page.clock.runFor(399);
      assert.equal(await sentCount(page, 'saveWorkspaceChanges'), 0, 'not saved before the pause has passed');
      await page.clock.runFor(1_000);
      assert.equal(await sentCount(page, 'saveWorkspaceChanges'), 1);
      const saved = await savedWhen(folder, () => true);
      await shellIdle(page);
      assert.equal(saved.settings.seed, 777);
      assert.ok(!existsSync(join(folder, 'workspace.json.tmp')));
      assert.deepEqual(
        server.log.filter((entry) => entry.cmd?.startsWith('saveWorkspace')).map((entry) => entry.cmd),
        ['saveWorkspaceChanges'],
      );
      assert.equal(await page.getByTestId('status').textContent(), 'Ready');
    } finally {
      // The clock belongs to the browser context every test shares: let it run again.
      await session.page.clock.resume();
      await settle(session);
    }
  });

  it('does not save a change that is reverted within the pause', async () => {
    const session = await openInterface({ beforeLoad: (page) => page.clock.install() });
    try {
      const { page, folder, server } = session;
      assert.equal(await startedScreen(page), 'app');
      await page.clock.pauseAt(Date.now() + 1_000);
      const before = await page.evaluate(() => window.__quorvaneTest.store.ws.settings.seed);
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.settings.seed = 12345;
      });
      await page.clock.runFor(100);
      await page.evaluate((seed) => {
        window.__quorvaneTest.store.ws.settings.seed = seed;
      }, before);
      await page.clock.runFor(2_000);
      assert.equal(await sentCount(page, 'saveWorkspace') + (await sentCount(page, 'saveWorkspaceChanges')), 0);
      assert.ok(!existsSync(join(folder, 'workspace.json')));
      assert.equal(server.log.filter((entry) => entry.cmd?.startsWith('saveWorkspace')).length, 0);
    } finally {
      // The clock belongs to the browser context every test shares: let it run again.
      await session.page.clock.resume();
      await settle(session);
    }
  });

  it('saves a pending change at once when the window is about to close', async () => {
    const session = await openInterface();
    try {
      const { page, folder } = session;
      assert.equal(await startedScreen(page), 'app');
      // The close hook must itself write the pending change: when it returns, the file holds it.
      await page.evaluate(async () => {
        window.__quorvaneTest.store.ws.settings.padSequence = true;
        await new Promise((done) => setTimeout(done, 0));
        await window.__quorvaneBeforeClose();
      });
      assert.equal(JSON.parse(readFileSync(join(folder, 'workspace.json'), 'utf8')).settings.padSequence, true);
    } finally {
      await settle(session);
    }
  });

  it('closing right after a change writes that change, not an earlier one whose save waited for an answer', async () => {
    // The figures that a history change asks for are held back at the shell until the end; the
    // pause runs on Playwright's clock.
    let holding = false;
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const session = await openInterface({
      beforeLoad: (page) => page.clock.install(),
      override: async (command, cmd) => (holding && command === 'engine' && cmd === 'balances' ? held : undefined),
    });
    try {
      const { page, folder, server } = session;
      assert.equal(await startedScreen(page), 'app');
      await page.evaluate(() => (window.__quorvaneTest.store.view = 'generator'));
      await page.getByRole('heading', { name: 'Transaction Generator' }).waitFor();
      await page.clock.pauseAt(Date.now() + 1_000);
      holding = true;
      const from = server.log.length;
      // A first change: an amount, which the Generator's figures follow. Its save falls due
      // while the page waits for them, and waits with them.
      await changeWorkspace(page, () => {
        const { store } = window.__quorvaneTest;
        for (const history of store.ws.histories) {
          const day = history.days[0];
          if (!day?.transactions[0]) continue;
          store.changeDays(history, (edit) => (edit.entry(day, day.transactions[0]).amount = '987.65'));
        }
      });
      await until(() => server.log.slice(from).some((entry) => entry.cmd === 'balances'), 'the figures asked for');
      await page.clock.runFor(1_000);
      assert.equal(await sentCount(page, 'saveWorkspaceChanges'), 0, 'the first change was saved without waiting');
      // A second change, and the window closes within its pause.
      await page.evaluate(async () => {
        window.__quorvaneTest.store.ws.settings.seed = 2222;
        await new Promise((done) => queueMicrotask(done));
        await window.__quorvaneBeforeClose();
      });
      const saved = JSON.parse(readFileSync(join(folder, 'workspace.json'), 'utf8'));
      assert.equal(saved.settings.seed, 2222);
      assert.ok(saved.histories.some((history) => history.days[0]?.transactions[0]?.amount === '987.65'));
    } finally {
      release();
      // The clock belongs to the browser context every test shares: let it run again.
      await session.page.clock.resume();
      await settle(session);
    }
  });

  it('shows a failing save on the status line and keeps working', async () => {
    // A data folder whose path leaves room for "workspace.json" but not for the longer name of a
    // save's temporary file makes every save fail, whoever runs the test (root too), while
    // loading still answers the sample workspace.
    let dataDir = mkdtempSync(join(harness.scratch, 'blocked-'));
    const pathMax = 4095;
    const room = pathMax - '/workspace.json'.length - 2;
    while (dataDir.length < room) dataDir = join(dataDir, 'd'.repeat(Math.min(200, room - dataDir.length - 1)));
    mkdirSync(dataDir, { recursive: true });
    const session = await openInterface({ dataDir });
    try {
      const { page } = session;
      assert.equal(await startedScreen(page), 'app');
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.templates.pop();
      });
      const status = page.getByTestId('status');
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent !== 'Ready', null, { timeout: 5000 });
      assert.equal(await status.textContent(), 'Could not save the workspace: File name too long');
      assert.ok(!existsSync(join(dataDir, 'workspace.json')));
      assert.equal(await page.getByTestId('counts').textContent(), '5 environments · 8 histories · 31 templates');
    } finally {
      await settle(session);
    }
  });

  it('keeps 64-bit ids exact from load to save', async () => {
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    const big = '18446744073709551615';
    writeFileSync(
      join(dataDir, 'workspace.json'),
      `{"format":1,"environments":[],"histories":[{"name":"H","days":[{"date":"2024-01-02","transactions":[{"id":${big},"mt":"MT900","template":"T","fields":{}}]}]}],"templates":[],"parameters":[],"settings":{"outputFolder":"","statementStart":1,"seed":${big},"trailer":false,"padSequence":false}}`,
    );
    const session = await openInterface({ dataDir });
    try {
      const { page } = session;
      assert.equal(await startedScreen(page), 'app');
      const before = readFileSync(join(dataDir, 'workspace.json'), 'utf8');
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.settings.trailer = true;
      });
      const file = join(dataDir, 'workspace.json');
      await until(() => readFileSync(file, 'utf8') !== before, 'the save');
      const saved = readFileSync(file, 'utf8');
      assert.match(saved, /"trailer": true/);
      assert.equal(saved.split(big).length - 1, 2, 'the id and the seed are saved unchanged');
    } finally {
      await settle(session);
    }
  });
});

describe('page frame', () => {
  it('applies the stored theme and follows changes made elsewhere', async () => {
    const session = await openInterface({
      beforeLoad: async (page, server) => {
        await page.goto(server.url + 'favicon.png');
        await page.evaluate(() => localStorage.setItem('theme', 'dark'));
      },
    });
    try {
      const { page, server } = session;
      assert.equal(await startedScreen(page), 'app');
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      const other = await harness.browser.newPage();
      await other.goto(server.url + 'favicon.png');
      await other.evaluate(() => localStorage.clear());
      await other.close();
      await page.waitForFunction(() => !document.documentElement.hasAttribute('data-theme'), null, { timeout: 5000 });
    } finally {
      await settle(session);
    }
  });

  it('runs no script that is not one of its own files', async () => {
    const session = await openInterface();
    try {
      const { page } = session;
      assert.equal(await startedScreen(page), 'app');
      const ran = await page.evaluate(async () => {
        const script = document.createElement('script');
        script.textContent = 'window.__inline = true';
        // An inline script that may run runs as it is inserted.
        document.head.append(script);
        return window.__inline === true;
      });
      assert.equal(ran, false);
    } finally {
      await settle(session);
    }
  });
});

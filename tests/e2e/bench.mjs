// Large-workspace benchmark of the interface in headless Chromium, with the real engine and host:
// 100 accounts that share one history of 10,000 entries, each entry carrying the default fields
// of its message type. It reports medians and 95th percentiles of showing each page (from the
// click on its sidebar item to the first paint with the engine's answers in it), of its row
// selection and of the changes it makes, and what the automatic save's change tracking costs per
// change. Figures only: nothing here passes or fails on a time.
//
// usage: node tests/e2e/bench.mjs [RUNS]   (QUORVANE_BUILD_DIR as for the end-to-end tests)
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artefacts, chromiumArgs, root } from './harness.mjs';
import { shellTransportScript, startServer } from './server.mjs';

const require = createRequire(join(root, 'ui', 'package.json'));
const { chromium } = require('playwright-core');

const RUNS = Number(process.argv[2] ?? 15);
const ENTRIES = 10_000;
const ACCOUNTS = 100;

/** Asks the engine through the page's own shell transport. */
async function engine(page, cmd, args) {
  const text = await page.evaluate(
    ([cmd, args]) => window.__quorvaneShell('engine', { cmd: JSON.stringify(cmd), args: JSON.stringify(args) }),
    [cmd, args],
  );
  const answer = JSON.parse(text);
  if ('error' in answer) throw new Error(`${cmd}: ${answer.error}`);
  return answer.ok;
}

/**
 * The large workspace, from the sample's templates and the engine's default fields: ten days a
 * statement, confirmations in between, and 100 accounts (10 users of 10) naming the history.
 */
async function largeWorkspace(page) {
  const sample = await page.evaluate(() => window.__quorvaneTest.store.snapshot());
  const defaults = {};
  for (const mt of ['MT900', 'MT910', 'MT940']) defaults[mt] = await engine(page, 'defaultFields', { mt });
  const templateOf = (mt) => sample.templates.find((t) => t.mt === mt).name;
  const days = [];
  let id = 0;
  const start = Date.UTC(2020, 0, 1);
  for (let day = 0; id < ENTRIES; day++) {
    const date = new Date(start + day * 86_400_000).toISOString().slice(0, 10);
    const transactions = [];
    for (let i = 0; i < 19 && id < ENTRIES - 1; i++) {
      const mt = i % 2 === 0 ? 'MT900' : 'MT910';
      transactions.push({ id: id++, mt, template: templateOf(mt), fields: defaults[mt] });
    }
    transactions.push({ id: id++, mt: 'MT940', template: templateOf('MT940'), fields: defaults.MT940 });
    days.push({ date, transactions });
  }
  const history = { ...sample.histories[0], name: 'Large', days };
  const users = [];
  for (let u = 0; u < ACCOUNTS / 10; u++) {
    const accounts = [];
    for (let a = 0; a < 10; a++) accounts.push({ bic: 'KAVRGB20XXX', number: String(10_000_000 + u * 10 + a), currency: 'GBP', history: 'Large' });
    users.push({ name: `user ${u + 1}`, accounts });
  }
  return {
    ...sample,
    environments: [{ ...sample.environments[0], name: 'Large', users }, ...sample.environments],
    histories: [history, ...sample.histories],
  };
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95), runs: sorted.length };
}

const results = [];
function report(name, samples, target) {
  const { median, p95, runs } = stats(samples);
  results.push({ name, median, p95, runs, target });
  console.log(`${name.padEnd(58)} median ${median.toFixed(1).padStart(7)} ms   p95 ${p95.toFixed(1).padStart(7)} ms   (${runs} runs; target ${target})`);
}

/**
 * Runs `act` in the page and answers the milliseconds until the first frame painted after
 * `done()` holds. `act` and `done` are the bodies of functions, run in the page.
 */
function timeInPage(page, act, done, limitMs = 30_000) {
  return page.evaluate(
    async ([act, done, limitMs]) => {
      const actFn = new Function('store', act);
      const doneFn = new Function('store', done);
      const store = window.__quorvaneTest.store;
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const t0 = performance.now();
      actFn(store);
      while (!doneFn(store)) {
        if (performance.now() - t0 > limitMs) throw new Error('timed out waiting for the page');
        await frame();
      }
      // The frame in which the content is painted.
      await frame();
      return performance.now() - t0;
    },
    [act, done, limitMs],
  );
}

/** The pages in the benchmark: how to show each, and when its content with the engine's answers is there. */
const pages = [
  {
    view: 'generator',
    label: 'Transaction Generator',
    shown: `return document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row) td').length > 1`,
    async extra(page) {
      // Selecting a row: the press until the row is painted selected.
      const select = [];
      for (let i = 0; i < RUNS; i++) {
        select.push(
          await timeInPage(
            page,
            `const row = document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')[${i % 10}];
             row.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));`,
            `return document.querySelectorAll('table[aria-label="Entries"] tbody tr.sel').length === 1 &&
                    document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')[${i % 10}].classList.contains('sel')`,
          ),
        );
      }
      report('generator: select a row (press to paint)', select, '16 ms median, 50 ms p95');
      // Ticking "Generated": a change of the workspace, so the automatic save's tracking runs too.
      const tick = [];
      for (let i = 0; i < RUNS; i++) {
        tick.push(
          await timeInPage(
            page,
            `window.__benchBox = document.querySelectorAll('table[aria-label="Entries"] input[type="checkbox"]')[${i % 10}];
             window.__benchWas = window.__benchBox.checked; window.__benchBox.click();`,
            `return window.__benchBox.checked !== window.__benchWas`,
          ),
        );
      }
      report('generator: tick "Generated" (click to paint)', tick, '16 ms median, 50 ms p95');
      // Scrolling the 10,000 rows to the middle.
      const scroll = [];
      for (let i = 0; i < RUNS; i++) {
        scroll.push(
          await timeInPage(
            page,
            `const wrap = document.querySelector('table[aria-label="Entries"]').parentElement;
             wrap.scrollTop = ${i % 2 === 0 ? 'wrap.scrollHeight / 2' : '0'};`,
            `return true`,
          ),
        );
      }
      report('generator: scroll the table (to paint)', scroll, '16 ms median, 50 ms p95');
    },
  },
  {
    view: 'histories',
    label: 'Account Histories',
    // The current day's rows, drawn from the workspace; their figures follow with the engine's
    // answer for the whole history, measured below.
    shown: `return document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)').length > 1`,
    async extra(page) {
      const rowsOf = `[...document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')]`;
      const figured = `${rowsOf}[0]?.children[4].textContent.trim() !== ''`;
      // Showing the page up to the balances of its 10,000 entries (the engine reads the history).
      const withFigures = [];
      for (let i = 0; i < Math.min(RUNS, 3); i++) {
        await page.evaluate(() => (window.__quorvaneTest.store.view = 'bench-elsewhere'));
        await page.waitForTimeout(50);
        withFigures.push(
          await timeInPage(
            page,
            `[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Account Histories').click();`,
            `return ${figured}`,
            300_000,
          ),
        );
      }
      report('histories: show the page (click to figures from the engine)', withFigures, '300 ms');

      // Choosing a day: the click until the day's rows are painted.
      const choose = [];
      for (let i = 0; i < RUNS; i++) {
        const label = await page.evaluate((i) => {
          const store = window.__quorvaneTest.store;
          const days = store.findHistory(store.history).days;
          const day = days[(i * 37) % days.length];
          window.__benchDay = day.date;
          const [y, m, d] = day.date.split('-');
          return `${d} ${['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'][Number(m) - 1]} ${Number(y)}`;
        }, i);
        choose.push(
          await timeInPage(
            page,
            `document.querySelector('button[aria-label="${label}"]').click();`,
            `return document.querySelector('[aria-label="Transactions"] .title').textContent.endsWith(${JSON.stringify(label)})`,
          ),
        );
      }
      report('histories: choose a day (click to paint)', choose, '16 ms median, 50 ms p95');

      // A keystroke in the description: the input until it is painted.
      const typing = [];
      for (let i = 0; i < RUNS; i++) {
        typing.push(
          await timeInPage(
            page,
            `const field = document.querySelector('input[aria-label="Description"]');
             field.value = field.value + 'x';
             field.dispatchEvent(new Event('input', { bubbles: true }));`,
            `return true`,
          ),
        );
      }
      report('histories: keystroke in the description (to paint)', typing, '16 ms median, 50 ms p95');

      // Selecting a row.
      const select = [];
      for (let i = 0; i < RUNS; i++) {
        select.push(
          await timeInPage(
            page,
            `${rowsOf}[${i % 10}].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));`,
            `return ${rowsOf}[${i % 10}].getAttribute('aria-selected') === 'true'`,
          ),
        );
      }
      report('histories: select a row (press to paint)', select, '16 ms median, 50 ms p95');

      // Moving the selected entry down, and the balances that follow it. The large history's
      // entries carry no amounts: give the day's first two some, so the figures move.
      await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        const day = store.findHistory(store.history).days.find((d) => d.date === store.day);
        day.transactions[0].amount = '100';
        day.transactions[1].amount = '250';
      });
      await timeInPage(page, '', `return ${rowsOf}[0].children[6].textContent.trim() === '-100.00'`, 300_000);
      const move = [];
      const refresh = [];
      for (let i = 0; i < RUNS; i++) {
        await timeInPage(page, '', `return ${rowsOf}[1].children[6].textContent.trim() !== ''`, 300_000);
        await page.evaluate(`${rowsOf}[0].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }))`);
        await page.evaluate(`window.__benchBefore = ${rowsOf}[1].children[6].textContent`);
        const started = await page.evaluate(() => performance.now());
        move.push(
          await timeInPage(
            page,
            `document.querySelector('button[aria-label="Move down"]').click();`,
            `return ${rowsOf}[1].getAttribute('aria-selected') === 'true'`,
          ),
        );
        // The row that moved up shows its new latest ledger once the engine has answered.
        await timeInPage(page, '', `return ${rowsOf}[0].children[6].textContent !== window.__benchBefore`, 300_000);
        refresh.push((await page.evaluate(() => performance.now())) - started);
      }
      report('histories: move an entry down (click to paint)', move, '16 ms median, 50 ms p95');
      report('histories: balances after a move (click to figures)', refresh, 'none (60 ms wait + engine)');

      // A keystroke in the quick transaction dialog's amount.
      await page.evaluate(() => document.querySelector('button[aria-label="Move up"]').click());
      await page.getByRole('button', { name: 'New message' }).click();
      await page.getByRole('menuitem', { name: 'Debit (MT900)' }).click();
      await page.getByRole('dialog', { name: 'Quick transaction' }).waitFor();
      const amount = [];
      for (let i = 0; i < RUNS; i++) {
        amount.push(
          await timeInPage(
            page,
            `const field = document.querySelector('[role="dialog"] input.mono');
             field.value = String(${i + 1});
             field.dispatchEvent(new Event('input', { bubbles: true }));`,
            `return !document.querySelector('[role="dialog"] button[type="submit"]').disabled`,
          ),
        );
      }
      report('histories: keystroke in the quick transaction amount (to paint)', amount, '16 ms median, 50 ms p95');
      await page.getByRole('button', { name: 'Cancel' }).click();

      // The quick statement dialog lists every debit and credit of the history.
      const statement = [];
      for (let i = 0; i < Math.min(RUNS, 5); i++) {
        await page.getByRole('button', { name: 'New message' }).click();
        statement.push(
          await timeInPage(
            page,
            `[...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Add customer statement (MT940)').click();`,
            `return document.querySelector('table[aria-label="Reported entries"] tbody tr:not(.spacer-row)') !== null`,
          ),
        );
        await page.getByRole('button', { name: 'Cancel' }).click();
      }
      report('histories: open the quick statement dialog (click to paint)', statement, '300 ms');
    },
  },
];

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-bench-'));
  const dataDir = join(scratch, 'data');
  const server = await startServer({ ...artefacts, dataDir, home: join(scratch, 'home'), lifetimeMs: 3_600_000 });
  const browser = await chromium.launchPersistentContext(join(scratch, 'profile'), {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    viewport: { width: 1360, height: 860 },
  });
  try {
    await browser.addInitScript(shellTransportScript);
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.__quorvaneTest.store?.ready);
    const ws = await largeWorkspace(page);
    const text = JSON.stringify(ws);
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'workspace.json'), text);
    console.log(`workspace: ${ACCOUNTS} accounts, one history of ${ENTRIES} entries, ${(text.length / 1e6).toFixed(1)} MB of JSON`);

    const loadStart = Date.now();
    await page.reload();
    await page.waitForFunction(() => window.__quorvaneTest.store?.ready, null, { timeout: 120_000 });
    console.log(`start-up with it: ${Date.now() - loadStart} ms`);

    // Change tracking of the automatic save: one small change until its work is done.
    const tracking = [];
    for (let i = 0; i < RUNS; i++) {
      tracking.push(
        await timeInPage(page, `store.ws.settings.padSequence = !store.ws.settings.padSequence;`, `return true`),
      );
    }
    report('automatic save: change tracking of one change (to paint)', tracking, 'within a 16 ms frame');

    for (const entry of pages) {
      const shown = [];
      for (let i = 0; i < RUNS; i++) {
        await page.evaluate(() => (window.__quorvaneTest.store.view = 'bench-elsewhere'));
        await page.waitForTimeout(50);
        shown.push(
          await timeInPage(
            page,
            `[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === ${JSON.stringify(entry.label)}).click();`,
            entry.shown,
          ),
        );
      }
      report(`${entry.view}: show the page (click to paint with answers)`, shown, '300 ms');
      await entry.extra?.(page);
    }
  } finally {
    await browser.close();
    await server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// Large-workspace benchmark of the interface, with the real engine and host: 100 accounts that
// share one history of 10,000 entries, each entry carrying the default fields of its message type.
// It reports medians and 95th percentiles of start-up, of showing each page (from the click on its
// sidebar item to the first paint with the engine's answers in it), of its row selection and of
// the changes it makes, and what the automatic save's change tracking costs per change. Figures
// only: nothing here passes or fails on a time.
//
// Every measurement runs in two columns, side by side at the end: headless Chromium over the test
// server (whose transport carries each request as JSON over HTTP), and the shipped application in
// its real window, driven through WebKitWebDriver over its own channel (what a user pays). The
// measurements are written once, against a small page interface that both columns provide.
//
// usage: node tests/e2e/bench.mjs [RUNS]   (QUORVANE_BUILD_DIR as for the end-to-end tests;
//        QUORVANE_BENCH_SIZES, the history sizes (default 10000,100000; every page up to 10,000);
//        QUORVANE_BENCH_PAGES, a comma-separated list of views, limits the pages measured;
//        QUORVANE_BENCH_COLUMNS, "chromium" or "window" or both comma-separated (the default),
//        the columns; the real window needs a display and a session bus: scripts/bench-ui.sh)
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, root } from '../common.mjs';
import { artefacts } from './harness.mjs';
import { LARGE_WORKSPACE_TYPES, largeWorkspace as buildLargeWorkspace } from './large-workspace.mjs';
import { shellTransportScript, startServer } from './server.mjs';
import { launchApp, processStartedAt, stopApp } from '../window/window.mjs';

const RUNS = Number(process.argv[2] ?? 15);
// The history sizes measured, each a workspace of its own: QUORVANE_BENCH_SIZES=10000 skips the
// larger one. Every page is measured at up to 10,000 entries; a larger workspace measures
// start-up, the Account Histories page's keystrokes and its move with balances, and one save.
const LARGE = 10_000;
const SIZES = (process.env.QUORVANE_BENCH_SIZES ?? '10000,100000').split(',').map((size) => Number(size.trim()));
if (!SIZES.every((size) => Number.isSafeInteger(size) && size > 0)) {
  throw new Error(`QUORVANE_BENCH_SIZES: "${process.env.QUORVANE_BENCH_SIZES}" is no comma-separated list of entry counts`);
}
const ACCOUNTS = 100;
const STARTS = Math.min(RUNS, 5);
// The longest a single call into the page waits before it answers and is asked again.
const WAIT_IN_PAGE_MS = 20_000;
// The automatic save's pause after the last change (ui/src/lib/autosave.ts, SAVE_DELAY_MS).
const SAVE_DELAY_MS = Number(/SAVE_DELAY_MS = (\d+)/.exec(readFileSync(join(root, 'ui', 'src', 'lib', 'autosave.ts'), 'utf8'))[1]);

// In the page: `shell(command, payload)` sends one request over whichever transport the page
// has (the test server's in Chromium, the native message handler in the real window) and
// answers the envelope's text.
const PAGE_SHELL = `
const shell = (command, payload) => {
  if (typeof window.__quorvaneShell === 'function') {
    return window.__quorvaneShell(command, Object.fromEntries(Object.entries(payload).map(([key, value]) => [key, JSON.stringify(value)])));
  }
  // As the page's own bridge: a large answer comes as the number the web process keeps it under.
  return window.webkit.messageHandlers.quorvane.postMessage(JSON.stringify({ command, payload }))
    .then((answer) => (typeof answer === 'number' ? window.__quorvaneAnswers.take(answer) : answer));
};`;

/** Asks the engine through the page's own shell transport. */
async function engine(page, cmd, args) {
  const answer = JSON.parse(await page.run(`${PAGE_SHELL} return await shell('engine', { cmd: arg[0], args: arg[1] });`, [cmd, args]));
  if ('error' in answer) throw new Error(`${cmd}: ${answer.error}`);
  return answer.ok;
}

/** The large workspace of `entries` entries (./large-workspace.mjs), built from the page's sample. */
async function largeWorkspace(page, entries) {
  const sample = await page.run('return store.snapshot()');
  const defaults = {};
  for (const mt of LARGE_WORKSPACE_TYPES) defaults[mt] = await engine(page, 'defaultFields', { mt });
  return buildLargeWorkspace(sample, defaults, entries, ACCOUNTS);
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95), runs: sorted.length };
}

/**
 * Every measurement by name, in the order measured (one only a later column takes stands after
 * the one that column took before it): its target and its figures per column.
 */
let results = new Map();
let column = '';
let previous;
// Measurements of a workspace other than the first size's name its size.
let sizeTag = '';
function report(measured, samples, target, unit = 'ms') {
  const name = measured + sizeTag;
  const { median, p95, runs } = stats(samples);
  if (!results.has(name)) {
    const names = [...results.keys()];
    names.splice(previous === undefined ? 0 : names.indexOf(previous) + 1, 0, name);
    const entries = new Map(results);
    entries.set(name, { target, columns: {} });
    results = new Map(names.map((key) => [key, entries.get(key)]));
  }
  results.get(name).columns[column] = { median, p95, runs };
  previous = name;
  console.log(`[${column}] ${name.padEnd(58)} median ${median.toFixed(1).padStart(7)} ${unit}   p95 ${p95.toFixed(1).padStart(7)} ${unit}   (${runs} runs; target ${target}; runs ${samples.map((x) => Math.round(x)).join(' ')})`);
}

/**
 * Runs `act` in the page and answers the milliseconds until the first frame painted after
 * `done()` holds. `act` and `done` are the bodies of functions of `store`, run in the page (as
 * text of the script itself: the page's policy forbids making code of strings).
 */
async function timeInPage(page, act, done, limitMs = 180_000) {
  // One call of the page waits at most WAIT_IN_PAGE_MS (the real window's driver gives a call a
  // minute); a longer wait goes on in further calls from where the first one started.
  const look = (acting) =>
    page.run(
      `const actFn = (store) => { ${acting ? act : ''}
 };
       const doneFn = (store) => { ${done}
 };
       const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
       if (${acting}) window.__benchT0 = performance.now();
       const t0 = window.__benchT0;
       const until = performance.now() + ${WAIT_IN_PAGE_MS};
       actFn(store);
       // The interface updates the page in a microtask after an event: let it, before looking.
       for (let i = 0; i < 3; i++) await Promise.resolve();
       while (!doneFn(store)) {
         if (performance.now() - t0 > arg) throw new Error('timed out waiting for the page');
         if (performance.now() > until) return null;
         await frame();
       }
       // The frame in which the content is painted.
       await frame();
       return performance.now() - t0;`,
      limitMs,
    );
  let elapsed = await look(true);
  while (elapsed === null) elapsed = await look(false);
  return elapsed;
}

/**
 * One measurement taken `runs` times: `step(i)` answers run i's `[act, done, limitMs]` for
 * timeInPage (and may first prepare the page); `after(i)`, when given, runs after each.
 */
async function timeRuns(page, runs, step, after) {
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const [act, done, limitMs] = await step(i);
    samples.push(await timeInPage(page, act, done, limitMs));
    await after?.(i);
  }
  return samples;
}

/** The rows of each long table, as text of the page's script (spacer rows of the drawn window left out). */
const ROWS = {
  entries: `document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')`,
  accounts: `document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row)')`,
  samples: `document.querySelectorAll('table[aria-label="Sample messages"] tbody tr')`,
};

/** Clicks a sidebar item, as text of the page's script. */
const sidebar = (label) => `[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click();`;

/**
 * The host's loadWorkspace alone, without any page or channel: the engine driver's answer to it
 * on the data folder, from the request written to the answer's last byte read, in a driver of its
 * own started beforehand.
 */
async function driverLoad(dataDir) {
  const driver = spawn(artefacts.engine, [], { env: { ...process.env, QUORVANE_DATA_DIR: dataDir }, stdio: ['pipe', 'pipe', 'inherit'] });
  try {
    const chunks = [];
    const answered = new Promise((resolve, reject) => {
      driver.stdout.on('data', (chunk) => {
        chunks.push(chunk);
        if (chunk.includes(10)) resolve(performance.now());
      });
      driver.on('error', reject);
      driver.on('exit', (code) => reject(new Error(`the engine driver ended (${code}) before answering`)));
    });
    const started = performance.now();
    driver.stdin.write('{"host":"loadWorkspace","args":null}\n');
    const ended = await answered;
    if (!Buffer.concat(chunks).subarray(0, 16).toString().includes('"ok"')) throw new Error('loadWorkspace failed in the driver');
    return ended - started;
  } finally {
    driver.stdin.end();
    driver.kill();
  }
}

/** Waits until the automatic save has written everything and the page has painted what it shows. */
async function settle(page) {
  await page.run('await store.flush();');
  await page.painted();
}

/**
 * A key typed into a text field, until the field's new text has reached what it edits and is
 * painted; keys alternately add and remove one character, an even number of them, so the field
 * ends as it began and the burst leaves nothing to save.
 */
async function keystrokes(page, name, selector, reached) {
  const samples = await timeRuns(page, 2 * Math.ceil(RUNS / 2), (i) => [
    `const input = document.querySelector(${JSON.stringify(selector)});
     input.focus();
     input.value = ${i % 2 === 0 ? "input.value + 'x'" : 'input.value.slice(0, -1)'};
     window.__benchTyped = input.value;
     input.dispatchEvent(new InputEvent('input', { bubbles: true }));`,
    `return ${reached} === window.__benchTyped`,
  ]);
  report(`${name} (to paint)`, samples, '16 ms median, 50 ms p95');
}

/** The pages in the benchmark: how to show each, and when its content with the engine's answers is there. */
const pages = [
  {
    view: 'generator',
    label: 'Transaction Generator',
    shown: `return document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row) td').length > 1`,
    async extra(page) {
      // Selecting a row: the press until the row is painted selected.
      const select = await timeRuns(page, RUNS, (i) => [
        `${ROWS.entries}[${i % 10}].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));`,
        `return document.querySelectorAll('table[aria-label="Entries"] tbody tr.sel').length === 1 && ${ROWS.entries}[${i % 10}].classList.contains('sel')`,
      ]);
      report('generator: select a row (press to paint)', select, '16 ms median, 50 ms p95');
      // Ticking "Generated": a change of the workspace, so the automatic save's tracking runs too.
      const tick = await timeRuns(page, RUNS, (i) => [
        `window.__benchBox = document.querySelectorAll('table[aria-label="Entries"] input[type="checkbox"]')[${i % 10}];
         window.__benchWas = window.__benchBox.checked; window.__benchBox.click();`,
        `return window.__benchBox.checked !== window.__benchWas`,
      ]);
      report('generator: tick "Generated" (click to paint)', tick, '16 ms median, 50 ms p95');
      // Scrolling the 10,000 rows to the middle.
      const scroll = await timeRuns(page, RUNS, (i) => [
        `const wrap = document.querySelector('table[aria-label="Entries"]').parentElement;
         wrap.scrollTop = ${i % 2 === 0 ? 'wrap.scrollHeight / 2' : '0'};`,
        `return true`,
      ]);
      report('generator: scroll the table (to paint)', scroll, '16 ms median, 50 ms p95');
    },
  },
  {
    view: 'settings',
    label: 'Settings',
    // Any view without a page of its own shows Settings, so it is measured from another page.
    from: 'converter',
    shown: `return document.querySelector('#output-folder') !== null`,
    async extra(page) {
      await keystrokes(page, 'settings: a key in "Output folder:" (a workspace change)', '#output-folder', `store.ws.settings.outputFolder`);
    },
  },
  {
    view: 'parameters',
    label: 'Parameters',
    shown: `return document.querySelectorAll('ol[aria-label="First values"] li').length === 6`,
    async extra(page) {
      await keystrokes(page, 'parameters: a key in "Parameter name:"', 'fieldset.editor input', `store.ws.parameters[0].name`);
    },
  },
  {
    view: 'regex',
    label: 'Regex Test Bed',
    // The first samples follow the page's own 200 ms pause.
    shown: `return (document.querySelector('[data-testid="samples"]')?.textContent ?? '') !== ''`,
    async extra(page) {
      await keystrokes(page, 'regex: a key in "RegEx:"', 'input.mono', `document.querySelector('input.mono').value`);
    },
  },
  {
    view: 'converter',
    label: 'MT ↔ XML',
    shown: `return document.querySelector('[role="textbox"][aria-label="MT (FIN) text"]') !== null`,
  },
  {
    view: 'templates',
    label: 'Templates',
    // Shown with the engine's answers: the structure verdict and the sample message.
    shown: `return document.querySelector('[data-testid="sample-fin"]') !== null &&
                   document.querySelector('[data-testid="problems"]').textContent.trim() !== ''`,
    async extra(page) {
      const field = (name) => `document.querySelector('input[aria-label="${name}"]')`;
      // A keystroke in the name field (committed only on Enter or leaving it).
      const nameKey = await timeRuns(page, RUNS, () => [
        `const input = ${field('Name')}; input.value += 'x'; input.dispatchEvent(new Event('input', { bubbles: true }));`,
        `return true`,
      ]);
      report('templates: keystroke in the name field (to paint)', nameKey, '16 ms median, 50 ms p95');
      // A keystroke in the description: stored in the workspace at once, so the tracking runs too.
      const descriptionKey = await timeRuns(page, RUNS, (i) => [
        `const input = ${field('Description')}; input.value += 'x'; input.dispatchEvent(new Event('input', { bubbles: true }));`,
        `return store.template('900_basic').description.endsWith('x'.repeat(${i + 1}))`,
      ]);
      report('templates: keystroke in the description (to paint)', descriptionKey, '16 ms median, 50 ms p95');
      // Renaming the template of half the history's entries: Enter in the name field until the
      // list shows the new name, with every entry renamed and the change tracked.
      const uses = await page.run(
        `return store.ws.histories[0].days.flatMap((day) => day.transactions).filter((entry) => entry.template === '900_basic').length`,
      );
      const rename = await timeRuns(
        page,
        RUNS,
        (i) => {
          const name = JSON.stringify(i % 2 === 0 ? '900_bench' : '900_basic');
          return [
            // A name commits when its changed text leaves the field, as Enter makes it do.
            `const input = ${field('Name')}; input.value = ${name};
             input.dispatchEvent(new Event('change', { bubbles: true }));`,
            `const chosen = document.querySelector('[aria-label="Templates"] [aria-selected="true"]');
             return chosen !== null && chosen.textContent.trim() === ${name}`,
          ];
        },
        () => settle(page), // let the automatic save of the rename pass
      );
      report(`templates: rename carried to ${uses} of ${page.entries} entries (Enter to paint)`, rename, 'no target; once per rename');
    },
  },
  {
    view: 'data',
    label: 'Data Designer',
    shown: `return document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row) td').length > 1`,
    async extra(page) {
      const rows = ROWS.accounts;
      // A user with 1,000 accounts on the 10,000-entry history, 100 entries of each marked generated.
      await page.run(`
        const used = Array.from({ length: 100 }, (_, i) => i);
        const accounts = Array.from({ length: 1_000 }, (_, i) => ({ bic: 'KAVRGB20XXX', number: String(20_000_000 + i), currency: i % 2 ? 'EUR' : 'GBP', history: 'Large', used: [...used] }));
        store.ws.environments[0].users.push({ name: 'bench 1000', accounts });
        store.env = store.ws.environments[0].name;
        store.user = 'bench 1000';`);
      const shown = await timeRuns(page, RUNS, async () => {
        await page.run("store.view = 'bench-elsewhere'");
        await page.painted();
        return [sidebar('Data Designer'), `return ${rows}.length > 10 && ${rows}[0].cells.length === 5`];
      });
      report('data: show a user of 1,000 accounts (click to paint)', shown, '300 ms');

      // Selecting a row: the click until the row is painted selected and the form holds it.
      const select = await timeRuns(page, RUNS, (i) => [
        `${rows}[${i % 10}].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }));`,
        `return ${rows}[${i % 10}].classList.contains('sel') && document.querySelector('input[size="22"]').value === String(${20_000_000} + ${i % 10})`,
      ]);
      report('data: select an account (click to paint)', select, '16 ms median, 50 ms p95');

      // A keystroke in the account form's BIC field (the form's problem follows it).
      await page.run(`${rows}[0].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }))`);
      const keystroke = await timeRuns(page, RUNS, (i) => [
        `const field = document.querySelector('input[size="13"]');
         field.value = ${i % 2 === 0 ? "'KAVRGB20XXXX'" : "'KAVRGB20XXX'"};
         field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'X' }));`,
        `return document.body.textContent.includes('BIC: 8 or 11 characters') === ${i % 2 === 0}`,
      ]);
      report('data: keystroke in the account BIC field (to paint)', keystroke, '16 ms median, 50 ms p95');

      // Shift-click from the first row to the last: 1,000 accounts in batch mode.
      const wrap = `document.querySelector('table[aria-label="Accounts"]').parentElement`;
      const range = await timeRuns(page, RUNS, async () => {
        await page.run(`${wrap}.scrollTop = 0`);
        await page.painted();
        await page.run(`${rows}[0].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 })); ${wrap}.scrollTop = ${wrap}.scrollHeight;`);
        await page.painted();
        return [
          `const drawn = ${rows}; drawn[drawn.length - 1].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0, shiftKey: true }));`,
          `return document.querySelectorAll('table[aria-label="Accounts"] tbody tr.sel').length > 10 && document.querySelector('input[size="13"]').value === '(Batch edit)'`,
        ];
      });
      report('data: Shift-select 1,000 accounts (click to paint)', range, '16 ms median, 50 ms p95');

      // "Update" of the 1,000 in batch mode, to another history each time.
      const update = await timeRuns(
        page,
        RUNS,
        async (i) => {
          const history = JSON.stringify(await page.run('return store.ws.histories[1 + (arg % 2)].name', i));
          return [
            `const choice = [...document.querySelectorAll('select')].find((s) => [...s.options].some((o) => o.value === ${history}));
             choice.value = ${history}; choice.dispatchEvent(new Event('change', { bubbles: true }));
             [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Update').click();`,
            `return store.status === 'Updated 1000 accounts' && ${rows}[0].cells[3].textContent.startsWith(${history})`,
          ];
        },
        () => page.run("store.status = ''"),
      );
      report('data: batch update of 1,000 accounts (click to paint)', update, 'figures');

      // The Generated column after the marks of all 1,000 change ("Reset generated marks" and back).
      await page.run(`for (const account of store.findUser(store.env, 'bench 1000').accounts) account.history = 'Large';`);
      const marks = await timeRuns(page, RUNS, async (i) => {
        const want = i % 2 === 0 ? `0 / ${page.entries}` : `10 / ${page.entries}`;
        if (i % 2 === 0) {
          await page.run(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Generate').click();`);
          await page.waitFor('menuitem', 'Reset generated marks');
        } else {
          // The messages a generation run answers, 10 for each account: made beforehand, as the
          // engine makes them, so that the figure is the marking and its paint alone.
          await page.run(
            `window.__benchMarks = store.findUser(store.env, 'bench 1000').accounts.flatMap((a) => Array.from({ length: 10 }, (_, id) => ({ environment: store.env, user: 'bench 1000', account: a.bic + '/' + a.number, id })));`,
          );
        }
        return [
          i % 2 === 0
            ? `[...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Reset generated marks').click();`
            : `store.markUsed(window.__benchMarks);`,
          `return ${rows}[0].cells[4].textContent === ${JSON.stringify(want)}`,
        ];
      });
      report('data: Generated column after 1,000 accounts change marks (to paint)', marks, 'figures');

      // A keystroke in the environment's receiving gateway BIC: a change of the workspace itself.
      await page.run('store.user = undefined;');
      await page.painted();
      const gateway = await timeRuns(page, RUNS, (i) => {
        const bic = i % 2 === 0 ? "'CRPTGB20XXXX'" : "'CRPTGB20XXX'";
        return [
          `const field = document.querySelector('input[placeholder="(account BIC)"]');
           field.value = ${bic};
           field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'X' }));`,
          `return store.ws.environments[0].receiverBic === ${bic}`,
        ];
      });
      report('data: keystroke in the receiving gateway BIC (to paint)', gateway, '16 ms median, 50 ms p95');
    },
  },
  {
    view: 'library',
    label: 'Message Library',
    shown: `return ${ROWS.samples}.length > 1 &&
                   document.querySelector('section[aria-label="Checks"] [aria-label="Issues"], section[aria-label="Checks"] svg') !== null`,
    async extra(page) {
      // Selecting a sample: the click until the row is painted selected with its findings.
      const select = await timeRuns(page, RUNS, (i) => [
        `window.__benchFindings = document.querySelector('section[aria-label="Checks"] > :nth-child(2):not(.note)');
         ${ROWS.samples}[${1 + (i % 10)}].click();`,
        `const row = ${ROWS.samples}[${1 + (i % 10)}];
         const findings = document.querySelector('section[aria-label="Checks"] > :nth-child(2):not(.note)');
         return row.classList.contains('sel') && findings !== null && findings !== window.__benchFindings`,
      ]);
      report('library: select a sample (click to paint with findings)', select, '16 ms median, 50 ms p95');
    },
  },
  {
    view: 'validator',
    label: 'Validator',
    shown: `return document.querySelector('[role="textbox"][aria-label="Messages"]') !== null`,
    async extra(page) {
      // 2,000 statements of about 3 KB each, pasted at once.
      const library = await engine(page, 'library', null);
      const base = library.find((entry) => entry.name.startsWith('0060_')).text;
      const lines = base.split('\r\n');
      const first61 = lines.findIndex((line) => line.startsWith(':61:'));
      const last86 = lines.findLastIndex((line) => line.startsWith(':86:'));
      const statementLines = lines.slice(first61, last86 + 1);
      const longer = [...lines.slice(0, last86 + 1), ...statementLines, ...statementLines, ...lines.slice(last86 + 1)];
      const messages = [];
      for (let i = 0; i < 2_000; i++) messages.push(longer.join('\r\n').replace(':20:STM1201180060', `:20:STM${String(i).padStart(10, '0')}`));
      const text = messages.join('\r\n');
      await page.run('window.__benchText = arg;', text);
      const area = `document.querySelector('[role="textbox"][aria-label="Messages"]')`;
      // A key as the keyboard sends it to the text box.
      const key = (name, code) =>
        `${area}.dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(name)}, code: ${JSON.stringify(code)}, ctrlKey: true, bubbles: true, cancelable: true }));`;
      // Ctrl+A, then Ctrl+V of the text: the paste replaces the whole text.
      const setText = (value) => `const area = ${area}; area.focus(); ${key('a', 'KeyA')}
        const data = new DataTransfer(); data.setData('text/plain', ${value});
        area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`;
      const paste = await timeRuns(page, Math.min(RUNS, 3), async () => {
        await timeInPage(page, setText(`''`), `return document.querySelector('section[aria-label="Checks"]').textContent.includes('Nothing to check yet.')`);
        return [
          setText('window.__benchText'),
          `return document.querySelector('table[aria-label="Messages found"]')?.getAttribute('aria-rowcount') === '2001' &&
                  document.querySelector('table[aria-label="Fields"]') !== null`,
          120_000,
        ];
      });
      report(`validator: paste 2,000 messages, ${(text.length / 1e6).toFixed(1)} MB (to findings painted)`, paste, 'figure only; includes the 150 ms pause');
      // A keystroke at the end of that text, typed 50 ms apart as a typist would: each one is
      // painted while the re-check waits for the pause.
      // Ctrl+End: the end of the text is drawn and the cursor is there. The editor draws only the
      // lines in view, so the drawn text grows by the key typed.
      await page.run(`${area}.focus(); ${key('End', 'End')}`);
      await page.painted();
      const keys = await timeRuns(
        page,
        RUNS,
        () => [
          `window.__benchLength = ${area}.textContent.length; document.execCommand('insertText', false, 'x');`,
          `return ${area}.textContent.length === window.__benchLength + 1`,
        ],
        () => page.painted(),
      );
      report('validator: keystroke in a 6 MB text (to paint)', keys, '16 ms median, 50 ms p95');
      // The page's own share of a keystroke: its input handling alone, without the web view's
      // editing of the text.
      const own = await timeRuns(page, RUNS, () => [`${area}.dispatchEvent(new Event('input', { bubbles: true }));`, `return true`], () => page.painted());
      report("validator: the page's handling of that keystroke (to paint)", own, '16 ms median, 50 ms p95');
      await page.run(setText(`''`));
    },
  },
  {
    view: 'editor',
    label: 'Message Editor',
    // An MT940 draft with 500 statement lines, each with its narrative.
    async prepare(page) {
      await page.run(`
        await store.editor.newDraft('MT940', store.template('940_full+61+61_86+64+65+86'));
        store.editor.draft.lines = 500;`);
    },
    shown: `const fin = document.querySelector('[data-testid="editor-fin"]');
            return !!fin && fin.textContent.split(':61:').length === 501 &&
                   document.querySelectorAll('input[aria-label="Type"]').length > 0`,
    async extra(page) {
      const type = `document.querySelectorAll('input[aria-label="Type"]')[0]`;
      // A keystroke in a component of the first statement line, until it is painted.
      const keystroke = await timeRuns(page, RUNS, (i) => {
        const text = JSON.stringify(`N${String(100 + i).slice(-3)}`);
        return [
          `const input = ${type}; input.value = ${text}; input.dispatchEvent(new Event('input', { bubbles: true }));`,
          `return store.editor.draft.fields['61_TransactionType'].text === ${text} && ${type}.value === ${text}`,
        ];
      });
      report('editor: keystroke in a statement line component (to paint)', keystroke, '16 ms median, 50 ms p95');
      // The live render: from a keystroke until the FIN text holds it (the 90 ms pause included).
      const render = await timeRuns(page, RUNS, (i) => {
        const text = JSON.stringify(`F${String(200 + i).slice(-3)}`);
        return [
          `const input = ${type}; input.value = ${text}; input.dispatchEvent(new Event('input', { bubbles: true }));`,
          `return document.querySelector('[data-testid="editor-fin"]').textContent.includes(${text})`,
        ];
      });
      report('editor: live render after a keystroke (to paint)', render, '90 ms pause + engine');
    },
  },
  {
    view: 'histories',
    label: 'Account Histories',
    // The current day's rows, drawn from the workspace; their figures follow with the engine's
    // answer for the whole history, measured below.
    shown: `return ${ROWS.entries}.length > 1`,
    // In the larger workspace: a keystroke, a move with its balances.
    large: true,
    async extra(page) {
      const rowsOf = ROWS.entries;
      const figured = `${rowsOf}[0]?.children[4].textContent.trim() !== ''`;
      // Showing the page up to the balances of its entries (the engine reads the history).
      const withFigures = await timeRuns(page, Math.min(RUNS, 3), async () => {
        await page.run("store.view = 'bench-elsewhere'");
        await page.painted();
        return [sidebar('Account Histories'), `return ${figured}`, 300_000];
      });
      report('histories: show the page (click to figures from the engine)', withFigures, '300 ms');

      // Choosing a day: the click until the day's rows are painted. The list draws only the days
      // in view: it is scrolled to the day first, outside the measure.
      const choose = page.large ? [] : await timeRuns(page, RUNS, async (i) => {
        const label = await page.run(
          `const days = store.findHistory(store.history).days;
          const day = days[(arg * 37) % days.length];
          window.__benchDay = day.date;
          const list = document.querySelector('section[aria-label="History Dates"] ul');
          const at = days.map((d) => d.date).sort().indexOf(day.date);
          list.parentElement.scrollTop = (at / days.length) * list.offsetHeight;
          const [y, m, d] = day.date.split('-');
          return d + ' ' + ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'][Number(m) - 1] + ' ' + Number(y);`,
          i,
        );
        await timeInPage(page, '', `return document.querySelector('button[aria-label="${label}"]') !== null`);
        await page.painted();
        return [
          `document.querySelector('button[aria-label="${label}"]').click();`,
          `return document.querySelector('[aria-label="Transactions"] .title').textContent.endsWith(${JSON.stringify(label)})`,
        ];
      });
      if (!page.large) report('histories: choose a day (click to paint)', choose, '16 ms median, 50 ms p95');

      // A keystroke in the description: the input until it is painted.
      const typing = await timeRuns(page, RUNS, () => [
        `const field = document.querySelector('input[aria-label="Description"]');
         field.value = field.value + 'x';
         field.dispatchEvent(new Event('input', { bubbles: true }));`,
        `return true`,
      ]);
      report('histories: keystroke in the description (to paint)', typing, '16 ms median, 50 ms p95');

      // Selecting a row.
      const select = await timeRuns(page, RUNS, (i) => [
        `${rowsOf}[${i % 10}].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));`,
        `return ${rowsOf}[${i % 10}].getAttribute('aria-selected') === 'true'`,
      ]);
      report('histories: select a row (press to paint)', select, '16 ms median, 50 ms p95');

      // Moving an entry down, and the balances that follow it. The large history's entries carry
      // no amounts: give the day's first three some, so the figures move. The moves take the
      // first and the second row in turn, so each one makes an order of the three not seen
      // before: the figures come from the engine each time, never from an answer kept for an
      // order met just before (moving one entry down and back would find both kept).
      await page.run(`
        const history = store.findHistory(store.history);
        store.changeDays(history, (edit) => {
          const day = history.days.find((d) => d.date === store.day);
          ['100', '250', '40'].forEach((amount, i) => (edit.entry(day, day.transactions[i]).amount = amount));
        });`);
      // The engine's figures are in once the first and third entries' latest ledgers part: the
      // three carried no amounts before, so they stood at one balance (the day's opening, which
      // an earlier save's change may have moved off zero).
      await timeInPage(
        page,
        '',
        `const latest = (row) => ${rowsOf}[row].children[6].textContent.trim();
         return /^-?100\\.00$/.test(${rowsOf}[0].children[3].textContent.trim()) && latest(0) !== latest(2)`,
        300_000,
      );
      const move = [];
      const refresh = [];
      for (let i = 0; i < RUNS; i++) {
        const at = i % 2;
        await timeInPage(page, '', `return ${rowsOf}[2].children[6].textContent.trim() !== ''`, 300_000);
        await page.run(`${rowsOf}[${at}].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }))`);
        await page.run(`window.__benchBefore = ${rowsOf}[${at + 1}].children[6].textContent`);
        const started = await page.run('return performance.now()');
        move.push(
          await timeInPage(
            page,
            `document.querySelector('button[aria-label="Move down"]').click();`,
            `return ${rowsOf}[${at + 1}].getAttribute('aria-selected') === 'true'`,
          ),
        );
        // The row that moved up shows its new latest ledger once the engine has answered.
        await timeInPage(page, '', `return ${rowsOf}[${at}].children[6].textContent !== window.__benchBefore`, 300_000);
        refresh.push((await page.run('return performance.now()')) - started);
      }
      report('histories: move an entry down (click to paint)', move, '16 ms median, 50 ms p95');
      report('histories: balances after a move (click to figures)', refresh, 'none (60 ms wait + engine)');

      // A keystroke in the quick transaction dialog's amount.
      await page.run(`document.querySelector('button[aria-label="Move up"]').click();`);
      await page.click('button', 'New message');
      await page.click('menuitem', 'Debit (MT900)');
      await page.waitFor('dialog', 'Quick transaction');
      const amount = await timeRuns(page, RUNS, (i) => [
        `const field = document.querySelector('[role="dialog"] input.mono');
         field.value = String(${i + 1});
         field.dispatchEvent(new Event('input', { bubbles: true }));`,
        `return !document.querySelector('[role="dialog"] button[type="submit"]').disabled`,
      ]);
      report('histories: keystroke in the quick transaction amount (to paint)', amount, '16 ms median, 50 ms p95');
      await page.click('button', 'Cancel');

      // The quick statement dialog lists every debit and credit of the history.
      if (page.large) return;
      const statement = await timeRuns(
        page,
        Math.min(RUNS, 5),
        async () => {
          await page.click('button', 'New message');
          return [
            `[...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Add customer statement (MT940)').click();`,
            `return document.querySelector('table[aria-label="Reported entries"] tbody tr:not(.spacer-row)') !== null`,
          ];
        },
        () => page.click('button', 'Cancel'),
      );
      report('histories: open the quick statement dialog (click to paint)', statement, '300 ms');
    },
  },
];

// In Chromium, a script of the page's own from its first moment notes the frame in which the
// store is first ready; the real window's driver reaches the page only once it has loaded, and
// looks from then on (READY_WATCH).
const READY_CLOCK = `(() => {
  const look = () => {
    if (window.__quorvaneTest?.store?.ready) window.__benchReadyAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();`;

/**
 * In the page: waits for the store's `ready`; answers when it was first seen, on the page's
 * clock, or null after WAIT_IN_PAGE_MS of waiting (awaitReady asks again).
 */
const READY_WATCH = `
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const early = !window.__quorvaneTest?.store?.ready;
const until = performance.now() + ${WAIT_IN_PAGE_MS};
while (!window.__quorvaneTest?.store?.ready) {
  const failure = document.querySelector('[data-testid="failure"]');
  if (failure) throw new Error('the interface could not start: ' + failure.textContent);
  if (performance.now() > 600000) throw new Error('the interface did not start');
  if (performance.now() > until) return null;
  await frame();
}
const ready = window.__benchReadyAt ?? performance.now();
return { ready, exact: early || window.__benchReadyAt !== undefined, origin: performance.timeOrigin };`;

/** Waits for the store's `ready` (READY_WATCH, asked again while it is not). */
async function awaitReady(page) {
  for (;;) {
    const started = await page.run(READY_WATCH);
    if (started !== null) return started;
  }
}

// In the page: two animation frames, so the change made before has been painted.
const PAINTED = 'return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(null))));';

/**
 * The page interface of the measurements: `run(body, arg)` runs the body of an async function in
 * the page with `arg` and `store` in scope and answers its (JSON) value; `painted()` waits for the
 * frame after the one that paints the last change (what a user would see next); `click` and
 * `waitFor` an element by its role and accessible name; `restart()` starts the interface again on
 * the workspace in `dataDir`.
 */
async function chromiumColumn(scratch) {
  const dataDir = join(scratch, 'chromium-data');
  const server = await startServer({ ...artefacts, dataDir, home: join(scratch, 'chromium-home'), lifetimeMs: 3_600_000, engineWorkers: 3 });
  const browser = await launchChromium(join(scratch, 'profile'), [shellTransportScript, READY_CLOCK]);
  const page = await browser.newPage();
  await page.goto(server.url);
  return {
    label: 'Chromium',
    dataDir,
    run: (body, arg) =>
      page.evaluate(`(async (arg) => { const store = window.__quorvaneTest?.store; ${body}\n})(${JSON.stringify(arg) ?? 'undefined'})`),
    painted: () => page.evaluate(`(async () => { ${PAINTED} })()`),
    click: (role, name) => page.getByRole(role, { name, exact: true }).click(),
    waitFor: (role, name) => page.getByRole(role, { name, exact: true }).waitFor(),
    restart: () => page.reload(),
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

/** The shipped application in its real window; a restart ends it and starts it again. */
async function windowColumn(scratch) {
  if (!process.env.DISPLAY) {
    throw new Error('the real window needs a display and a session bus: run scripts/bench-ui.sh, or QUORVANE_BENCH_COLUMNS=chromium');
  }
  const dataDir = join(scratch, 'window-data');
  const home = join(scratch, 'window-home');
  let app;
  const launch = async () => {
    const launched = Date.now();
    app = await launchApp({ dataDir, home });
    app.launched = launched;
    // The application's own start, without the WebDriver server's start before it.
    app.started = app.pid ? processStartedAt(app.pid) : undefined;
    // The longest measurements wait minutes in the page.
    await app.command('POST', '/timeouts', { script: 900_000 });
    await app.command('POST', '/window/rect', { width: 1360, height: 860 });
  };
  await launch();
  return {
    label: 'real window',
    dataDir,
    run: (body, arg) => app.execAsync(`const arg = args[0]; const store = window.__quorvaneTest?.store; ${body}\n`, arg),
    painted: () => app.execAsync(PAINTED),
    click: (role, name) => app.click(role, name),
    waitFor: (role, name) => app.find(role, name),
    async restart() {
      await stopApp(app);
      await launch();
    },
    launchedAt: () => app.launched,
    processStartedAt: () => app.started,
    close: () => stopApp(app),
  };
}

const COLUMNS = { chromium: chromiumColumn, window: windowColumn };

// In the page: the characters sent over the transport for the save commands so far.
const SAVES_SENT = `const sent = window.__quorvaneTest?.sentChars ?? {};
  return Object.entries(sent).filter(([name]) => name.startsWith('host:save')).reduce((sum, [, count]) => sum + count, 0);`;

/**
 * One one-field change (an entry's amount, in the middle of the large history) until
 * workspace.json on disk holds it, less the automatic save's pause, waiting on the file itself;
 * and the characters the page sent over its transport for the save commands meanwhile.
 */
async function saveOnce(page, i) {
  const file = join(page.dataDir, 'workspace.json');
  const before = statSync(file, { bigint: true });
  const amount = `${1_000 + i}.${String(Date.now() % 100).padStart(2, '0')}`;
  const sentBefore = await page.run(SAVES_SENT);
  const changedAt = await page.run(
    `const history = store.findHistory(store.ws.histories[0].name);
     const day = history.days[Math.floor(history.days.length / 2)];
     store.changeDays(history, (edit) => (edit.entry(day, day.transactions[0]).amount = arg));
     return Date.now();`,
    amount,
  );
  // A save replaces the file (a new inode); the first one that holds the amount ends the wait.
  const started = Date.now();
  let seen = before;
  let time;
  for (;;) {
    if (Date.now() - started > 300_000) throw new Error('the change did not reach workspace.json');
    const now = statSync(file, { bigint: true, throwIfNoEntry: false });
    if (now && (now.ino !== seen.ino || now.mtimeNs !== seen.mtimeNs || now.size !== seen.size)) {
      seen = now;
      const arrivedAt = Date.now();
      if (readFileSync(file, 'utf8').includes(`"${amount}"`)) {
        time = arrivedAt - changedAt - SAVE_DELAY_MS;
        break;
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  await settle(page);
  return { time, sent: (await page.run(SAVES_SENT)) - sentBefore };
}

/** Saves of one-field changes, each after the one before it has settled (see saveOnce). */
async function measureSave(page) {
  const times = [];
  const sent = [];
  for (let i = 0; i < Math.min(RUNS, 5); i++) {
    await settle(page);
    const save = await saveOnce(page, i);
    times.push(save.time);
    sent.push(save.sent);
  }
  report('save: a one-field change reaches workspace.json (less the save pause)', times, '300 ms at 10,000, 1 s at 100,000');
  report('save: characters sent over the channel for it (count, not ms)', sent, '1% of the workspace', 'chars');
  // What was saved loads again: the interface starts afresh on the file the application wrote.
  const saved = await page.run(
    `const history = store.findHistory(store.ws.histories[0].name);
     return history.days[Math.floor(history.days.length / 2)].transactions[0].amount;`,
  );
  await page.restart();
  const started = await awaitReady(page);
  const loaded = await page.run(
    `const history = store.findHistory(store.ws.histories[0].name);
     return history.days[Math.floor(history.days.length / 2)].transactions[0].amount;`,
  );
  if (loaded !== saved) throw new Error(`the saved workspace loaded with ${loaded} where ${saved} was saved`);
  console.log(`[${column}] the saved workspace (${(statSync(join(page.dataDir, 'workspace.json')).size / 1e6).toFixed(1)} MB on disk) loaded again, ready after ${started.ready.toFixed(0)} ms`);
}

/**
 * The first save after start-up: the same change made as soon as the store is ready, while the
 * page is still working out the loaded workspace's texts in the background.
 */
async function measureFirstSave(page) {
  const times = [];
  const sent = [];
  for (let i = 0; i < Math.min(RUNS, 5); i++) {
    await page.restart();
    await awaitReady(page);
    const save = await saveOnce(page, 100 + i);
    times.push(save.time);
    sent.push(save.sent);
  }
  report('save: the first change after start-up reaches workspace.json (less the save pause)', times, '300 ms at 10,000, 1 s at 100,000');
  report('save: characters sent over the channel for that first change (count, not ms)', sent, '1% of the workspace', 'chars');
}

/** The parts of a load's time (see measure). */
async function loadParts(page) {
  const hostAlone = [];
  for (let i = 0; i < STARTS; i++) hostAlone.push(await driverLoad(page.dataDir));
  report("start-up: loadWorkspace in the engine driver alone (read, check, answer's text)", hostAlone, 'figure only');
  // A larger load can outlast the real window's one-minute call.
  if (page.large) return;
  const loads = [];
  for (let i = 0; i < STARTS; i++) {
    loads.push(
      await page.run(
        `${PAGE_SHELL}
         const t0 = performance.now();
         const text = await shell('host', { cmd: 'loadWorkspace', args: null });
         if (!text.slice(0, 16).includes('"ok"')) throw new Error('loadWorkspace: ' + text.slice(0, 300));
         return performance.now() - t0;`,
      ),
    );
  }
  report("start-up: the host's loadWorkspace (asked to its answer's text in the page)", loads, 'figure only');
  const parses = await page.run(
    `${PAGE_SHELL}
     const text = await shell('host', { cmd: 'loadWorkspace', args: null });
     const times = [];
     for (let i = 0; i < arg; i++) {
       const t0 = performance.now();
       JSON.parse(text);
       times.push(performance.now() - t0);
     }
     return times;`,
    STARTS,
  );
  report("start-up: the page's JSON.parse of that answer", parses, 'figure only');
}

async function measure(page, entries) {
  page.entries = entries;
  page.large = entries > LARGE;
  await awaitReady(page);
  const ws = await largeWorkspace(page, entries);
  const text = JSON.stringify(ws);
  // Nothing has been saved yet, so the data folder may not exist.
  mkdirSync(page.dataDir, { recursive: true });
  writeFileSync(join(page.dataDir, 'workspace.json'), text);
  console.log(`[${column}] workspace: ${ACCOUNTS} accounts, one history of ${entries} entries, ${(text.length / 1e6).toFixed(1)} MB of JSON`);

  // Start-up with it: from the page's navigation to the frame after the store is ready and, in
  // the real window, from launching the application (the WebDriver server's start included, a
  // user's start has none) and from the application's own process start.
  const starts = [];
  const launches = [];
  const processStarts = [];
  let exact = true;
  for (let i = 0; i < STARTS; i++) {
    await page.restart();
    const started = await awaitReady(page);
    starts.push(started.ready);
    exact &&= started.exact;
    if (page.launchedAt) launches.push(started.origin + started.ready - page.launchedAt());
    if (page.processStartedAt?.() !== undefined) processStarts.push(started.origin + started.ready - page.processStartedAt());
  }
  report(`start-up: navigation to the store ready${exact ? '' : ' (at most)'}`, starts, 'figure only');
  if (launches.length) report('start-up: launching the application to the store ready', launches, 'figure only');
  if (processStarts.length) report("start-up: the application's process start to the store ready", processStarts, '2 s at 10,000, 10 s at 100,000');
  // Where the time of a load goes: the host alone (the engine driver, a process of its own, no
  // channel), the host's loadWorkspace as the page asks it at start-up, and the page's reading
  // of the answer's text.
  await loadParts(page);
  await measureSave(page);
  await measureFirstSave(page);
  await settle(page);

  // Change tracking of the automatic save: one small change until its work is done.
  const tracking = await timeRuns(page, RUNS, () => [`store.ws.settings.padSequence = !store.ws.settings.padSequence;`, `return true`]);
  report('automatic save: change tracking of one change (to paint)', tracking, 'within a 16 ms frame');
  await settle(page);

  // QUORVANE_BENCH_PAGES=data,generator measures only those pages.
  const only = process.env.QUORVANE_BENCH_PAGES?.split(',');
  for (const entry of pages.filter((p) => (!only || only.includes(p.view)) && (!page.large || p.large))) {
    await entry.prepare?.(page);
    const shown = await timeRuns(page, RUNS, async () => {
      await page.run('store.view = arg;', entry.from ?? 'bench-elsewhere');
      await page.painted();
      return [sidebar(entry.label), entry.shown];
    });
    report(`${entry.view}: show the page (click to paint with answers)`, shown, '300 ms');
    await settle(page);
    await entry.extra?.(page);
    await settle(page);
  }
}

/** Both columns side by side: median and 95th percentile of each, in milliseconds. */
function printTable(labels) {
  const width = Math.max(...[...results.keys()].map((name) => name.length), 20);
  const cell = (figures) =>
    figures ? `${figures.median.toFixed(1).padStart(8)} ${figures.p95.toFixed(1).padStart(8)}` : `${'-'.padStart(8)} ${'-'.padStart(8)}`;
  const head = (label) => `${label.padEnd(17)}`;
  console.log('');
  console.log(`${''.padEnd(width)} | ${labels.map(head).join(' | ')} |`);
  console.log(`${'measurement (ms)'.padEnd(width)} | ${labels.map(() => `${'median'.padStart(8)} ${'p95'.padStart(8)}`).join(' | ')} | target`);
  console.log(`${'-'.repeat(width)}-|-${labels.map(() => '-'.repeat(17)).join('-|-')}-|-------`);
  for (const [name, { target, columns }] of results) {
    console.log(`${name.padEnd(width)} | ${labels.map((label) => cell(columns[label])).join(' | ')} | ${target}`);
  }
}

async function main() {
  const chosen = (process.env.QUORVANE_BENCH_COLUMNS ?? 'chromium,window').split(',').map((name) => name.trim()).filter(Boolean);
  for (const name of chosen) {
    if (!(name in COLUMNS)) throw new Error(`QUORVANE_BENCH_COLUMNS: no column "${name}" (chromium, window)`);
  }
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-bench-'));
  const labels = [];
  let failed = false;
  try {
    for (const entries of SIZES) {
      sizeTag = entries === 10_000 ? '' : ` [${entries.toLocaleString('en-GB')} entries]`;
      for (const name of chosen) {
        let page;
        try {
          page = await COLUMNS[name](join(scratch, String(entries)));
          column = page.label;
          previous = undefined;
          if (!labels.includes(page.label)) labels.push(page.label);
          await measure(page, entries);
        } catch (error) {
          failed = true;
          console.error(`[${name}, ${entries} entries] failed:`, error);
        } finally {
          await page?.close().catch((error) => console.error(`[${name}] could not close:`, error));
        }
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  printTable(labels);
  if (failed) process.exit(1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

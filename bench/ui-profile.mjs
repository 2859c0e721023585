// Where the page's time goes in one interaction on the large workspace (100 accounts sharing a
// 10,000-entry history, as tests/e2e/bench.mjs builds it): runs a scenario in headless Chromium
// against the real engine, with the JavaScript profiler on, and prints the interaction's times and
// the functions that took the page's thread longest (self and with their callees). A clock says
// how long something took; this says why, and unlike a clock it stays readable on a busy machine.
//
// usage: node bench/ui-profile.mjs SCENARIO [RUNS]   (QUORVANE_BUILD_DIR as for the end-to-end
//        tests; for readable names build the interface unminified into that folder's app/ui-dist:
//        QUORVANE_UI_OUT=<folder>/app/ui-dist npx vite build --minify false, in ui/)
//   scenarios: marks, generator, generatorAfterChange, trackingAfterChange, library, editor, editorShow, move, dataShow, dataSelect, dataBatch,
//   statement, amount, recheck
//   QUORVANE_PROFILE_REQUESTS=<folder> also writes each engine request of the run there as a
//   line the engine driver reads, to time the engine alone on it (quorvane-engine < file).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from '../tests/common.mjs';
import { artefacts } from '../tests/e2e/harness.mjs';
import { LARGE_WORKSPACE_TYPES, largeWorkspace } from '../tests/e2e/large-workspace.mjs';
import { shellTransportScript, startServer } from '../tests/e2e/server.mjs';

const SCENARIO = process.argv[2] ?? 'marks';
const RUNS = Number(process.argv[3] ?? 6);
const ENTRIES = 10_000;
/** The user's pause after the change in generatorAfterChange (QUORVANE_PROFILE_PAUSE_MS, 4 s unless set). */
const PAUSE_MS = Number(process.env.QUORVANE_PROFILE_PAUSE_MS ?? 4000);

const sidebar = (label) => `[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click();`;
const entryRows = `[...document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')]`;

/** A call of the page's shell transport with JSON values, as text of the page's script. */
const SHELL_CALL = `(command, payload) =>
  window.__quorvaneShell(command, Object.fromEntries(Object.entries(payload).map(([key, value]) => [key, JSON.stringify(value)])))`;
const validatorArea = `document.querySelector('[role="textbox"][aria-label="Messages"]')`;
const accountRows = `[...document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row)')]`;
const benchUser = `
      const used = Array.from({ length: 100 }, (_, i) => i);
      const accounts = Array.from({ length: 1_000 }, (_, i) => ({ bic: 'KAVRGB20XXX', number: String(20_000_000 + i), currency: i % 2 ? 'EUR' : 'GBP', history: 'Large', used: [...used] }));
      store.ws.environments[0].users.push({ name: 'bench 1000', accounts });
      store.env = store.ws.environments[0].name;
      store.user = 'bench 1000';
      ${sidebar('Data Designer')}`;

/** A change of an entry of the first history, then the user's pause (PAUSE_MS), as text of the page's script. */
const CHANGE_THEN_PAUSE = `const history = store.findHistory(store.ws.histories[0].name);
      store.changeDays(history, (edit) => (edit.entry(history.days[5], history.days[5].transactions[0]).amount = '7.77'));
      await new Promise((r) => setTimeout(r, ${PAUSE_MS}));`;

/** Each scenario: `setup` once (in the page), then `act` and `done` per run (bodies run in the page, `i` the run). */
const SCENARIOS = {
  marks: {
    setup: benchUser,
    act: (i) =>
      i % 2 === 0
        ? `for (const a of store.findUser(store.env, 'bench 1000').accounts) a.used = [];`
        : `store.markUsed(store.findUser(store.env, 'bench 1000').accounts.flatMap((a) => Array.from({ length: 10 }, (_, id) => ({ environment: store.env, user: 'bench 1000', account: a.bic + '/' + a.number, id }))));`,
    done: (i) => `return document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row)')[0]?.cells[4].textContent === ${JSON.stringify(i % 2 === 0 ? '0 / 10000' : '10 / 10000')}`,
  },
  // The Data Designer on a user of 1,000 accounts: showing the page, selecting a row, and
  // "Update" of all 1,000 in batch mode to another history each time.
  dataShow: {
    setup: benchUser,
    before: `store.view = 'bench-elsewhere';`,
    act: () => sidebar('Data Designer'),
    done: () => `return ${accountRows}.length > 10 && ${accountRows}[0].cells.length === 5`,
  },
  dataSelect: {
    setup: benchUser,
    act: (i) => `${accountRows}[${i % 10}].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }));`,
    done: (i) => `return ${accountRows}[${i % 10}].classList.contains('sel')`,
  },
  dataBatch: {
    setup: `${benchUser}
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      while (${accountRows}.length < 10) await frame();
      ${accountRows}[0].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }));
      const wrap = document.querySelector('table[aria-label="Accounts"]').parentElement;
      wrap.scrollTop = wrap.scrollHeight;
      await frame(); await frame();
      const drawn = ${accountRows};
      drawn[drawn.length - 1].dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0, shiftKey: true }));
      await frame();`,
    act: (i) => `const history = store.ws.histories[1 + (${i % 2})].name;
      const choice = [...document.querySelectorAll('select')].find((s) => [...s.options].some((o) => o.value === history));
      choice.value = history; choice.dispatchEvent(new Event('change', { bubbles: true }));
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Update').click();`,
    done: (i) => `return ${accountRows}[0].cells[3].textContent.startsWith(store.ws.histories[1 + (${i % 2})].name)`,
  },
  // Showing the Transaction Generator as the benchmark does, after a change has been saved, so
  // that the change tracking holds the text of every day: the first run is the first show.
  generator: {
    setup: `store.ws.settings.padSequence = !store.ws.settings.padSequence;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
    before: `store.view = 'bench-elsewhere';`,
    act: () => sidebar('Transaction Generator'),
    done: () => `return document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row) td').length > 1`,
  },
  // The Transaction Generator's first show after a change of its history's entries, made while
  // another page was shown and followed by a user's pause (PAUSE_MS).
  generatorAfterChange: {
    setup: CHANGE_THEN_PAUSE,
    before: `store.view = 'bench-elsewhere';`,
    act: () => sidebar('Transaction Generator'),
    done: () => `return document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row) td').length > 1`,
  },
  // A small change (a setting) while the figures asked ahead after a change of the history are
  // on their way: the change, PAUSE_MS after the history's.
  trackingAfterChange: {
    setup: CHANGE_THEN_PAUSE,
    act: () => `store.ws.settings.padSequence = !store.ws.settings.padSequence;`,
    done: () => `return true`,
  },
  // Showing the Message Library: its samples, the first one's text and findings.
  library: {
    setup: ``,
    before: `store.view = 'bench-elsewhere';`,
    act: () => sidebar('Message Library'),
    done: () => `return document.querySelectorAll('table[aria-label="Sample messages"] tbody tr').length > 1 &&
      document.querySelector('section[aria-label="Checks"] [aria-label="Issues"], section[aria-label="Checks"] svg') !== null`,
  },
  editor: {
    setup: `await store.editor.newDraft('MT940', store.template('940_full+61+61_86+64+65+86')); store.editor.draft.lines = 500;`,
    before: `store.view = 'editor';`,
    act: (i) => `const input = document.querySelectorAll('input[aria-label="Type"]')[0]; input.value = 'F${200 + i}'; input.dispatchEvent(new Event('input', { bubbles: true }));`,
    done: (i) => `return document.querySelector('[data-testid="editor-fin"]')?.textContent.includes('F${200 + i}')`,
  },
  editorShow: {
    setup: `await store.editor.newDraft('MT940', store.template('940_full+61+61_86+64+65+86')); store.editor.draft.lines = 500;`,
    before: `store.view = 'bench-elsewhere';`,
    act: () => sidebar('Message Editor'),
    done: () => `const fin = document.querySelector('[data-testid="editor-fin"]');
            return !!fin && fin.textContent.split(':61:').length === 501 && document.querySelectorAll('input[aria-label="Type"]').length > 0`,
  },
  // Moving an entry down, the first and the second row in turn, so that each move makes an
  // order of the day's first three entries not met before and its figures come from the engine.
  move: {
    setup: `
      ${sidebar('Account Histories')}
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      while (!(${entryRows}[0]?.children[4].textContent.trim())) await frame();
      const history = store.findHistory(store.history);
      store.changeDays(history, (edit) => {
        const day = history.days.find((d) => d.date === store.day);
        ['100', '250', '40'].forEach((amount, i) => (edit.entry(day, day.transactions[i]).amount = amount));
      });
      while (${entryRows}[0].children[6].textContent.trim() !== '-100.00') await frame();`,
    before: (i) => `const frame = () => new Promise((r) => requestAnimationFrame(r));
      while (${entryRows}[2].children[6].textContent.trim() === '') await frame();
      ${entryRows}[${i % 2}].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
      window.__before = ${entryRows}[${(i % 2) + 1}].children[6].textContent;
      await frame(); await frame();`,
    act: () => `document.querySelector('button[aria-label="Move down"]').click();`,
    done: (i) => `return ${entryRows}[${i % 2}].children[6].textContent !== window.__before`,
  },
  // Opening the quick statement dialog from the New message menu, until its first rows are drawn.
  statement: {
    setup: `
      ${sidebar('Account Histories')}
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      while (!(${entryRows}[0]?.children[4].textContent.trim())) await frame();`,
    before: `const frame = () => new Promise((r) => requestAnimationFrame(r));
      document.querySelector('[role="dialog"] footer button')?.click();
      await frame();
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New message').click();
      while (!document.querySelector('[role="menuitem"]')) await frame();`,
    act: () => `[...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Add customer statement (MT940)').click();`,
    done: () => `return document.querySelector('table[aria-label="Reported entries"] tbody tr:not(.spacer-row)') !== null`,
  },
  // A keystroke in the quick transaction dialog's amount, until Add is enabled again.
  amount: {
    setup: `
      ${sidebar('Account Histories')}
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      while (!(${entryRows}[0]?.children[4].textContent.trim())) await frame();
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New message').click();
      while (!document.querySelector('[role="menuitem"]')) await frame();
      [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Debit (MT900)').click();
      while (!document.querySelector('[role="dialog"] input.mono')) await frame();`,
    act: (i) => `const field = document.querySelector('[role="dialog"] input.mono'); field.value = String(${i + 1}); field.dispatchEvent(new Event('input', { bubbles: true }));`,
    done: () => `return !document.querySelector('[role="dialog"] button[type="submit"]').disabled`,
  },
  // The Validator holding 2,000 pasted messages (as tests/e2e/bench.mjs pastes them): a key typed at
  // the end of the text, until the re-check that follows its pause has been answered and painted.
  // `report` prints the longest time between two frames in that span: the page's longest block.
  recheck: {
    setup: `
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const shell = ${SHELL_CALL};
      const library = JSON.parse(await shell('engine', { cmd: 'library', args: null })).ok;
      const lines = library.find((entry) => entry.name.startsWith('0060_')).text.split('\\r\\n');
      const first61 = lines.findIndex((line) => line.startsWith(':61:'));
      const last86 = lines.findLastIndex((line) => line.startsWith(':86:'));
      const statement = lines.slice(first61, last86 + 1);
      const longer = [...lines.slice(0, last86 + 1), ...statement, ...statement, ...lines.slice(last86 + 1)].join('\\r\\n');
      const text = Array.from({ length: 2000 }, (_, i) => longer.replace(':20:STM1201180060', ':20:STM' + String(i).padStart(10, '0'))).join('\\r\\n');
      ${sidebar('Validator')}
      while (!${validatorArea}) await frame();
      const area = ${validatorArea};
      area.focus();
      const data = new DataTransfer(); data.setData('text/plain', text);
      area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      while (document.querySelector('table[aria-label="Messages found"]')?.getAttribute('aria-rowcount') !== '2001') await frame();
      area.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', code: 'End', ctrlKey: true, bubbles: true, cancelable: true }));
      await frame();`,
    act: (i) => `
      window.__gap = 0;
      window.__sent = window.__quorvaneTest.sent.length;
      let last = performance.now();
      const watch = (now) => {
        window.__gap = Math.max(window.__gap, now - last);
        last = now;
        if (!window.__gapDone) requestAnimationFrame(watch);
      };
      window.__gapDone = false;
      requestAnimationFrame(watch);
      document.execCommand('insertText', false, '${'xy'[i % 2]}');`,
    done: () => `const done = window.__quorvaneTest.sent.length > window.__sent && window.__quorvaneTest.pending === 0;
      if (done) window.__gapDone = true;
      return done`,
    report: `return 'longest frame gap ' + window.__gap.toFixed(1) + ' ms'`,
  },
};

/** The benchmark's large workspace (tests/e2e/large-workspace.mjs) as text, from the page's sample. */
async function largeWorkspaceText(page) {
  const { sample, defaults } = await page.evaluate(`(async (types) => {
    const shell = ${SHELL_CALL};
    const defaults = {};
    for (const mt of types) defaults[mt] = JSON.parse(await shell('engine', { cmd: 'defaultFields', args: { mt } })).ok;
    return { sample: window.__quorvaneTest.store.snapshot(), defaults };
  })(${JSON.stringify(LARGE_WORKSPACE_TYPES)})`);
  return JSON.stringify(largeWorkspace(sample, defaults, ENTRIES));
}

const ready = () => new Promise((r) => setTimeout(r, 0));

/** Self and inclusive milliseconds per function of a CPU profile, the largest first. */
function summarise(profile) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const counts = new Map();
  for (const sample of profile.samples) counts.set(sample, (counts.get(sample) ?? 0) + 1);
  const total = profile.samples.length;
  const ms = (profile.endTime - profile.startTime) / 1000 / Math.max(total, 1);
  const name = (node) => {
    const { functionName, url, lineNumber } = node.callFrame;
    return `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`;
  };
  const self = new Map();
  const inclusive = new Map();
  for (const [id, count] of counts) {
    const node = byId.get(id);
    self.set(name(node), (self.get(name(node)) ?? 0) + count);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const label = name(byId.get(at));
      if (seen.has(label)) continue;
      seen.add(label);
      inclusive.set(label, (inclusive.get(label) ?? 0) + count);
    }
  }
  const top = (map, n) =>
    [...map]
      .sort((a, b) => b[1] - a[1])
      .slice(0, n)
      .map(([label, count]) => `  ${(count * ms).toFixed(1).padStart(8)} ms  ${label}`)
      .join('\n');
  return `self:\n${top(self, 25)}\ninclusive:\n${top(inclusive, 30)}`;
}

async function main() {
  const scenario = SCENARIOS[SCENARIO];
  if (!scenario) throw new Error(`no scenario "${SCENARIO}" (${Object.keys(SCENARIOS).join(', ')})`);
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-profile-'));
  const dataDir = join(scratch, 'data');
  const server = await startServer({ ...artefacts, dataDir, home: join(scratch, 'home'), lifetimeMs: 3_600_000, engineWorkers: 3 });
  const browser = await launchChromium(join(scratch, 'profile'), [shellTransportScript]);
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.__quorvaneTest?.store?.ready);
    const text = await largeWorkspaceText(page);
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'workspace.json'), text);
    await page.reload();
    await page.waitForFunction(() => window.__quorvaneTest?.store?.ready, undefined, { timeout: 120_000 });
    const inPage = (body) => page.evaluate(`(async () => { const store = window.__quorvaneTest.store; ${body}\n})()`);
    await inPage(scenario.setup);
    await inPage('await store.flush();');
    const cdp = await browser.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    const times = [];
    for (let i = 0; i < RUNS; i++) {
      if (scenario.before) await inPage(typeof scenario.before === 'function' ? scenario.before(i) : scenario.before);
      await inPage('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
      await cdp.send('Profiler.start');
      const ms = await inPage(`
        const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
        const t0 = performance.now();
        (() => { ${scenario.act(i)} })();
        for (let k = 0; k < 3; k++) await Promise.resolve();
        while (!(() => { ${scenario.done(i)} })()) {
          if (performance.now() - t0 > 120000) throw new Error('timed out');
          await frame();
        }
        await frame();
        return performance.now() - t0;`);
      const { profile } = await cdp.send('Profiler.stop');
      times.push(ms);
      console.log(`run ${i}: ${ms.toFixed(1)} ms${scenario.report ? `, ${await inPage(scenario.report)}` : ''}`);
      if (process.env.PROFILE_ALL || i === RUNS - 1 || ms > 2 * Math.min(...times)) console.log(summarise(profile));
      await ready();
    }
    console.log(`${SCENARIO}: ${times.map((t) => t.toFixed(0)).join(' ')} ms`);
    // The engine requests of the scenario, to time the engine alone on them (QUORVANE_PROFILE_REQUESTS=folder).
    const folder = process.env.QUORVANE_PROFILE_REQUESTS;
    if (folder) {
      mkdirSync(folder, { recursive: true });
      server.log
        .filter((entry) => entry.command === 'engine')
        .forEach((entry, i) => writeFileSync(join(folder, `${String(i).padStart(3, '0')}-${entry.cmd}.jsonl`), `{"engine":${JSON.stringify(entry.cmd)},"args":${entry.args}}\n`));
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

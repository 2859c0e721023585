// The shipped application in its real window: start-up with the sample, a change that reaches
// workspace.json and comes back after a restart, the native file dialogs and question, "Show in
// Folder", the channel's sender rule (no frame inside the page can reach the shell), and a
// workspace of megabytes, whose answer reaches the page apart from the script values.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import { Keys, build, descendantsOf, until, useWindow } from './window.mjs';
import { LARGE_WORKSPACE_TYPES, largeWorkspace } from '../e2e/large-workspace.mjs';
import { DEBIT } from '../e2e/messages.mjs';

const harness = useWindow();
const run = promisify(execFile);

const REFUSED = 'commands are accepted only from the embedded interface';

async function status(app) {
  return app.testText('status');
}

/** The answer lines of a fresh engine driver on `dataDir`, one per request. */
function driver(dataDir, requests) {
  const output = execFileSync(join(build, 'app', 'quorvane-engine'), [], {
    input: requests.map((request) => `${JSON.stringify(request)}\n`).join(''),
    env: { ...process.env, QUORVANE_DATA_DIR: dataDir, HOME: dataDir },
    encoding: 'utf8',
    maxBuffer: 256 << 20,
  });
  return output.trimEnd().split('\n');
}

async function openSettings(app) {
  await app.showPage('Settings');
  await app.find('heading', 'Settings');
}

describe('the real window', () => {
  it('starts with the sample workspace and writes nothing before a change', async () => {
    const app = await harness.open();
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      assert.equal(await app.testText('counts'), '5 environments · 8 histories · 32 templates');
      await until(async () => (await status(app)) === 'Ready', 'the status "Ready"');
      // A save that loading left pending is sent now, not after its pause, and the page answers
      // once no save is left: by then it would be on disk.
      assert.equal(await app.execAsync('return (await window.__quorvaneTest.store.flush()).state;'), 'saved');
      assert.ok(!existsSync(join(app.dataDir, 'workspace.json')), 'loading must not save');
    } finally {
      await harness.close(app);
    }
  });

  it('saves a change to workspace.json, and the change comes back after a restart', async () => {
    const app = await harness.open();
    const dataDir = app.dataDir;
    try {
      await openSettings(app);
      const seed = await app.find('spinbutton', 'Value seed:');
      await app.fill(seed, '4711');
      await app.keys(Keys.tab);
      const saved = await app.savedWorkspace((ws) => ws.settings.seed === 4711, 'the seed 4711 on disk');
      assert.equal(saved.environments.length, 5);
      assert.notEqual(await status(app), REFUSED);
    } finally {
      await harness.close(app);
    }
    const again = await harness.open({ dataDir });
    try {
      assert.equal(again.screen, 'app');
      await openSettings(again);
      const seed = await again.find('spinbutton', 'Value seed:');
      assert.equal(await again.exec('return arguments[0].value', seed), '4711');
    } finally {
      await harness.close(again);
    }
  });

  it('saves the workspace through the native save dialog and opens it again after the native question', async () => {
    const app = await harness.open();
    try {
      await openSettings(app);
      const copy = join(harness.scratch, `copy-${Date.now()}.quorvane`);
      await app.click('button', 'Save workspace as…');
      await app.answerFileDialog('Save the workspace', copy);
      await until(async () => (await status(app)) === `Saved ${copy}`, `the status "Saved ${copy}"`);
      const written = JSON.parse(readFileSync(copy, 'utf8'));
      assert.equal(written.environments.length, 5);

      // A change, then the copy brought back: the question is answered Yes.
      const seed = await app.find('spinbutton', 'Value seed:');
      await app.fill(seed, '31');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.seed === 31, 'the seed 31 on disk');
      await app.answerQuestion(async () => {
        await app.click('button', 'Open workspace…');
        await app.answerFileDialog('Open a Quorvane workspace', copy);
      }, 'alt+y');
      await until(async () => (await status(app)) === `Opened ${copy}`, `the status "Opened ${copy}"`);
      await app.savedWorkspace((ws) => ws.settings.seed === written.settings.seed, 'the opened workspace on disk');
    } finally {
      await harness.close(app);
    }
  });

  it('asks the file manager to show the output folder', async () => {
    const app = await harness.open();
    try {
      await openSettings(app);
      const folder = join(harness.scratch, 'shown');
      const { mkdirSync } = await import('node:fs');
      mkdirSync(folder, { recursive: true });
      await app.fill(await app.find('textbox', 'Output folder:'), folder);
      await app.click('button', 'Show in Folder');
      const want = `ShowItems ${pathToFileURL(folder).href}`;
      await until(() => harness.shown.includes(want), `the file manager to be asked for ${folder}`);
    } finally {
      await harness.close(app);
    }
  });

  it('hands the page a workspace of megabytes whole, and its later loads too; its long table scrolls under the wheel', async () => {
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    const [loaded, ...defaults] = driver(dataDir, [
      { host: 'loadWorkspace', args: null },
      ...LARGE_WORKSPACE_TYPES.map((mt) => ({ engine: 'defaultFields', args: { mt } })),
    ]).map((line) => JSON.parse(line).ok);
    const workspace = largeWorkspace(loaded.workspace, Object.fromEntries(LARGE_WORKSPACE_TYPES.map((mt, i) => [mt, defaults[i]])), 1200, 20);
    // A figure no double holds, and text beyond Latin-1, must arrive as they are.
    workspace.settings.seed = '18446744073709551615';
    workspace.histories[0].name = 'Large · Größe Ω';
    for (const environment of workspace.environments) {
      for (const user of environment.users) for (const account of user.accounts) if (account.history === 'Large') account.history = workspace.histories[0].name;
    }
    const text = JSON.stringify(workspace).replace('"18446744073709551615"', '18446744073709551615');
    assert.ok(text.length > 2 << 20, `the workspace is ${text.length} characters`);
    writeFileSync(join(dataDir, 'workspace.json'), text);
    const [expected] = driver(dataDir, [{ host: 'loadWorkspace', args: null }]);
    const app = await harness.open({ dataDir });
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      const snapshot = JSON.parse(await app.exec('return JSON.stringify(window.__quorvaneTest.store.snapshot(), (k, v) => typeof v === "bigint" ? `big:${v}` : v)'));
      assert.equal(snapshot.settings.seed, 'big:18446744073709551615');
      assert.equal(snapshot.histories[0].name, 'Large · Größe Ω');
      assert.equal(snapshot.histories[0].days.flatMap((day) => day.transactions).length, 1200);
      // A later load (the start-up one may have been read ahead) takes the large answer's own way:
      // the shell answers with the number the web process keeps it under, and the text is the host's.
      const later = await app.execAsync(`
        const reply = await window.webkit.messageHandlers.quorvane.postMessage('{"command":"host","payload":{"cmd":"loadWorkspace","args":null}}');
        return { kind: typeof reply, text: typeof reply === 'number' ? window.__quorvaneAnswers.take(reply) : reply };`);
      assert.equal(later.kind, 'number');
      assert.ok(later.text === expected, `the page's text differs from the host's: ${later.text.slice(0, 200)}`);

      // Its long table scrolls under the mouse wheel, as the page's own painting, and draws the
      // rows that come into view.
      await app.showPage('Transaction Generator');
      const table = `document.querySelector('table[aria-label="Entries"]')`;
      const firstRow = `return ${table}?.querySelector('tbody tr:not(.spacer-row)')?.textContent ?? null`;
      const top = await until(() => app.exec(firstRow), 'the entries drawn');
      const box = await app.exec(`const r = ${table}.parentElement.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
      const [id] = await until(() => app.xWindows('Quorvane'), 'the window');
      await run('xdotool', ['mousemove', '--window', id, String(box[0]), String(box[1]), 'click', '--repeat', '12', '5']);
      await until(async () => (await app.exec(`return ${table}.parentElement.scrollTop`)) > 200 && (await app.exec(firstRow)) !== top, 'the table to scroll to rows further down');
      const drawn = await app.exec(`const wrap = ${table}.parentElement.getBoundingClientRect();
        return [...${table}.querySelectorAll('tbody tr:not(.spacer-row)')].some((row) => { const r = row.getBoundingClientRect(); return r.top >= wrap.top && r.bottom <= wrap.bottom && row.textContent.trim() !== ''; });`);
      assert.ok(drawn, 'no drawn row is in view after scrolling');
    } finally {
      await harness.close(app);
    }
  });

  it('carries a request of megabytes to the shell in pieces and its answer back a piece at a time, every character intact', async () => {
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    // Narratives dense with characters of two, three and four bytes (one of them two halves in
    // the page's string), so that the cuts both ways fall beside and between them.
    const wide = 'Größe € 𝄞 Ω ';
    const text = Array.from({ length: 6000 }, (_, i) =>
      DEBIT.replace('VIWP108341201880', `REF${i}`).replace('-}', `:86:${wide.repeat(1 + (i % 7))}\r\n${'𝄞'.repeat(i % 5)}-}`),
    ).join('\r\n');
    const [expected] = driver(dataDir, [{ engine: 'validate', args: { text } }]);
    assert.ok(expected.startsWith('{"ok":') && Buffer.byteLength(expected) > 2 << 20, `the answer is ${expected.length} characters`);
    const app = await harness.open({ dataDir });
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      const answer = await app.execAsync(`
        const post = (message) => window.webkit.messageHandlers.quorvane.postMessage(message);
        const request = JSON.stringify({ command: 'engine', payload: { cmd: 'validate', args: { text: ${JSON.stringify(text)} } } });
        // Pieces as the page cuts them: never between the two halves of a character.
        const pieces = [];
        for (let at = 0; at < request.length; ) {
          let end = Math.min(at + 300007, request.length);
          if (end < request.length && /[\\ud800-\\udbff]/.test(request[end - 1])) end--;
          pieces.push(request.slice(at, end));
          at = end;
        }
        // One piece out of order refuses its request, with the reason.
        const refused = await Promise.all([post([41, 0, 'a', false]), post([41, 2, 'b', true]).catch((error) => String(error))]);
        const replies = pieces.map((piece, i) => post([42, i, piece, i === pieces.length - 1]));
        const reply = await replies.at(-1);
        // Asked again, the answer taken in the pieces it was made in, as the Validator takes it.
        const again = await pieces.map((piece, i) => post([43, i, piece, i === pieces.length - 1])).at(-1);
        const made = typeof again === 'number' ? window.__quorvaneAnswers.takePieces(again) : undefined;
        const text = typeof reply === 'number' ? window.__quorvaneAnswers.take(reply) : reply;
        return {
          pieces: pieces.length,
          refused: refused[1],
          kind: typeof reply,
          text,
          made: made && { count: made.length, longest: Math.max(...made.map((piece) => piece.length)), same: made.join('') === text },
        };`);
      assert.ok(answer.pieces > 4, `${answer.pieces} pieces`);
      assert.match(answer.refused, /a piece of the request is missing/);
      assert.equal(answer.kind, 'number');
      // In pieces of at most 256 KiB, which join to the very same text.
      assert.ok(answer.made && answer.made.count > 4 && answer.made.longest <= 1 << 18 && answer.made.same, JSON.stringify(answer.made));
      if (answer.text !== expected) {
        let at = 0;
        while (answer.text[at] === expected[at]) at++;
        assert.fail(`the page's text differs from the engine's at ${at}: ${JSON.stringify(answer.text.slice(at - 20, at + 20))}`);
      }
    } finally {
      await harness.close(app);
    }
  });

  it('starts the window in the launcher\'s place with the allocator\'s huge pages, and passes the user\'s environment on', async () => {
    const environment = (pid) => Object.fromEntries(readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));
    // The user's own tunables: unset, and a refusal of huge pages. (The C library splits a list of
    // several in place as it reads them, so the window's first environment shows only one.)
    for (const [given, atStart] of [
      [undefined, 'glibc.malloc.hugetlb=1'],
      ['glibc.malloc.hugetlb=0', 'glibc.malloc.hugetlb=0'],
    ]) {
      const app = await harness.open({ env: given === undefined ? {} : { GLIBC_TUNABLES: given } });
      try {
        assert.equal(app.screen, 'app', app.log.join(''));
        // The process the driver started is now the window's program: started once, never twice.
        assert.match(readlinkSync(`/proc/${app.pid}/exe`), /\/quorvane-window$/);
        assert.equal(environment(app.pid).GLIBC_TUNABLES, atStart, `${given}`);
        const webProcesses = descendantsOf(app.pid).filter((pid) => {
          try {
            return readlinkSync(`/proc/${pid}/exe`).endsWith('WebKitWebProcess');
          } catch {
            return false;
          }
        });
        assert.ok(webProcesses.length > 0, 'no web process');
        for (const pid of webProcesses) {
          const passed = environment(pid);
          assert.equal(passed.GLIBC_TUNABLES, given, `${given}`);
          assert.equal(passed.QUORVANE_TUNABLES_BEFORE, undefined);
        }
      } finally {
        await harness.close(app);
      }
    }
  });

  it('lets no frame inside the page reach the shell', async () => {
    const app = await harness.open();
    try {
      // Each frame would reset the workspace to the sample, which writes workspace.json.
      const request = JSON.stringify({ command: 'host', payload: { cmd: 'resetWorkspace', args: null } });
      const post = `<script>window.webkit.messageHandlers.quorvane.postMessage(${JSON.stringify(request)})</script>`;
      // The shell takes what the web process sends in order, and decides a frame's navigation as
      // the question comes: once it has answered the page's own message, sent after the frames
      // were made, it has decided theirs, and a frame it let in would load from memory at once.
      const answered = await app.execAsync(
        `const [post] = args;
         for (const src of ['quorvane://app/index.html', 'data:text/html,' + encodeURIComponent(post)]) {
           const frame = document.createElement('iframe');
           frame.src = src;
           document.body.append(frame);
         }
         const inline = document.createElement('iframe');
         inline.srcdoc = post;
         document.body.append(inline);
         const question = JSON.stringify({ command: 'no such command', payload: {} });
         return window.webkit.messageHandlers.quorvane.postMessage(question).then(() => 'answered', () => 'answered');`,
        post,
      );
      assert.equal(answered, 'answered');
      assert.ok(!existsSync(join(app.dataDir, 'workspace.json')), 'a frame reached the shell');
      // The page itself still reaches the shell; by the time its change is on disk, a frame let in
      // would long hold a document of its own (its script runs as it loads). None does.
      await openSettings(app);
      const seed = await app.find('spinbutton', 'Value seed:');
      await app.fill(seed, '77');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.seed === 77, 'the seed 77 on disk');
      const framed = await app.exec(
        `return [...document.querySelectorAll('iframe')].map((frame) => {
           try { return frame.contentDocument?.URL ?? 'a document of another origin'; }
           catch { return 'a document of another origin'; }
         });`,
      );
      assert.deepEqual(framed, ['about:blank', 'about:blank', 'about:blank'], 'a frame holds a document of its own');
    } finally {
      await harness.close(app);
    }
  });
});

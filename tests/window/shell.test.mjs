// The shipped application in its real window: start-up with the sample, a change that reaches
// workspace.json and comes back after a restart, the native file dialogs and question, "Show in
// Folder", and the channel's sender rule (no frame inside the page can reach the shell).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, it } from 'node:test';
import { Keys, until, useWindow } from './window.mjs';

const harness = useWindow();

const REFUSED = 'commands are accepted only from the embedded interface';

async function status(app) {
  return app.testText('status');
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

// The Settings page as a user works it, with the real engine and host: the generation settings
// and what they change, the appearance, and the workspace moved in and out of files and reset to
// the sample while a save is still pending.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { answerDialogs, savedWhen, savedWorkspace, shellIdle, startedScreen, until, useInterface } from './harness.mjs';

const harness = useInterface();

/** workspace.json as text (64-bit numbers as written), or '' before the first save. */
const savedText = (folder) => (existsSync(join(folder, 'workspace.json')) ? readFileSync(join(folder, 'workspace.json'), 'utf8') : '');

/** Answers the native dialogs from lists the test fills: file pickers, yes/no (No when empty), reveal. */
function dialogs() {
  const answers = { open: [], save: [], yes: [] };
  answers.override = answerDialogs(answers, { yes: false });
  return answers;
}

function openSettings(options = {}) {
  return harness.openPage({ label: 'Settings', heading: 'Settings', ...options });
}

describe('Settings', () => {
  it('stores a whole number only when its whole text is valid, and a new seed changes the generator preview and is saved', async () => {
    const session = await openSettings();
    const { page, folder } = session;
    try {
      const seed = page.getByRole('spinbutton', { name: 'Value seed:' });
      const start = page.getByRole('spinbutton', { name: 'First statement number:' });
      await page.getByRole('button', { name: 'Transaction Generator' }).click();
      const fin = page.getByTestId('preview-fin');
      await fin.waitFor();
      const before = await fin.textContent();

      await page.getByRole('button', { name: 'Settings' }).click();
      const storedSettings = () => page.evaluate(() => {
        const { seed, statementStart } = window.__quorvaneTest.store.ws.settings;
        return { seed: String(seed), statementStart: String(statementStart) };
      });
      const first = await storedSettings();
      // Typed key by key, judged as typed: a text that is not a whole number in range stays as
      // typed with its reason, stores nothing (not even the value met on the way), and gives way
      // to the stored value when the field is left.
      const cases = [
        [seed, '1.5', 'Value seed: not a whole number; type digits only, from 0 to 18,446,744,073,709,551,615.'],
        [seed, '-1', 'Value seed: at least 0.'],
        [seed, '', 'Value seed: type a whole number from 0 to 18,446,744,073,709,551,615.'],
        [seed, '18446744073709551616', 'Value seed: at most 18,446,744,073,709,551,615.'],
        [start, '100000', 'First statement number: at most 99,999.'],
        [start, '0', 'First statement number: at least 1.'],
        [start, '١٢', 'First statement number: not a whole number; type digits only, from 1 to 99,999.'],
      ];
      for (const [field, typed, reason] of cases) {
        await field.selectText();
        if (typed === '') await field.press('Backspace');
        else await field.pressSequentially(typed);
        assert.equal(await field.inputValue(), typed);
        assert.equal(await page.getByRole('status').filter({ hasText: reason }).count(), 1, `the reason for ${JSON.stringify(typed)}`);
        await field.press('Enter');
        assert.equal(await field.inputValue(), typed, 'Enter leaves a refused text as typed');
        await field.press('Tab');
        assert.equal(await page.getByRole('status').filter({ hasText: reason }).count(), 0);
        assert.deepEqual(await storedSettings(), first, `after ${JSON.stringify(typed)}`);
      }
      assert.equal(await seed.inputValue(), first.seed);
      assert.equal(await start.inputValue(), first.statementStart);
      // Every unsigned 64-bit seed, digit for digit on disk and after a restart.
      await seed.selectText();
      await seed.pressSequentially('18446744073709551615');
      await seed.press('Tab');
      await until(() => /"seed": 18446744073709551615,/.test(savedText(folder)), 'the largest seed on disk');
      await page.reload();
      assert.equal(await startedScreen(page), 'app');
      assert.equal(await page.getByRole('button', { name: 'Dismiss' }).count(), 0);
      assert.equal((await storedSettings()).seed, '18446744073709551615');
      await page.getByRole('button', { name: 'Settings' }).click();
      assert.equal(await seed.inputValue(), '18446744073709551615');
      await seed.fill('777');
      await seed.press('Tab');
      await start.fill('12');
      await start.press('Enter');
      const saved = await savedWhen(folder, (ws) => ws.settings.seed === 777 && ws.settings.statementStart === 12);
      assert.equal(typeof saved.settings.seed, 'number');

      await page.getByRole('button', { name: 'Transaction Generator' }).click();
      await page.waitForFunction((old) => {
        const pane = document.querySelector('[data-testid="preview-fin"]');
        return pane && pane.textContent !== old;
      }, before);
      const after = await fin.textContent();
      const references = (text) => text.match(/:20:[^\n]*/g);
      assert.notDeepEqual(references(after), references(before));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('reveals the output folder in use, or its nearest existing parent', async () => {
    const answers = dialogs();
    const session = await openSettings({ override: answers.override });
    const { page } = session;
    try {
      const made = join(harness.scratch, 'made');
      mkdirSync(made, { recursive: true });
      const folderInput = page.getByRole('textbox', { name: 'Output folder:' });
      const reveal = page.getByRole('button', { name: 'Show in Folder' });
      await folderInput.fill(join(made, 'not', 'yet'));
      await reveal.click();
      await folderInput.fill(made);
      await reveal.click();
      await folderInput.fill('');
      await reveal.click();
      await until(() => answers.revealed.length === 3, 'the three reveals');
      const defaultOutput = await page.evaluate(() => window.__quorvaneTest.store.info.outputDir);
      // The default folder is made only when something is written there: its nearest parent.
      assert.deepEqual(answers.revealed.slice(0, 2), [made, made]);
      assert.ok(defaultOutput.startsWith(answers.revealed[2]) && answers.revealed[2] !== '', answers.revealed[2]);

      answers.open.push(join(harness.scratch, 'chosen'));
      await page.getByRole('button', { name: 'Browse' }).click();
      await page.waitForFunction((want) => document.querySelector('#output-folder').value === want, join(harness.scratch, 'chosen'));
    } finally {
      await harness.close(session);
    }
  });

  it('saves the workspace as a file and opens it again after the question', async () => {
    const answers = dialogs();
    const session = await openSettings({ override: answers.override });
    const { page, folder } = session;
    try {
      const copy = join(harness.scratch, 'copy.quorvane');
      const original = await page.evaluate(() => window.__quorvaneTest.store.snapshot());
      answers.save.push(copy);
      await page.getByRole('button', { name: 'Save workspace as…' }).click();
      await page.waitForFunction((want) => document.querySelector('[data-testid="status"]').textContent === want, `Saved ${copy}`);
      const text = readFileSync(copy, 'utf8');
      assert.ok(text.startsWith('{\n  "'));
      assert.ok(!text.endsWith('\n'));

      // Change the workspace, then bring the copy back; No first, then Yes.
      await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        store.ws.environments.splice(0, store.ws.environments.length);
        store.ws.settings.seed = 5;
      });
      await savedWhen(folder, (ws) => ws.settings.seed === 5);
      answers.open.push(copy);
      answers.yes.push(false);
      await page.getByRole('button', { name: 'Open workspace…' }).click();
      await until(() => answers.asked.length >= 1, 'the question');
      assert.deepEqual(answers.asked, [`Replace the current workspace with ${copy}?`]);
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.ws.environments.length), 0);

      answers.open.push(copy);
      answers.yes.push(true);
      await page.getByRole('button', { name: 'Open workspace…' }).click();
      await page.waitForFunction((want) => document.querySelector('[data-testid="status"]').textContent === want, `Opened ${copy}`);
      const state = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        return { ws: store.snapshot(), env: store.env, user: store.user, history: store.history };
      });
      assert.deepEqual(state.ws, original);
      assert.equal(state.env, original.environments[0].name);
      assert.equal(state.user, original.environments[0].users[0].name);
      assert.equal(state.history, original.histories[0].name);
      await savedWhen(folder, (ws) => ws.settings.seed === original.settings.seed && ws.environments.length === original.environments.length);

      // A file that is no workspace: its text on the status line, nothing changed.
      const bad = join(harness.scratch, 'bad.quorvane');
      writeFileSync(bad, '[1, 2]');
      answers.open.push(bad);
      await page.getByRole('button', { name: 'Open workspace…' }).click();
      await page.waitForFunction((want) => document.querySelector('[data-testid="status"]').textContent.startsWith(want), `${bad} is not a Quorvane workspace: `);
      assert.equal(answers.asked.length, 2);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('resets to the sample while a save is pending, and the sample stays on disk', async () => {
    const answers = dialogs();
    const session = await openSettings({
      override: answers.override,
      beforeLoad: (page) => page.clock.install(),
    });
    const { page, folder } = session;
    try {
      const sample = await page.evaluate(() => window.__quorvaneTest.store.snapshot());
      await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        store.ws.environments[0].name = 'Changed';
        store.ws.settings.seed = 99;
      });
      await page.clock.runFor(100);
      answers.yes.push(false);
      await page.getByRole('button', { name: 'Reset to the sample workspace' }).click();
      await until(() => answers.asked.length >= 1, 'the question');
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.ws.settings.seed), 99);

      answers.yes.push(true);
      await page.getByRole('button', { name: 'Reset to the sample workspace' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent === 'Workspace reset to the sample');
      // Whatever save the timers start has been sent once they have run; its answer is awaited.
      await page.clock.runFor(2000);
      await shellIdle(page);
      const disk = savedWorkspace(folder);
      assert.equal(disk.environments[0].name, sample.environments[0].name);
      assert.equal(disk.settings.seed, 2012);
      assert.equal(answers.asked[1], 'Replace the workspace with the sample one? Environments, histories, templates and parameters you made will be lost unless you saved them.');
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.env), sample.environments[0].name);
    } finally {
      await harness.close(session);
    }
  });

  it('shows a refused reset on the status line and keeps the workspace', async () => {
    const answers = dialogs();
    const session = await openSettings({
      override: (command, cmd, payload) =>
        command === 'host' && cmd === 'resetWorkspace' ? '{"error":"cannot write /x: Read-only file system"}' : answers.override(command, cmd, payload),
    });
    const { page, folder } = session;
    try {
      await page.evaluate(() => (window.__quorvaneTest.store.ws.settings.seed = 31));
      answers.yes.push(true);
      await page.getByRole('button', { name: 'Reset to the sample workspace' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent === 'cannot write /x: Read-only file system');
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.ws.settings.seed), 31);
      // The change that was waiting is still saved.
      await savedWhen(folder, (ws) => ws.settings.seed === 31);
    } finally {
      await harness.close(session);
    }
  });

  it('paints the light or the dark palette by the choice, and by the system when it follows it', async () => {
    const light = { sidebar: 'rgb(236, 236, 239)', text: 'rgb(29, 29, 31)' };
    const dark = { sidebar: 'rgb(38, 38, 41)', text: 'rgb(242, 242, 247)' };
    const cases = [
      ['light', 'Match system', light],
      ['dark', 'Match system', dark],
      ['dark', 'Light', light],
      ['light', 'Dark', dark],
      ['dark', 'Dark', dark],
      ['light', 'Light', light],
    ];
    const session = await openSettings({ override: dialogs().override });
    const { page } = session;
    try {
      const painted = () =>
        page.evaluate(() => ({
          sidebar: getComputedStyle(document.querySelector('nav')).backgroundColor,
          text: getComputedStyle(document.body).color,
        }));
      for (const [system, choice, want] of cases) {
        await page.emulateMedia({ colorScheme: system });
        await page.getByRole('radio', { name: choice }).check();
        assert.deepEqual(await painted(), want, `${choice} with the system ${system}`);
      }
    } finally {
      await harness.close(session);
    }
  });

  it('follows the appearance choice and keeps "Dark" over a reload', async () => {
    const answers = dialogs();
    const session = await openSettings({ override: answers.override });
    const { page } = session;
    try {
      const root = () => page.evaluate(() => [document.documentElement.getAttribute('data-theme'), localStorage.getItem('theme')]);
      assert.equal(await page.getByRole('radio', { name: 'Match system' }).isChecked(), true);
      await page.getByRole('radio', { name: 'Dark' }).check();
      assert.deepEqual(await root(), ['dark', 'dark']);
      await page.reload();
      await page.getByRole('button', { name: 'Settings' }).click();
      assert.deepEqual(await root(), ['dark', 'dark']);
      assert.equal(await page.getByRole('radio', { name: 'Dark' }).isChecked(), true);
      await page.getByRole('radio', { name: 'Match system' }).check();
      assert.deepEqual(await root(), [null, null]);
      await page.evaluate(() => localStorage.setItem('theme', 'purple'));
      await page.reload();
      await page.getByRole('button', { name: 'Settings' }).click();
      assert.equal(await page.getByRole('radio', { name: 'Match system' }).isChecked(), true);
    } finally {
      await harness.close(session);
    }
  });
  it('says where the output folder is set when generation could not write into it, after a pause in typing, creating nothing to find out', async () => {
    const session = await openSettings({ beforeLoad: (page) => page.clock.install() });
    const { page, server } = session;
    try {
      const checks = () => server.log.filter((entry) => entry.command === 'host' && entry.cmd === 'checkOutputFolder').map((entry) => JSON.parse(entry.args).folder);
      // The folder shown at the start is checked once; from here on the page's timers run only when the test moves the clock.
      await until(() => checks().length === 1, 'the first check');
      await page.clock.pauseAt(Date.now() + 5_000);
      const input = page.getByRole('textbox', { name: 'Output folder:' });
      const status = page.getByRole('status').filter({ hasText: /^Output folder: / });
      const scratch = join(session.folder, 'scratch');
      mkdirSync(scratch);
      writeFileSync(join(scratch, 'a-file'), 'not a folder');
      for (const [folder, reason] of [
        ['/proc/cannot-write-here', 'cannot write to /proc/cannot-write-here: No such file or directory'],
        [join(scratch, 'a-file', 'below'), `cannot write to ${join(scratch, 'a-file', 'below')}: Not a directory`],
        [join(scratch, 'new', 'below'), undefined],
      ]) {
        const before = checks().length;
        await input.fill('');
        await input.pressSequentially(folder.slice(0, -1));
        await page.clock.runFor(200);
        await input.press(folder.at(-1));
        await page.clock.runFor(299);
        assert.equal(checks().length, before, `${folder}: nothing is asked while typing`);
        await page.clock.runFor(1);
        await until(() => checks().length === before + 1, `the check of ${folder}`);
        assert.equal(checks().at(-1), folder);
        if (reason) await status.filter({ hasText: `Output folder: ${reason}` }).waitFor();
        else await until(async () => (await shellIdle(page), (await status.count()) === 0), 'the reason to go');
      }
      // Asking created nothing: the writable folder comes into being only when a run writes there.
      assert.deepEqual(readdirSync(scratch), ['a-file']);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('says why a relative output folder is not used, and a run into it is refused', async () => {
    const session = await openSettings();
    const { page } = session;
    try {
      await page.getByRole('textbox', { name: 'Output folder:' }).fill('relative-out');
      const reason = 'Output folder: give a full path, starting with /. A relative one would land wherever the application was started.';
      await page.getByText(reason).waitFor();
      await page.getByRole('button', { name: 'Data Designer' }).click();
      await page.getByRole('button', { name: 'Generate', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Generate all' }).click();
      await page.waitForFunction((want) => document.querySelector('[data-testid="status"]').textContent === want, `Generation failed: ${reason}`);
    } finally {
      await harness.close(session);
    }
  });
});

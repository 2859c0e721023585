// Files chosen through the native file dialogs whose titles hold brackets, in the shipped
// application's real window: the Message Editor opens a FIN message, the Data Designer imports
// accounts into a user. No key of the dialog may reach the page behind it. A button clicked
// twice before its dialog shows opens one dialog, and the page acts once.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { until, useWindow } from './window.mjs';
import { DEBIT } from '../e2e/messages.mjs';

const harness = useWindow();

const status = (app, want) => until(async () => (await app.testText('status')) === want, `the status "${want}"`);

// Records, in the page, every key that reaches it (a dialog's key repeated into the window
// behind it arrives as keydowns there).
async function recordKeys(app) {
  await app.exec(`window.__keysSeen = [];
    addEventListener('keydown', (event) => window.__keysSeen.push(event.key), true);`);
}
const keysSeen = (app) => app.exec('return window.__keysSeen;');

// Records, in the page, every text the status line shows from now on.
async function recordStatus(app) {
  await app.exec(`window.__statusSeen = [];
    const read = () => document.querySelector('[data-testid="status"]')?.textContent ?? '';
    let last = read();
    new MutationObserver(() => {
      const now = read();
      if (now !== last && now !== '') window.__statusSeen.push(now);
      last = now;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
}
const statusSeen = (app) => app.exec('return window.__statusSeen;');

// Both clicks reach the page before the first dialog shows, as a quick double click's do when
// the page is busy: the second click's request comes while the first dialog is open.
const clickTwice = (app, name) => app.read('button', name, null, 'el.click(); el.click(); return true;');

/** The windows of that title shown now, but those `known`. */
const newWindows = async (app, title, known = []) => (await app.xWindows(title)).filter((id) => !known.includes(id));

/** Runs `answer`; should it fail, says how many windows of that title were open then. */
async function answering(app, title, known, answer) {
  try {
    await answer();
  } catch (error) {
    error.message += `; windows "${title}" open: ${(await newWindows(app, title, known)).length}`;
    throw error;
  }
}

const OPEN_TITLE = 'Open a SWIFT message (FIN text or Dastrel XML)';

/** A FIN message in a scratch folder of its own; answers its path. */
function debitFile(prefix) {
  const path = join(mkdtempSync(join(harness.scratch, prefix)), 'debit.txt');
  writeFileSync(path, DEBIT);
  return path;
}

async function showEditor(app) {
  await app.showPage('Message Editor');
  await app.find('heading', 'Message editor');
}

async function showUser(app, env, user) {
  await app.showPage('Data Designer');
  await app.find('heading', 'Data Designer');
  await app.find('treeitem', env);
  if (!(await app.has('treeitem', user))) await app.click('button', 'Expand', { role: 'treeitem', name: env });
  await app.click('treeitem', user);
  return { role: 'region', name: `Account details for user: ${user}` };
}

describe('native file dialogs in the real window', () => {
  it('Message Editor: Open… shows the FIN message chosen in the native dialog', async () => {
    const path = debitFile('open-');
    const app = await harness.open();
    try {
      await showEditor(app);
      await recordKeys(app);
      await app.click('button', 'Open…');
      await app.answerFileDialog(OPEN_TITLE, path);
      await status(app, `Opened ${path}`);
      const fin = await app.readUntil('[data-testid="editor-fin"]', null, null, 'return el.textContent;', (text) => text.includes(':32A:'));
      assert.equal(fin.replace(/\r\n/g, '\n').trim(), DEBIT.replace(/\r\n/g, '\n'));
      assert.deepEqual(await keysSeen(app), []);
    } finally {
      await harness.close(app);
    }
  });

  it('Data Designer: imports accounts through the native dialog, and they come back after a restart', async () => {
    const env = '04_Pre-prod';
    const user = 'release.check@example.com';
    const csv = join(mkdtempSync(join(harness.scratch, 'csv-')), 'accounts.csv');
    writeFileSync(csv, 'IMPOGB22XXX,70001,EUR,0001_BasicDay\nimpogb22xxx,70002,usd,0001_BasicDay\n');
    const imported = [
      ['IMPOGB22XXX', '70001', 'EUR', '0001_BasicDay'],
      ['IMPOGB22XXX', '70002', 'USD', '0001_BasicDay'],
    ];
    const lastTwo = (rows) => rows.slice(-2).map((row) => row.slice(0, 4));
    const app = await harness.open();
    const { dataDir } = app;
    let before;
    try {
      const accounts = await showUser(app, env, user);
      before = (await app.rowsOf('Accounts', accounts)).length;
      await recordKeys(app);
      await app.click('button', 'CSV');
      await app.click('menuitem', 'Import accounts into this user…', { role: 'menu', name: 'CSV' });
      await app.answerFileDialog('Import accounts (bic,account,currency,history)', csv);
      await status(app, `Imported 2 accounts into ${user}`);
      const rows = await app.rowsOf('Accounts', accounts, (shown) => shown.length === before + 2);
      assert.deepEqual(lastTwo(rows), imported);
      assert.deepEqual(await keysSeen(app), []);

      const saved = await app.savedWorkspace(
        (ws) => ws.environments.find((e) => e.name === env)?.users.find((u) => u.name === user)?.accounts.length === before + 2,
        'the imported accounts on disk',
      );
      const stored = saved.environments.find((e) => e.name === env).users.find((u) => u.name === user).accounts;
      assert.deepEqual(lastTwo(stored.map((a) => [a.bic, a.number, a.currency, a.history])), imported);
    } finally {
      await harness.close(app);
    }

    const again = await harness.open({ dataDir });
    try {
      const accounts = await showUser(again, env, user);
      assert.deepEqual(lastTwo(await again.rowsOf('Accounts', accounts, (shown) => shown.length === before + 2)), imported);
    } finally {
      await harness.close(again);
    }
  });

  it('Message Editor: Open… clicked twice shows one dialog, and a later Open… shows it again', async () => {
    const path = debitFile('twice-');
    const app = await harness.open();
    try {
      await showEditor(app);
      await recordStatus(app);
      await clickTwice(app, 'Open…');
      await answering(app, OPEN_TITLE, [], () => app.answerFileDialog(OPEN_TITLE, path));
      await status(app, `Opened ${path}`);
      // The second dialog would have shown long before the first was answered.
      assert.deepEqual(await newWindows(app, OPEN_TITLE), [], 'a second file dialog is open');
      assert.deepEqual(await statusSeen(app), [`Opened ${path}`]);

      // The window's dialog is free again once answered.
      await app.click('button', 'Open…');
      const id = await app.newXWindow(OPEN_TITLE);
      await app.pressIn(id, 'Escape');
      await app.closed(id, OPEN_TITLE);
      assert.deepEqual(await statusSeen(app), [`Opened ${path}`]);
    } finally {
      await harness.close(app);
    }
  });

  it('Settings: the reset question asked twice shows once, and "Yes" resets once', async () => {
    const app = await harness.open();
    try {
      await app.showPage('Settings');
      await app.find('heading', 'Settings');
      await recordStatus(app);
      const known = await app.xWindows('Quorvane');
      await answering(app, 'Quorvane', known, () => app.answerQuestion(() => clickTwice(app, 'Reset to the sample workspace'), 'alt+y'));
      await status(app, 'Workspace reset to the sample');
      assert.deepEqual(await newWindows(app, 'Quorvane', known), [], 'a second question is open');
      assert.deepEqual(await statusSeen(app), ['Workspace reset to the sample']);
    } finally {
      await harness.close(app);
    }
  });
});

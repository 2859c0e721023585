// Files the user chooses in the real window: a FIFO chosen in the native save dialog of "Save
// workspace as…" and of "Export CSV…" is refused at once with its reason, the window goes on
// saving, and once the window is closed its process ends, so that the next start on the same
// data folder works.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import { Keys, build, isRunning, until, useWindow } from './window.mjs';

const harness = useWindow();
const run = promisify(execFile);

/** The application's visible X windows, as ids. */
async function windowsOf(pid) {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/**
 * Answers the native save dialog of that title with the path of a file that exists, as a user
 * does: the path typed into the location, Enter, then "Replace" in the question that follows.
 */
async function answerReplacing(app, title, path) {
  const id = await app.newXWindow(title);
  await app.pressIn(id, 'ctrl+l', 'ctrl+a');
  await app.typeIn(id, path);
  const known = await windowsOf(app.pid);
  await app.pressIn(id, 'Return');
  // The question has no title: it is the application's new window, answered through the
  // keyboard's focus once the display says it holds it. GTK may show it through a window that is
  // still settling, so one that cannot take the focus is looked for again; and GTK's dialog may
  // let an Enter that follows a typed location go by, so Enter is pressed again while no question
  // has come.
  let enters = 1;
  let lastEnter = Date.now();
  await until(async () => {
    if (!(await app.xWindows(title)).includes(id)) return true;
    const questions = (await windowsOf(app.pid)).filter((window) => !known.includes(window));
    if (questions.length === 0 && enters < 3 && Date.now() - lastEnter > 3_000) {
      enters += 1;
      await app.pressIn(id, 'Return');
      lastEnter = Date.now();
    }
    for (const other of questions) {
      try {
        await app.pressIn(other, 'alt+r');
      } catch (error) {
        if (!/keyboard focus|BadWindow|BadMatch/.test(`${error?.message ?? ''} ${error?.stderr ?? ''}`)) throw error;
      }
    }
    return false;
  }, 'the question whether to replace the file to be answered');
  await app.closed(id, title);
}

const status = (app, want) => until(async () => (await app.testText('status')) === want, `the status "${want}"`);

describe('files chosen in the real window', () => {
  it('refuses a FIFO as the file to write, and a closed window lets the next start in', async () => {
    const app = await harness.open();
    const { dataDir } = app;
    const fifo = join(harness.scratch, `pipe-${process.pid}-${Date.now()}`);
    await run('mkfifo', [fifo]);
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      await app.showPage('Settings');
      await app.find('heading', 'Settings');
      await app.click('button', 'Save workspace as…');
      await answerReplacing(app, 'Save the workspace', fifo);
      await status(app, `cannot write ${fifo}: not a regular file`);

      await app.showPage('Account Histories');
      await app.click('button', 'Export CSV…');
      await answerReplacing(app, 'Export entries', fifo);
      await status(app, `Export failed: cannot write ${fifo}: not a regular file`);

      // No worker is held: a change is still saved.
      await app.showPage('Settings');
      await app.fill(await app.find('spinbutton', 'Value seed:'), '4711');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.seed === 4711, 'the seed 4711 on disk');

      // Closed as its close button closes it: the process ends on its own.
      await run(join(build, 'app', 'x11_window_shot'), ['--close', 'Quorvane']);
      await until(() => !isRunning(app.pid), 'the application to end once its window is closed', 30_000);
    } catch (error) {
      error.message += `\n--- the application's output ---\n${app.log.join('').slice(-6000)}`;
      throw error;
    } finally {
      await harness.close(app);
    }
    const again = await harness.open({ dataDir });
    try {
      assert.equal(again.screen, 'app', again.log.join(''));
      await again.showPage('Settings');
      await again.valueOf('spinbutton', 'Value seed:', null, (value) => value === '4711');
    } finally {
      await harness.close(again);
    }
  });
});

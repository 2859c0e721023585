// Closing the real window with a change that could not be saved. The save is made to fail by a
// folder standing where workspace.json goes: its rename fails for every user, root included,
// who is not stopped by a read-only mode. Removing the folder puts the disk right again. The
// window is closed as a user closes it: by its own close button.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import { Keys, isRunning, root, sleep, until, useWindow } from './window.mjs';

const harness = useWindow();
const run = promisify(execFile);

const FAILED = 'Could not save the workspace: ';

/** One of the shell's close limits, read from where the shell defines it. */
function shellLimit(name) {
  const header = readFileSync(join(root, 'app', 'gtk', 'main_window.hpp'), 'utf8');
  const millis = Number(new RegExp(`\\b${name} = (\\d+);`).exec(header)?.[1]);
  assert.ok(Number.isInteger(millis) && millis > 0, `no ${name} in app/gtk/main_window.hpp`);
  return millis;
}

// The shell's watch over a page that has not answered its close: a sign of life asked after
// the first limit, and a page that gives none closes once the second has passed too.
const WATCH_MILLIS = shellLimit('kCloseFlushMillis') + shellLimit('kClosePingMillis');

/** The application window's X id: the largest window of its title (tooltips and questions share it). */
async function mainWindow(app) {
  return until(async () => {
    let largest;
    for (const id of await app.xWindows('Quorvane')) {
      const { stdout } = await run('xdotool', ['getwindowgeometry', id]);
      const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(stdout) ?? [];
      const area = Number(width) * Number(height);
      if (!largest || area > largest.area) largest = { id, area };
    }
    return largest?.id;
  }, 'the application window');
}

/**
 * Clicks the window's own close button, drawn at its top-left corner, and puts the pointer back
 * at once: no tooltip comes to stand for the question, and later flows find the display as it was.
 */
async function clickClose(id) {
  const { stdout } = await run('xdotool', ['getmouselocation', '--shell']);
  const [, x, y] = /X=(\d+)\s+Y=(\d+)/.exec(stdout);
  await run('xdotool', ['mousemove', '--window', id, '20', '19', 'click', '1', 'mousemove', x, y]);
}

/**
 * Answers the application's question with `key` (Alt and a letter) and waits until no window
 * but those `known` is shown. The key may close the question before xdotool is done with its
 * window, and without
 * a window manager GTK may put a new X window in place of the question's while it settles; so a
 * lost window counts as answered once the question is gone, and the one shown is answered else.
 */
async function answer(app, known, key) {
  const gone = async () => (await app.xWindows('Quorvane')).every((id) => known.includes(id));
  for (let attempt = 1; ; attempt += 1) {
    const id = await app.newXWindow('Quorvane', known);
    try {
      await app.pressIn(id, key);
    } catch (error) {
      if (attempt === 3 || !/BadWindow/.test(`${error?.stderr ?? error}`)) throw error;
    } finally {
      // xdotool gives up on a lost window between a modifier's press and its release: released
      // here, so that no later flow types with Alt held.
      await run('xdotool', ['keyup', 'alt']);
    }
    try {
      await until(gone, 'the question to close', 5000);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

/** A change saved through the page (the seed), whose save fails while `workspace.json` is a folder. */
async function failingChange(app, seed) {
  const blocker = join(app.dataDir, 'workspace.json');
  mkdirSync(blocker);
  await app.showPage('Settings');
  await app.fillIn('spinbutton', 'Value seed:', null, String(seed));
  await app.keys(Keys.tab);
  await until(async () => (await app.testText('status'))?.startsWith(FAILED), 'the failed save on the status line');
  return blocker;
}

describe('closing the real window', () => {
  it('saves a change whose save failed once the disk is put right, then closes', async () => {
    const app = await harness.open();
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      const id = await mainWindow(app);
      const blocker = await failingChange(app, 4242);
      rmSync(blocker, { recursive: true });
      await clickClose(id);
      await until(() => !isRunning(app.pid), 'the window to close', 20_000);
      assert.equal(app.workspaceOnDisk()?.settings.seed, 4242);
    } finally {
      await harness.close(app);
    }
  });

  it('asks when the save still fails: "No" keeps the window open, "Yes" closes it without saving', async () => {
    const app = await harness.open();
    try {
      const id = await mainWindow(app);
      const blocker = await failingChange(app, 5151);
      const known = await app.xWindows('Quorvane');
      await clickClose(id);
      await app.newXWindow('Quorvane', known);
      // The shell's watch runs past its limit while the question is open, and closes nothing.
      // Only the clock shows the limit passed: the watch's sign of life is a call into the page
      // that leaves no trace the page, the disk or the display could show.
      await sleep(WATCH_MILLIS + 1000);
      assert.ok(isRunning(app.pid), 'the window closed over its question');
      await answer(app, known, 'alt+n');
      assert.ok(isRunning(app.pid), 'the window closed on "No"');
      assert.equal(await app.valueOf('spinbutton', 'Value seed:'), '5151');

      await clickClose(id);
      await answer(app, known, 'alt+y');
      await until(() => !isRunning(app.pid), 'the window to close', 20_000);
      assert.ok(statSync(blocker).isDirectory(), 'nothing may be written in place of the folder');
    } finally {
      await harness.close(app);
    }
  });

  // The field keeps the focus until the close: no Enter, no Tab. A refused text is not stored, and
  // with nothing else unsaved the window closes without a question.
  for (const [typed, stored] of [
    ['6161', 6161],
    ['61.5', 4000],
  ]) {
    it(`stores what a field holds when the window closes: "${typed}" leaves ${stored} on disk`, async () => {
      const app = await harness.open();
      try {
        const id = await mainWindow(app);
        await app.showPage('Settings');
        await app.fillIn('spinbutton', 'Value seed:', null, '4000');
        await app.keys(Keys.tab);
        await app.savedWorkspace((ws) => ws.settings.seed === 4000, 'the first seed on disk');
        await app.fillIn('spinbutton', 'Value seed:', null, typed);
        await clickClose(id);
        await until(() => !isRunning(app.pid), 'the window to close', 20_000);
        assert.equal(app.workspaceOnDisk().settings.seed, stored);
      } finally {
        await harness.close(app);
      }
    });
  }

  it('closes a page that hangs when asked to close, instead of waiting for its answer', async () => {
    const app = await harness.open();
    try {
      const id = await mainWindow(app);
      await app.exec('window.__quorvaneBeforeClose = () => { for (;;); };');
      await clickClose(id);
      await until(() => !isRunning(app.pid), 'the window to close', WATCH_MILLIS + 10_000);
    } finally {
      await harness.close(app);
    }
  });
});

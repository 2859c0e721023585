// Saves that carry only what changed, in the real window: from the first save after start-up
// the window sends the shell the changed parts alone, and the file on disk must still be, byte
// for byte, what a save of the whole workspace writes (the engine driver's whole save of the
// same workspace is the measure), even when the file loaded was laid out otherwise. A save that
// fails (a folder stands where workspace.json goes, which stops root too) is shown, and once the
// disk is put right the next save writes every change since.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Keys, build, until, useWindow } from './window.mjs';

const harness = useWindow();
const FAILED = 'Could not save the workspace: ';

/** One request to a fresh engine driver on `dataDir`; answers its answer line. */
function driver(dataDir, request) {
  return execFileSync(join(build, 'app', 'quorvane-engine'), [], {
    input: `${request}\n`,
    env: { ...process.env, QUORVANE_DATA_DIR: dataDir, HOME: dataDir },
    encoding: 'utf8',
    maxBuffer: 256 << 20,
  }).trimEnd();
}

/** What a whole save writes for the workspace in the window's file. */
function wholeSaveOf(file) {
  const folder = mkdtempSync(join(harness.scratch, 'whole-'));
  try {
    const read = driver(folder, JSON.stringify({ host: 'readWorkspaceFile', args: { path: file } }));
    assert.ok(read.startsWith('{"ok":'), read);
    const saved = driver(folder, `{"host":"saveWorkspace","args":{"workspace":${read.slice(6, -1)}}}`);
    assert.equal(saved, '{"ok":null}');
    return readFileSync(join(folder, 'workspace.json'));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function assertWholeSaveBytes(app) {
  const file = join(app.dataDir, 'workspace.json');
  assert.ok(readFileSync(file).equals(wholeSaveOf(file)), 'the file differs from a whole save of its workspace');
}

const dialog = (name) => ({ role: 'dialog', name });

describe('saves of what changed in the real window', () => {
  it('writes the bytes of a whole save, and after a failed save writes every change since', async () => {
    // The sample on one line, as no save writes it.
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    const loaded = JSON.parse(driver(dataDir, '{"host":"loadWorkspace","args":null}'));
    writeFileSync(join(dataDir, 'workspace.json'), JSON.stringify(loaded.ok.workspace));
    const app = await harness.open({ dataDir });
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      await app.showPage('Settings');
      await app.fillIn('spinbutton', 'Value seed:', null, '111');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.seed === 111, 'the seed 111 on disk');
      assertWholeSaveBytes(app);
      // That first save carried the change alone: the whole workspace was never sent.
      const sent = await app.exec('return window.__quorvaneTest.sentChars ?? {}');
      assert.ok(sent['host:saveWorkspaceChanges'] > 0, JSON.stringify(sent));
      assert.equal(sent['host:saveWorkspace'] ?? 0, 0, JSON.stringify(sent));

      await app.showPage('Account Histories');
      await app.find('heading', { re: '^(Editing Account History for|Account Histories)$' });
      await app.click('button', 'New');
      await app.savedWorkspace((ws) => ws.histories.some((history) => history.name === 'New history'), 'the new history on disk');
      await app.click('button', 'Day');
      await app.fillIn('textbox', null, dialog('History date'), '07/03/2025');
      await app.click('button', 'OK', dialog('History date'));
      await app.gone('dialog', 'History date');
      const added = (ws) => ws.histories.find((history) => history.name === 'New history')?.days.some((day) => day.date === '2025-03-07');
      await app.savedWorkspace(added, 'the new day on disk');
      assertWholeSaveBytes(app);

      // Two changes while every save fails: both are in the save once the disk is right again.
      const file = join(app.dataDir, 'workspace.json');
      renameSync(file, join(app.dataDir, 'kept.json'));
      mkdirSync(file);
      await app.showPage('Settings');
      await app.fillIn('spinbutton', 'Value seed:', null, '222');
      await app.keys(Keys.tab);
      await until(async () => (await app.testText('status'))?.startsWith(FAILED), 'the failed save on the status line');
      await app.fillIn('spinbutton', 'First statement number:', null, '12');
      await app.keys(Keys.tab);
      rmSync(file, { recursive: true });
      await app.savedWorkspace((ws) => ws.settings.seed === 222 && ws.settings.statementStart === 12 && added(ws), 'both changes on disk');
      assertWholeSaveBytes(app);
    } catch (error) {
      error.message += `\n--- the application's output ---\n${app.log.join('').slice(-6000)}`;
      throw error;
    } finally {
      await harness.close(app);
    }
  });
});

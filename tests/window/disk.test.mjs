// What the real window says about the workspace on disk is true. A damaged workspace.json is
// kept aside at start and the banner names the copy, whichever way the shell read it; a failed
// save's text leaves the status line once a save lands; and a workspace.json that another
// program put in place (renamed over it, or rewritten in place) is kept aside before the next
// save writes the window's workspace, with the banner naming the copy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Keys, build, until, useWindow } from './window.mjs';

const harness = useWindow();
const FAILED = 'Could not save the workspace: ';
// The largest workspace file that is read; one byte more is damaged beyond reading.
const MAX_FILE_BYTES = 512 * 1024 * 1024;

/**
 * Runs `body` with the application started on `options` (harness.open's), and ends it after; a
 * failure carries the end of the application's output.
 */
async function withApp(options, body) {
  const app = await harness.open(options);
  try {
    await body(app);
  } catch (error) {
    error.message += `\n--- the application's output ---\n${app.log.join('').slice(-6000)}`;
    throw error;
  } finally {
    await harness.close(app);
  }
}

/** The sample workspace as the engine driver loads it in an empty folder. */
function sampleWorkspace() {
  const folder = mkdtempSync(join(harness.scratch, 'sample-'));
  try {
    const answer = execFileSync(join(build, 'app', 'quorvane-engine'), [], {
      input: '{"host":"loadWorkspace","args":null}\n',
      env: { ...process.env, QUORVANE_DATA_DIR: folder, HOME: folder },
      encoding: 'utf8',
    });
    return JSON.parse(answer).ok.workspace;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** A workspace without its output folder, which follows the home folder. */
function withoutOutputFolder(workspace) {
  return { ...workspace, settings: { ...workspace.settings, outputFolder: undefined } };
}

/** The workspace the window's interface holds now. */
async function shownWorkspace(app) {
  return JSON.parse(await app.exec('return JSON.stringify(window.__quorvaneTest.store.snapshot())'));
}

/** The files in `folder` whose names end in `ending`. */
function filesEnding(folder, ending) {
  return readdirSync(folder).filter((name) => name.endsWith(ending));
}

/** Waits until the banner names a kept copy ending in `ending` that is not among `known`; answers its name. */
async function bannerNamesNewCopy(app, ending, known = []) {
  return until(async () => {
    const banner = (await app.testText('warning')) ?? '';
    const names = banner.match(new RegExp(`workspace\\.json\\.[0-9TZ-]+${ending.replace(/\./g, '\\.')}`, 'g')) ?? [];
    return names.find((name) => !known.includes(name)) ?? null;
  }, `the banner to name a new copy ending in ${ending}`);
}

/** Changes the seed through the Settings page. */
async function changeSeed(app, seed) {
  await app.showPage('Settings');
  await app.fillIn('spinbutton', 'Value seed:', null, String(seed));
  await app.keys(Keys.tab);
}

const damagedFiles = [
  ['cut JSON', (file) => writeFileSync(file, '{"format":1,"environments":[')],
  ['a NUL byte', (file) => writeFileSync(file, '{"format":1,\0"environments":[]}')],
  ['bad UTF-8', (file) => writeFileSync(file, Buffer.from('{"format":1,"environments":[{"name":"\xff"}]}', 'latin1'))],
  ['wrong types', (file) => writeFileSync(file, '{"format":1,"environments":"none","histories":7}')],
  [
    'over the size bound',
    (file) => {
      // Sparse: a valid start and a hole up to one byte past the bound costs no disk.
      const fd = openSync(file, 'w');
      writeSync(fd, '{"format":1,"environments":[]');
      closeSync(fd);
      execFileSync('truncate', ['-s', String(MAX_FILE_BYTES + 1), file]);
    },
  ],
];

describe('what the real window says about the workspace on disk', () => {
  for (const [what, write] of damagedFiles) {
    it(`keeps a damaged workspace.json (${what}) aside, shows the sample and names the copy`, async () => {
      const dataDir = mkdtempSync(join(harness.scratch, 'damaged-'));
      const file = join(dataDir, 'workspace.json');
      write(file);
      const before = statSync(file);
      const damaged = before.size <= 1 << 20 ? readFileSync(file) : undefined;
      await withApp({ dataDir }, async (app) => {
        assert.equal(app.screen, 'app', app.log.join(''));
        const name = await bannerNamesNewCopy(app, '.bad');
        assert.match(await app.testText('warning'), /could not be read/);
        assert.deepEqual(withoutOutputFolder(await shownWorkspace(app)), withoutOutputFolder(sampleWorkspace()));
        const kept = join(dataDir, name);
        if (damaged) {
          assert.ok(readFileSync(kept).equals(damaged), 'the kept copy differs from the damaged file');
        } else {
          // The same file, moved: a file of half a gigabyte is not read to compare it.
          const after = statSync(kept);
          assert.deepEqual([after.ino, after.size, after.mtimeMs], [before.ino, before.size, before.mtimeMs]);
        }
        assert.deepEqual(filesEnding(dataDir, '.bad'), [name]);
      });
    });
  }

  it('says the workspace is saved once a save lands after a failed one', async () => {
    await withApp({}, async (app) => {
      assert.equal(app.screen, 'app', app.log.join(''));
      // A folder where workspace.json goes makes every save fail, for root too.
      const blocker = join(app.dataDir, 'workspace.json');
      mkdirSync(blocker);
      await changeSeed(app, 3131);
      await until(async () => (await app.testText('status'))?.startsWith(FAILED), 'the failed save on the status line');
      rmSync(blocker, { recursive: true });
      await until(async () => (await app.testText('status')) === 'Workspace saved.', 'the status line to say the workspace is saved');
      assert.equal(app.workspaceOnDisk()?.settings.seed, 3131);
    });
  });

  it("keeps another program's version of workspace.json, renamed over it or rewritten in place, before saving", async () => {
    await withApp({}, async (app) => {
      assert.equal(app.screen, 'app', app.log.join(''));
      const file = join(app.dataDir, 'workspace.json');
      await changeSeed(app, 100);
      await app.savedWorkspace((ws) => ws.settings.seed === 100, 'the first save');
      const known = [];
      const ways = [
        ['renamed over', (text) => (writeFileSync(`${file}.other`, text), renameSync(`${file}.other`, file))],
        ['rewritten in place', (text) => writeFileSync(file, text)],
      ];
      for (const [way, replace] of ways) {
        const other = JSON.stringify({ ...app.workspaceOnDisk(), settings: { ...app.workspaceOnDisk().settings, seed: 900 } });
        replace(other);
        const seed = 200 + known.length;
        await changeSeed(app, seed);
        const name = await bannerNamesNewCopy(app, '.changed-outside', known);
        known.push(name);
        assert.equal(readFileSync(join(app.dataDir, name), 'utf8'), other, `${way}: the kept copy`);
        await app.savedWorkspace((ws) => ws.settings.seed === seed, `${way}: the window's change on disk`);
      }
      assert.deepEqual(filesEnding(app.dataDir, '.changed-outside').sort(), [...known].sort());
    });
  });
});

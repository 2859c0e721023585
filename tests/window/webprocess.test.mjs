// The window survives its web process: when the process that shows the page ends (killed here, as
// a crash in the compositor ends it), the window loads the interface again with the workspace as
// last saved and the page says what happened; a process that keeps ending is not started again in
// a loop, and the window says so instead of staying blank.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import { AppWindow, Keys, isRunning, until, useWindow } from './window.mjs';

const harness = useWindow();
const run = promisify(execFile);

/** The process ids under `pid`, as /proc lists them. */
function descendants(pid) {
  let children = [];
  try {
    children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

/** The running web process under the application (WebKit may start it through a sandbox), if any. */
function webProcessOf(app) {
  return descendants(app.pid).find((pid) => {
    try {
      if (!isRunning(pid)) return false;
      const program = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      return program.endsWith('/WebKitWebProcess') || program === 'WebKitWebProcess';
    } catch {
      return false;
    }
  });
}

/** Kills the page's web process; answers its id. */
async function killWebProcess(app) {
  const ended = await until(() => webProcessOf(app), 'the web process');
  process.kill(ended, 'SIGKILL');
  return ended;
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/**
 * WebKit ends the automation session of a page whose web process ended, though the application
 * runs on; once a new web process has started, another driver attaches to the application's own
 * inspector server (the one the first driver started it with) and drives the same window. Answers
 * an AppWindow over that session once the interface shows.
 */
async function reattach(app, ended) {
  await until(() => {
    const next = webProcessOf(app);
    return next !== undefined && next !== ended;
  }, 'a new web process');
  const environment = readFileSync(`/proc/${app.pid}/environ`, 'utf8').split('\0');
  const target = environment.find((entry) => entry.startsWith('WEBKIT_INSPECTOR_SERVER='))?.split('=')[1];
  assert.ok(target, 'the application runs without an inspector server');
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${target}`], { stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout.on('data', (chunk) => app.log.push(String(chunk)));
  driver.stderr.on('data', (chunk) => app.log.push(String(chunk)));
  app.drivers = [...(app.drivers ?? []), driver];
  await until(async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, 'the second WebKitWebDriver to listen');
  const response = await fetch(`http://127.0.0.1:${port}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ capabilities: {} }),
    signal: AbortSignal.timeout(30_000),
  });
  const answer = await response.json();
  assert.ok(response.ok, `no second WebDriver session: ${JSON.stringify(answer.value)}`);
  const again = new AppWindow({ port, driver, session: answer.value.sessionId, dataDir: app.dataDir, home: app.home, log: app.log });
  again.pid = app.pid;
  // Killed before it has shown the page, a new web process could end in the middle of being
  // started, which WebKit does not survive: the next end waits for the page.
  await again.find('[data-testid="app"]');
  return again;
}

async function close(app) {
  try {
    await harness.close(app);
  } finally {
    for (const driver of app.drivers ?? []) driver.kill();
  }
}

async function seedOf(window) {
  await window.showPage('Settings');
  return window.valueOf('spinbutton', 'Value seed:');
}

describe('the window and its web process', () => {
  it('loads the interface again with the saved workspace and says what may be lost; gives up on a process that keeps ending', async () => {
    const app = await harness.open();
    try {
      await app.showPage('Settings');
      await app.fill(await app.find('spinbutton', 'Value seed:'), '4242');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.seed === 4242, 'the seed 4242 on disk');

      const window = await reattach(app, await killWebProcess(app));
      const notice = await until(() => window.testText('warning'), 'the notice of the restart');
      assert.match(notice, /web process crashed/);
      assert.match(notice, /as last saved/);
      assert.match(notice, /Message Editor/);
      assert.equal(await seedOf(window), '4242');
      // The page loaded again reaches the shell as the first one did.
      await window.fill(await window.find('spinbutton', 'Value seed:'), '4343');
      await window.keys(Keys.tab);
      await window.savedWorkspace((ws) => ws.settings.seed === 4343, 'the seed 4343 on disk');

      // Three ends within minutes are loaded again; the fourth is not.
      await reattach(app, await killWebProcess(app));
      await reattach(app, await killWebProcess(app));
      await killWebProcess(app);
      await until(() => app.log.join('').includes('too often; not starting it again'), 'the window to give up');
      assert.equal(webProcessOf(app), undefined, 'a web process was started after giving up');
      assert.match(app.log.join(''), /ended \(crashed\); loading the interface again/);

      // The message leaves the window buttons usable: the window closes from its close button.
      const [id] = await until(() => app.xWindows('Quorvane'), 'the window');
      await run('xdotool', ['mousemove', '--window', id, '20', '19', 'click', '1']);
      await until(() => !isRunning(app.pid), 'the application to end when its window is closed');
    } catch (error) {
      error.message += `\n${app.log.join('')}`;
      throw error;
    } finally {
      await close(app);
    }
  });
});

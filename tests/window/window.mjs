// What every real-window test file shares: the shipped desktop application, started with
// --automation by WebKit's own WebDriver (WebKitWebDriver) on the display and session bus that
// tests/window/run.sh provides, and driven through the window's own web view. Requests go over
// the application's real channel to its real engine and host; nothing is stood in for but the
// desktop's file manager (a stand-in on the private bus records what "Show in Folder" asks for).
// Native GTK dialogs are answered with xdotool, as a user would answer them.
//
// Environment: QUORVANE_BUILD_DIR (default build/test) names the CMake build folder that holds
// app/quorvane and app/fake_file_manager. Waiting comes from tests/common.mjs, which the
// end-to-end suite and the benchmark share.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { build, until } from '../common.mjs';

export { build, root, sleep, until } from '../common.mjs';

export const artefacts = {
  app: join(build, 'app', 'quorvane'),
  fileManager: join(build, 'app', 'fake_file_manager'),
};
const run = promisify(execFile);

// The processes this file started and has not ended yet (drivers with the applications under
// them, the stand-in file manager). The test runner ends a file whose time is up with SIGTERM;
// left running, they would hold the runner's output open, and the whole run would wait on them
// long after the file was given up, with no retry and no report.
const started = new Set();

function tracked(child) {
  started.add(child);
  child.once('exit', () => started.delete(child));
  return child;
}

process.once('SIGTERM', () => {
  for (const child of started) {
    for (const pid of [...descendantsOf(child.pid), child.pid]) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Ended meanwhile.
      }
    }
  }
  process.exit(143);
});

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.unref();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** The process ids of a process's children (the driver's: the application). */
function childrenOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** A process's children, their children and so on (the application's web and network processes). */
export function descendantsOf(pid) {
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  const children = new Set();
  for (const task of tasks) {
    try {
      for (const child of readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean)) children.add(Number(child));
    } catch {
      // The thread ended meanwhile.
    }
  }
  return [...children].flatMap((child) => [child, ...descendantsOf(child)]);
}

// The kernel's clock ticks per second, in which /proc gives a process's start; asked once, when
// first needed.
let clockTicks;

/**
 * When the process `pid` started, on the clock of Date.now(), to a clock tick (10 ms): from its
 * start in ticks since boot (/proc/PID/stat) and the time since boot now (/proc/uptime).
 */
export function processStartedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const now = Date.now();
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  clockTicks ??= Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
  return now - (uptime - startTicks / clockTicks) * 1000;
}

/** Whether the process runs (a zombie that only waits for its parent has ended). */
export function isRunning(pid) {
  try {
    return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// Finds a visible element by its role and accessible name, the way a user sees the page. Runs
// in the page; `name` is an exact text or {re, flags} for a pattern; `role` not among the known
// roles is a CSS selector; `scope` limits the search (see `within`).
const FIND_BODY = `
const selectors = {
  button: 'button, [role="button"], input[type="button"], input[type="submit"]',
  link: 'a[href], [role="link"]',
  textbox: 'input:not([type]), input[type="text"], input[type="search"], input[type="email"], textarea, [role="textbox"]',
  spinbutton: 'input[type="number"], [role="spinbutton"]',
  combobox: 'select, [role="combobox"]',
  checkbox: 'input[type="checkbox"], [role="checkbox"]',
  radio: 'input[type="radio"], [role="radio"]',
  menuitem: '[role="menuitem"]',
  dialog: 'dialog, [role="dialog"], [role="alertdialog"]',
  tab: '[role="tab"]',
  row: 'tr, [role="row"]',
  cell: 'td, [role="cell"], [role="gridcell"]',
  treeitem: '[role="treeitem"]',
  option: 'option, [role="option"]',
  heading: 'h1, h2, h3, h4, h5, h6, [role="heading"]',
  table: 'table, [role="table"], [role="grid"]',
  menu: '[role="menu"]',
  tree: '[role="tree"]',
  region: 'section[aria-label], section[aria-labelledby], [role="region"]',
  group: 'fieldset, [role="group"]',
  listbox: '[role="listbox"], select[multiple]',
  list: 'ul, ol, [role="list"]',
  listitem: 'li, [role="listitem"]',
  searchbox: 'input[type="search"], [role="searchbox"]',
  alert: '[role="alert"]',
  status: '[role="status"]',
};
const squash = (text) => (text ?? '').replace(/\\s+/g, ' ').trim();
const labelled = (el) => {
  const ids = el.getAttribute('aria-labelledby');
  if (ids) return squash(ids.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
  const aria = el.getAttribute('aria-label');
  if (aria) return squash(aria);
  // A label's own words, without the text of the controls it wraps (a select's options).
  const words = (label) => {
    const copy = label.cloneNode(true);
    copy.querySelectorAll('select, textarea, input').forEach((control) => control.remove());
    return copy.textContent;
  };
  if (el.labels && el.labels.length) return squash([...el.labels].map(words).join(' '));
  if (el.tagName === 'FIELDSET' && el.querySelector(':scope > legend')) return squash(el.querySelector(':scope > legend').textContent);
  if (['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName)) return squash(el.getAttribute('title') || el.getAttribute('placeholder') || '');
  const text = squash(el.textContent);
  return text || squash(el.getAttribute('title') || '');
};
const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const matches = (name, text) => typeof name === 'string' ? text === name : new RegExp(name.re, name.flags ?? '').test(text);
// A scope is a CSS selector, "dialog" (the open dialog on top), or {role, name, scope} of an
// element found the same way.
const within = (scope) => {
  if (!scope) return document;
  if (scope === 'dialog') {
    const dialogs = [...document.querySelectorAll(selectors.dialog)].filter(visible);
    return dialogs[dialogs.length - 1] ?? null;
  }
  if (typeof scope === 'string') return document.querySelector(scope);
  return search(scope.role, scope.name ?? null, scope.scope ?? null);
};
function search(role, name, scope) {
  const base = within(scope);
  if (!base) return null;
  const found = [...base.querySelectorAll(selectors[role] ?? role)].filter((el) => visible(el) && (name == null || matches(name, labelled(el))));
  return found[0] ?? null;
}
`;
const FIND_SCRIPT = `const [role, name, scope] = arguments; ${FIND_BODY} return search(role, name, scope);`;

/** A script that finds the element as FIND_SCRIPT does and answers {value} of `body` run on it as `el`. */
const readScript = (body) => `const [role, name, scope, ...rest] = arguments; ${FIND_BODY}
const el = search(role, name, scope);
if (!el) return null;
return { value: ((el, ...rest) => { ${body} })(el, ...rest) };`;

// Sets a control's value as one input, the way a paste or a choice in a list arrives.
const SET_VALUE = `
const [text] = rest;
if (el.tagName === 'SELECT') {
  const option = [...el.options].find((o) => o.textContent.trim() === text || o.value === text);
  if (!option) throw new Error('no option ' + text + ' among ' + [...el.options].map((o) => o.textContent.trim()).join(' | '));
  el.value = option.value;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
  return option.value;
}
el.focus();
const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
setter.call(el, text);
el.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data: text }));
el.dispatchEvent(new Event('change', { bubbles: true }));
return el.value;
`;

/** A text as an xdotool pattern (a POSIX extended regular expression) that matches it literally. */
export function literalPattern(text) {
  return text.replace(/[\\^$.|?*+()[\]{}]/g, '\\$&');
}

/** The name (title) of an X window; null when the window is gone. */
async function xWindowName(id) {
  try {
    const { stdout } = await run('xdotool', ['getwindowname', id]);
    return stdout.replace(/\n$/, '');
  } catch {
    return null;
  }
}

/** The X window that has the keyboard focus now, as an id; null when none (or the root) has it. */
async function focusedX() {
  try {
    const { stdout } = await run('xdotool', ['getwindowfocus', '-f']);
    return stdout.trim() || null;
  } catch {
    return null;
  }
}

class WebDriverError extends Error {}

/** One running application and the WebDriver session that drives it. */
export class AppWindow {
  constructor({ port, driver, session, dataDir, home, log }) {
    Object.assign(this, { port, driver, session, dataDir, home, log });
  }

  async command(method, path, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}/session/${this.session}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      // A web process that stopped answering fails the flow instead of stalling the suite.
      signal: AbortSignal.timeout(60_000),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new WebDriverError(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }

  /** Runs a function body in the page with `args`; answers its (JSON) result. */
  exec(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs an async function body in the page (it may await); answers its result. */
  execAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return this.command('POST', '/execute/async', { script: wrapped, args }).then((answer) => {
      if (answer && 'error' in answer) throw new Error(answer.error);
      return answer?.value;
    });
  }

  /**
   * Loads the interface again in the same window and waits until it has started; `screen` says
   * how. Nothing of the page's memory survives: what it shows comes from the disk, as after a
   * restart, without the cost of starting the application.
   */
  async reload(timeoutMs = 60_000) {
    await this.command('POST', '/refresh', {});
    this.screen = await startedScreen(this, timeoutMs);
    return this.screen;
  }

  /** The element of that role and name, waiting until it is shown. */
  async find(role, name, scope) {
    return until(() => this.exec(FIND_SCRIPT, role, name ?? null, scope ?? null), `${role} "${JSON.stringify(name)}"`);
  }

  /**
   * Runs `body` (a function body of `el`) on the element of that role and name once it is shown;
   * answers what it answers. One call to the page, so no element handle has to outlive it.
   */
  async read(role, name, scope, body) {
    const answer = await until(() => this.exec(readScript(body), role, name ?? null, scope ?? null), `${role} "${JSON.stringify(name)}"`);
    return answer.value;
  }

  /** Waits until `check` holds of what `body` answers on that element; answers that. */
  async readUntil(role, name, scope, body, check, what) {
    let last;
    try {
      const { seen } = await until(async () => {
        const answer = await this.exec(readScript(body), role, name ?? null, scope ?? null);
        if (!answer) return null;
        last = answer.value;
        return check(last) ? { seen: last } : null;
      }, what ?? `${role} "${JSON.stringify(name)}"`);
      return seen;
    } catch (error) {
      error.message += `; last seen: ${JSON.stringify(last)}`;
      throw error;
    }
  }

  /** The text of the element (spaces squashed); waits until it satisfies `check` when given. */
  async textOf(role, name, scope, check) {
    const body = "return (el.textContent ?? '').replace(/\\s+/g, ' ').trim();";
    if (!check) return this.read(role, name, scope, body);
    return this.readUntil(role, name, scope, body, check, `the text of ${role} "${JSON.stringify(name)}"`);
  }

  /** The value of a field; waits until it satisfies `check` when given. */
  async valueOf(role, name, scope, check) {
    if (!check) return this.read(role, name, scope, 'return el.value;');
    return this.readUntil(role, name, scope, 'return el.value;', check, `the value of ${role} "${JSON.stringify(name)}"`);
  }

  /** The cells of a table's body rows, as texts; waits until they satisfy `check` when given. */
  async rowsOf(name, scope, check = () => true) {
    const body = `return [...el.querySelectorAll('tbody tr:not(.spacer-row)')].map((row) =>
      [...row.cells].map((cell) => cell.textContent.replace(/\\s+/g, ' ').trim()));`;
    return this.readUntil('table', name, scope, body, check, `the rows of the table "${name}"`);
  }

  /** Puts `text` into a field as one input (a paste), or chooses the option of a select by its text or value. */
  async paste(role, name, scope, text) {
    const answer = await until(() => this.exec(readScript(SET_VALUE), role, name ?? null, scope ?? null, text), `${role} "${JSON.stringify(name)}"`);
    return answer.value;
  }

  /** Types `text` into a field key by key, found afresh should the driver lose its handle. */
  async fillIn(role, name, scope, text) {
    for (let attempt = 1; ; attempt++) {
      const element = await this.find(role, name, scope);
      try {
        await this.fill(element, text);
        return;
      } catch (error) {
        if (attempt === 3 || !(error instanceof WebDriverError)) throw error;
      }
    }
  }

  /** Waits until no element of that role and name is shown. */
  async gone(role, name, scope) {
    await until(async () => !(await this.has(role, name, scope)), `${role} "${JSON.stringify(name)}" to go`);
  }

  /** Whether an element of that role and name is shown now. */
  async has(role, name, scope) {
    return Boolean(await this.exec(FIND_SCRIPT, role, name ?? null, scope ?? null));
  }

  async click(role, name, scope) {
    // Found afresh when the driver loses its handle (the web process may collect the node's
    // wrapper between the two calls when it collects continuously).
    for (let attempt = 1; ; attempt++) {
      const element = await this.find(role, name, scope);
      try {
        await this.clickElement(element);
        return element;
      } catch (error) {
        if (attempt === 3 || !(error instanceof WebDriverError)) throw error;
      }
    }
  }

  async clickElement(element) {
    await this.command('POST', `/element/${element[ELEMENT]}/click`, {});
  }

  /** Replaces the text of a field with `text`, typed key by key after selecting what it holds. */
  async fill(element, text) {
    await this.exec('arguments[0].focus()', element);
    await this.keys(Keys.control, 'a');
    // Typed over the selection, so the field never passes through empty (which some fields
    // refuse); an empty text deletes the selection.
    await this.command('POST', `/element/${element[ELEMENT]}/value`, { text: text === '' ? Keys.backspace : text });
  }

  async type(element, text) {
    await this.command('POST', `/element/${element[ELEMENT]}/value`, { text });
  }

  /** Presses keys on whatever has the focus (WebDriver key codes, e.g. Keys.enter). */
  async keys(...values) {
    const actions = [];
    for (const value of values) actions.push({ type: 'keyDown', value });
    for (const value of [...values].reverse()) actions.push({ type: 'keyUp', value });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.command('DELETE', '/actions');
  }

  /** The text of the element with that test id; null when there is none. */
  testText(testId) {
    return this.exec(
      'const el = document.querySelector(`[data-testid="${arguments[0]}"]`); return el ? el.textContent : null;',
      testId,
    );
  }

  /** Shows a page by its sidebar item. */
  async showPage(name) {
    await this.click('button', name, 'nav');
  }

  /** Chooses an option of a select by its visible text. */
  async choose(select, text) {
    await this.exec(
      `const [el, text] = arguments;
       const option = [...el.options].find((o) => o.textContent.trim() === text);
       if (!option) throw new Error('no option ' + text);
       el.value = option.value;
       el.dispatchEvent(new Event('input', { bubbles: true }));
       el.dispatchEvent(new Event('change', { bubbles: true }));`,
      select,
      text,
    );
  }

  /** The workspace file as it is on disk now (parsed), or null before the first save. */
  workspaceOnDisk() {
    const path = join(this.dataDir, 'workspace.json');
    return existsSync(path) ? JSON.parse(readFileSync(path, 'utf8')) : null;
  }

  /** Waits until the workspace on disk satisfies `condition`; answers the workspace. */
  savedWorkspace(condition, what) {
    return until(() => {
      const workspace = this.workspaceOnDisk();
      return workspace && condition(workspace) ? workspace : null;
    }, what ?? 'the workspace to be saved');
  }

  async screenshot(path) {
    const { writeFileSync } = await import('node:fs');
    writeFileSync(path, Buffer.from(await this.command('GET', '/screenshot'), 'base64'));
  }

  /** The X windows of that title that are shown now, as ids. */
  async xWindows(title) {
    let ids;
    try {
      // xdotool takes a pattern (an extended regular expression, matched regardless of case):
      // the title goes in escaped, and only windows named exactly so are kept.
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${literalPattern(title)}$`]);
      ids = stdout.trim().split('\n').filter(Boolean);
    } catch {
      return [];
    }
    const named = await Promise.all(ids.map(async (id) => ((await xWindowName(id)) === title ? id : null)));
    return named.filter(Boolean);
  }

  /** Waits for a window of that title that is not among `known`; answers its id. */
  newXWindow(title, known = []) {
    return until(async () => (await this.xWindows(title)).find((id) => !known.includes(id)), `the native window "${title}"`);
  }

  /**
   * Gives the keyboard focus to the X window `id` and waits until the display says it holds it.
   * Without a window manager nothing focuses a new dialog, so it is done here as a desktop
   * would; the window that had the focus gets it back when the dialog closes (see `closed`).
   */
  async focusX(id) {
    let last;
    try {
      await until(async () => {
        last = await focusedX();
        if (last === id) return true;
        if (last && this.focusBefore === undefined) this.focusBefore = last;
        // Refused (BadMatch) while the window is not yet viewable: asked again on the next poll.
        await run('xdotool', ['windowfocus', id]);
        last = await focusedX();
        return last === id;
      }, `the keyboard focus on the native window ${id}`, 10_000);
    } catch (error) {
      error.message += ` (it is on ${last ?? 'no window'})`;
      throw error;
    }
  }

  /**
   * Presses keys ("ctrl+l", "Return") in the native window `id` as a keyboard does: through
   * XTEST to the window that has the focus, once that window holds it. A key sent to the window
   * itself (a synthetic event) loses its release when the key closes the window, and the server
   * then repeats it into whatever is under it.
   */
  async pressIn(id, ...keys) {
    for (const key of keys) {
      await this.focusX(id);
      await run('xdotool', ['key', key]);
    }
  }

  /** Types `text` into the native window `id` key by key, as pressIn presses keys. */
  async typeIn(id, text) {
    await this.focusX(id);
    await run('xdotool', ['type', '--delay', '5', text]);
  }

  /** Waits until the native window `id` of that title has closed; the focus goes back where it was. */
  async closed(id, title, timeoutMs = 20_000) {
    await until(async () => !(await this.xWindows(title)).includes(id), `the native window "${title}" to close`, timeoutMs);
    const before = this.focusBefore;
    this.focusBefore = undefined;
    if (before && before !== id) await this.focusXBack(before);
  }

  /** Gives the focus back to the window `id` that had it, unless that window is gone. */
  async focusXBack(id) {
    await until(async () => {
      if ((await focusedX()) === id) return true;
      try {
        await run('xdotool', ['windowfocus', id]);
      } catch {
        return true;
      }
      return (await focusedX()) === id;
    }, `the keyboard focus back on the window ${id}`, 10_000);
  }

  /**
   * Answers the native file dialog of that title with a path, typed into it as a user types:
   * into the location (Ctrl+L), then Enter.
   */
  async answerFileDialog(title, path) {
    let id = await this.newXWindow(title);
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await this.answerFileDialogIn(id, title, path);
      } catch (error) {
        // The window it was answering is gone. Another of that title is the dialog itself shown
        // anew (answered again, once); none means it closed, and what the caller checks next
        // says whether it took the path.
        const shown = await this.xWindows(title);
        if (shown.includes(id) || attempt === 2) throw error;
        if (shown.length === 0) return this.closed(id, title);
        id = shown[0];
      }
    }
  }

  /** Answers the native file dialog `id` with a path (see answerFileDialog). */
  async answerFileDialogIn(id, title, path) {
    await this.pressIn(id, 'ctrl+l', 'ctrl+a');
    await this.typeIn(id, path);
    // GTK's open dialog takes a typed location in on a short timer of its own, and lets an Enter
    // that comes before it go by: the dialog stays, with the path in place. So Enter is pressed
    // again while the dialog stays open (and keeps the focus); a dialog that took the first one
    // checks the path only once all the same.
    for (let press = 1; ; press += 1) {
      try {
        await this.pressIn(id, 'Return');
      } catch (error) {
        // Closed while the next Enter was on its way (the earlier one was taken, only slowly):
        // only the focus is still to give back.
        if (press > 1 && !(await this.xWindows(title)).includes(id)) return this.closed(id, title);
        throw error;
      }
      try {
        await this.closed(id, title, press < 3 ? 3_000 : 20_000);
        return;
      } catch (error) {
        if (press === 3) throw error;
        // Closed just after the wait ended: only the focus is still to give back.
        if (!(await this.xWindows(title)).includes(id)) return this.closed(id, title);
      }
    }
  }

  /**
   * Runs `act`, which makes the application ask a native question titled `title`, and answers
   * it with `key` ("alt+y" for Yes, "alt+n" for No, "Return" for OK).
   */
  async answerQuestion(act, key, title = 'Quorvane') {
    const known = await this.xWindows(title);
    await act();
    const id = await this.newXWindow(title, known);
    await this.pressIn(id, key);
    await this.closed(id, title);
  }
}

export const Keys = { null: '\uE000', enter: '\uE007', escape: '\uE00C', control: '\uE009', shift: '\uE008', tab: '\uE004', backspace: '\uE003' };

/**
 * Starts the application through its own WebDriver session on the data folder `dataDir` with
 * the home folder `home`, and waits until its interface has started (or shown its failure
 * screen). `env` adds to the application's environment. Answers the running AppWindow.
 */
export async function startApp({ startTimeoutMs = 60_000, ...options }) {
  const app = await launchApp(options);
  app.screen = await startedScreen(app, startTimeoutMs);
  return app;
}

/** Waits until the interface in the window has started, or shown its failure screen; answers which. */
function startedScreen(app, timeoutMs) {
  return until(
    () =>
      app.exec(`return document.querySelector('[data-testid="app"]') ? 'app'
        : document.querySelector('[data-testid="failure"]') ? 'failure' : null;`),
    'the interface to start',
    timeoutMs,
  );
}

/**
 * Starts the application as startApp does, but answers as soon as the WebDriver session holds
 * the window, without waiting for the interface: what runs in the page from then on sees the
 * start-up itself (the benchmark times it from the page's own clock). `app.screen` stays unset;
 * stopApp ends it.
 */
export async function launchApp({ dataDir, home, env = {}, sessionTimeoutMs = 45_000 }) {
  const port = await freePort();
  const log = [];
  const driver = tracked(spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_DATA_HOME: join(home, '.local', 'share'),
      QUORVANE_DATA_DIR: dataDir,
      // Leak reports of GTK and WebKit are not ours; the other sanitizer checks stay on.
      ASAN_OPTIONS: `${process.env.ASAN_OPTIONS ?? ''}:detect_leaks=0`,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  }));
  driver.stdout.on('data', (chunk) => log.push(String(chunk)));
  driver.stderr.on('data', (chunk) => log.push(String(chunk)));
  await until(async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, 'WebKitWebDriver to listen');
  let response;
  let answer;
  try {
    response = await fetch(`http://127.0.0.1:${port}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary: artefacts.app, args: ['--automation'] },
          },
        },
      }),
      signal: AbortSignal.timeout(sessionTimeoutMs),
    });
    answer = await response.json();
  } catch (error) {
    const running = childrenOf(driver.pid);
    const processes = running.map((pid) => `${pid}: ${childrenOf(pid).length} child processes`).join(', ');
    for (const pid of running) process.kill(pid, 'SIGKILL');
    driver.kill();
    throw new Error(`no WebDriver session within ${sessionTimeoutMs} ms (${error.message}; application ${processes || 'not running'})\n${log.join('')}`);
  }
  if (!response.ok) {
    driver.kill();
    throw new Error(`no WebDriver session: ${JSON.stringify(answer.value)}\n${log.join('')}`);
  }
  const app = new AppWindow({ port, driver, session: answer.value.sessionId, dataDir, home, log });
  app.pid = childrenOf(driver.pid)[0];
  return app;
}

/**
 * Ends the session and with it the application; waits until the application and the processes
 * it started (its web process, which may still write its caches into the home folder) have ended.
 */
export async function stopApp(app) {
  const started = app.pid ? [app.pid, ...descendantsOf(app.pid)] : [];
  try {
    await fetch(`http://127.0.0.1:${app.port}/session/${app.session}`, { method: 'DELETE', signal: AbortSignal.timeout(15_000) }).catch(() => {});
    await until(() => !started.some(isRunning), 'the application and its processes to end', 15_000).catch(() => {});
  } finally {
    for (const pid of started.filter(isRunning)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Ended meanwhile.
      }
    }
    app.driver.kill();
    await new Promise((done) => (app.driver.exitCode !== null ? done() : app.driver.on('exit', done)));
  }
}

/**
 * Starts the stand-in file manager and waits until it owns its name on the bus; what it is asked
 * to show goes into `shown`. A flow that checks "Show in Folder" would otherwise wait in vain for
 * a file manager that never came, and fail far from the reason: the start fails here instead.
 */
async function startFileManager(shown, timeoutMs = 10_000) {
  const manager = tracked(spawn(artefacts.fileManager, [], { stdio: ['ignore', 'pipe', 'inherit'] }));
  let timer;
  try {
    await new Promise((done, fail) => {
      createInterface({ input: manager.stdout }).on('line', (line) => {
        if (line === 'ready') done();
        else shown.push(line);
      });
      manager.on('error', (error) => fail(new Error(`the stand-in file manager could not start: ${error.message}`)));
      manager.on('exit', (code, signal) => fail(new Error(`the stand-in file manager ended before it was ready (${signal ?? `exit code ${code}`})`)));
      timer = setTimeout(() => fail(new Error(`the stand-in file manager was not ready after ${timeoutMs / 1000} s (it prints "ready" once it owns its name on the session bus)`)), timeoutMs);
    });
  } catch (error) {
    manager.kill();
    throw error;
  } finally {
    clearTimeout(timer);
  }
  return manager;
}

/**
 * Registers the stand-in file manager and a scratch folder with the test file; answers the
 * harness: `scratch`, `shown` (the items the file manager was asked to show), `open` and `close`.
 */
export function useWindow() {
  const harness = { scratch: undefined, shown: [], fileManager: undefined };

  before(async () => {
    for (const [name, path] of Object.entries(artefacts)) {
      assert.ok(existsSync(path), `${name} is missing at ${path}: build the application first`);
    }
    assert.ok(process.env.DISPLAY, 'the real-window suite needs a display: run it through tests/window/run.sh');
    assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, 'the real-window suite needs a session bus of its own: run it through tests/window/run.sh');
    harness.scratch = mkdtempSync(join(tmpdir(), 'quorvane-window-'));
    harness.fileManager = await startFileManager(harness.shown);
  });

  after(async () => {
    harness.fileManager?.kill();
    // A web process that outlives its window by a moment may still write its shader cache there.
    if (harness.scratch) rmSync(harness.scratch, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });

  /**
   * Starts the application on a data folder (a fresh one unless given) and a home folder of the
   * test file's own, and waits until its interface has started (or shown its failure screen).
   */
  harness.open = ({ dataDir, env } = {}) =>
    startApp({ dataDir: dataDir ?? mkdtempSync(join(harness.scratch, 'data-')), home: join(harness.scratch, 'home'), env });

  /** Ends the session; the driver ends the application with it. */
  harness.close = (app) => stopApp(app);

  return harness;
}


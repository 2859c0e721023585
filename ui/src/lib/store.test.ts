import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SAVE_DELAY_MS } from './autosave';
import { answerValueText, setTransport } from './bridge';
import { engineDriverPath, runEngineLines } from './engine.testkit.mjs';
import { stringifyJson } from './json';
import { UiStore } from './store.svelte';
import { isHeld } from './tracking.svelte';
import type { Workspace } from './types';
import { workspaceTextOf } from './workspace-saves';

function workspace(): Workspace {
  return {
    format: 1,
    environments: [
      { name: 'UAT', users: [{ name: 'ann', accounts: [{ bic: 'B1', number: '1', currency: 'GBP', history: 'H2' }] }, { name: 'bob', accounts: [] }] },
      { name: 'SIT', users: [{ name: 'cy', accounts: [{ bic: 'B2', number: '2', currency: 'EUR', history: 'H2' }] }] },
    ],
    histories: [
      { name: 'H1', days: [] },
      { name: 'H2', days: [{ date: '2024-01-02', transactions: [{ id: 7 }, { id: 3 }] }, { date: '2024-01-03', transactions: [{ id: 5 }] }] },
    ],
    templates: [
      { name: 'T1', mt: 'MT940', tags: [] },
      { name: 'T2', mt: 'MT900', tags: [] },
      { name: 'T3', mt: 'MT940', tags: [] },
    ],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

type Handler = (command: string, payload: Record<string, string>) => unknown;

// A shell answering from a table; `fail` makes a command reject with a text.
function installShell(handler: Handler) {
  const calls: Array<{ command: string; payload: Record<string, string> }> = [];
  setTransport(async (command, payload) => {
    calls.push({ command, payload });
    try {
      return stringifyJson({ ok: await handler(command, payload) });
    } catch (error) {
      return stringifyJson({ error });
    }
  });
  return calls;
}

function standardShell(overrides: Partial<Record<string, () => unknown>> = {}, saves: string[] = []) {
  return installShell((command, payload) => {
    const cmd = payload.cmd ? JSON.parse(payload.cmd) : command;
    const override = overrides[cmd];
    if (override) return override();
    switch (cmd) {
      case 'spec':
        return { tags: [{ tag: '20' }, { tag: '61+86' }], messageTypes: [{ mt: 'MT940' }] };
      case 'loadWorkspace':
        return { path: '/d/workspace.json', warning: null, workspace: workspace() };
      case 'app_info':
        return { dataDir: '/d', outputDir: '/o', version: '0.1.0' };
      case 'saveWorkspace':
        saves.push(payload.args);
        return null;
      case 'saveWorkspaceChanges':
        saves.push(payload.args);
        return true;
    }
    throw `unknown ${cmd}`;
  });
}

describe('UiStore start-up', () => {
  afterEach(() => setTransport(undefined));

  it('asks for spec, workspace and app info at once and selects the first of each', async () => {
    const calls = standardShell();
    const store = new UiStore();
    await store.init();
    expect(calls.map((c) => `${c.command}:${c.payload.cmd ?? ''}`)).toEqual(['engine:"spec"', 'host:"loadWorkspace"', 'app_info:']);
    expect(calls[0].payload.args).toBe('null');
    expect(store.ready).toBe(true);
    expect(store.fatal).toBeUndefined();
    expect([store.env, store.user, store.history]).toEqual(['UAT', 'ann', 'H1']);
    expect(store.info?.version).toBe('0.1.0');
    expect(store.tagSchemas.get('61+86')).toEqual({ tag: '61+86' });
    store.dispose();
  });

  it('shows the failure text of the first call that fails and does nothing else', async () => {
    const saves: string[] = [];
    standardShell({ spec: () => Promise.reject('unknown command "spec"') }, saves);
    const store = new UiStore();
    await store.init();
    expect(store.fatal).toBe('unknown command "spec"');
    expect(store.ready).toBe(false);
    expect(store.env).toBeUndefined();
    store.ws.environments.push({ name: 'X', users: [] });
    flushSync();
    expect(saves).toEqual([]);
  });

  it('keeps the warning and leaves the selection empty for an empty workspace', async () => {
    const empty: Workspace = { ...workspace(), environments: [], histories: [], templates: [] };
    standardShell({ loadWorkspace: () => ({ path: 'p', warning: 'kept as workspace.json.bad', workspace: empty }) });
    const store = new UiStore();
    await store.init();
    expect(store.warning).toBe('kept as workspace.json.bad');
    expect([store.env, store.user, store.history]).toEqual([undefined, undefined, undefined]);
    store.dispose();
  });

  // The notice of a page loaded again after its web process ended is set before start-up.
  it.each([
    [null, 'Loaded again.'],
    ['kept as workspace.json.bad', 'Loaded again. kept as workspace.json.bad'],
  ])('keeps a notice given before start-up beside the warning %j', async (warning, shown) => {
    standardShell({ loadWorkspace: () => ({ path: 'p', warning, workspace: workspace() }) });
    const store = new UiStore();
    store.warning = 'Loaded again.';
    await store.init();
    expect(store.warning).toBe(shown);
    store.dispose();
  });
});

describe('UiStore automatic saving', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setTransport(undefined);
  });

  it(`loading saves nothing; a change saves ${SAVE_DELAY_MS} ms later, on the state loaded`, async () => {
    const saves: string[] = [];
    const calls = standardShell({}, saves);
    const store = new UiStore();
    await store.init();
    flushSync();
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toEqual([]);

    store.ws.settings.seed = 99;
    flushSync();
    await vi.advanceTimersByTimeAsync(399);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toHaveLength(1);
    const loadLabel = JSON.parse(calls.find((call) => call.payload.cmd === '"loadWorkspace"')!.payload.args).label;
    expect(loadLabel).toMatch(/^[0-9a-f]{32}$/);
    expect(JSON.parse(saves[0])).toMatchObject({ base: loadLabel, top: { settings: { seed: 99 } }, histories: [0, 1] });
    store.dispose();
  });

  // Each change as a page makes it, and where it must land in the saved workspace.
  const dayChanges: Array<[string, (store: UiStore) => void | Promise<void>, (saved: Workspace) => unknown, unknown]> = [
    [
      'an entry added and announced',
      (store) => {
        const history = store.findHistory('H2')!;
        store.changeDays(history, (edit) => edit.day(history.days[1]).transactions.push({ id: 8 }));
      },
      (saved) => saved.histories[1].days[1].transactions.map((entry) => entry.id),
      [5, 8],
    ],
    [
      "an entry's fields saved from the editor",
      (store) => {
        const history = store.findHistory('H2')!;
        store.editor.editEntry(history, history.days[1].transactions[0]);
        store.editor.draft!.fields = { '20_Component1': { value: 'NEW' } };
        store.editor.saveEntry();
      },
      (saved) => saved.histories[1].days[1].transactions[0].fields,
      { '20_Component1': { value: 'NEW' } },
    ],
    [
      "a history's days put in place",
      (store) => store.setDays(store.findHistory('H1')!, [{ date: '2024-05-01', transactions: [{ id: 1 }] }]),
      (saved) => saved.histories[0].days,
      [{ date: '2024-05-01', transactions: [{ id: 1 }] }],
    ],
    [
      'a day changed in a workspace opened from a file',
      async (store) => {
        await store.replaceWorkspace(workspace());
        flushSync();
        const history = store.findHistory('H2')!;
        store.changeDays(history, (edit) => (edit.day(history.days[0]).date = '2023-12-31'));
      },
      (saved) => saved.histories[1].days.map((day) => day.date),
      ['2023-12-31', '2024-01-03'],
    ],
  ];

  it.each(dayChanges)('%s is saved, the days held as plain data', async (_name, change, read, expected) => {
    const saves: string[] = [];
    // A shell that keeps another state: every save is whole, kept days written with their texts.
    standardShell({ saveWorkspaceChanges: () => false }, saves);
    const store = new UiStore();
    await store.init();
    flushSync();
    await change(store);
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saves.length).toBeGreaterThan(0);
    expect(read(JSON.parse(saves.at(-1)!).workspace)).toEqual(expected);
    expect(store.ws.histories.every((history) => isHeld(history.days))).toBe(true);
    store.dispose();
  });

  // Days are frozen: a write that no change announces would show on the page and never be saved.
  it.each([
    ['loaded at start', async () => {}],
    ['opened from a file', (store: UiStore) => store.replaceWorkspace(workspace())],
    ['put in place by an import', (store: UiStore) => store.setDays(store.findHistory('H2')!, workspace().histories[1].days)],
  ])('refuses a write around changeDays to days %s, and saves the same write made through it', async (_name, source) => {
    const saves: string[] = [];
    standardShell({ saveWorkspaceChanges: () => false }, saves);
    const store = new UiStore();
    await store.init();
    flushSync();
    await source(store);
    flushSync();
    await vi.advanceTimersByTimeAsync(1000);
    const saved = saves.length;
    const history = store.findHistory('H2')!;
    const writes: Array<[string, () => unknown]> = [
      ["a day's date", () => (history.days[0].date = '2023-12-31')],
      ["an entry's id", () => (history.days[0].transactions[0].id = 70)],
      ["an entry's fields", () => ((history.days[0].transactions[0] as { fields?: unknown }).fields = {})],
      ['an entry added', () => history.days[0].transactions.push({ id: 9 })],
      ['a day added', () => history.days.push({ date: '2024-02-01', transactions: [] })],
      ['a day removed', () => history.days.splice(0, 1)],
      ['an entry of a day that a change copies', () => store.changeDays(history, (edit) => (edit.day(history.days[0]).transactions[0].id = 70))],
    ];
    for (const [name, write] of writes) expect(write, name).toThrow(TypeError);
    flushSync();
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toHaveLength(saved);
    store.changeDays(history, (edit) => (edit.day(history.days[0]).date = '2023-12-31'));
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saves).toHaveLength(saved + 1);
    expect(JSON.parse(saves.at(-1)!).workspace.histories[1].days.map((day: { date: string }) => day.date)).toEqual(['2023-12-31', '2024-01-03']);
    store.dispose();
  });

  it('a change reverted before its save saves nothing, a loaded day changed back too; a loaded day changed goes with its text', async () => {
    const saves: string[] = [];
    standardShell({}, saves);
    const store = new UiStore();
    await store.init();
    flushSync();
    const history = store.findHistory('H2')!;
    const changeAndRevert = async () => {
      store.changeDays(history, (edit) => (edit.entry(history.days[0], history.days[0].transactions[0]).id = 70));
      store.ws.settings.seed = 1;
      flushSync();
      await vi.advanceTimersByTimeAsync(200);
      store.changeDays(history, (edit) => (edit.entry(history.days[0], history.days[0].transactions[0]).id = 7));
      store.ws.settings.seed = 2012;
      flushSync();
      await vi.advanceTimersByTimeAsync(1000);
    };
    // A day changed back is a copy with the loaded day's text: the loaded day itself.
    await changeAndRevert();
    expect(saves).toEqual([]);
    store.changeDays(history, (edit) => (edit.entry(history.days[0], history.days[0].transactions[0]).id = 70));
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saves.map((args) => JSON.parse(args))).toEqual([
      {
        base: expect.any(String),
        label: expect.any(String),
        top: 0,
        histories: [0, { history: 1, days: [{ date: '2024-01-02', transactions: [{ id: 70 }, { id: 3 }] }, 1] }],
      },
    ]);
    store.dispose();
  });

  it.each([
    ['{"path":"/d/w.json","warning":null,"workspace":{"format":1}}', '{"format":1}'],
    ['{"path":"/d/\\",\\"workspace\\":{}","warning":"a","workspace":{"a":[]}}', '{"a":[]}'],
    ['{"path":"/d/w.json"}', undefined],
  ])('finds the workspace text in the answer %s', (answer, expected) => {
    expect(workspaceTextOf(answer)).toBe(expected);
  });

  it('a failed save puts its text on the status line', async () => {
    standardShell({ saveWorkspaceChanges: () => false, saveWorkspace: () => Promise.reject('Permission denied') });
    const store = new UiStore();
    await store.init();
    store.ws.templates.pop();
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(store.status).toBe('Could not save the workspace: Permission denied');
    store.dispose();
  });

  it.each([
    ['nothing said since', undefined, 'Workspace saved.'],
    ['something else said since', 'Opened w.json', 'Opened w.json'],
  ])('a save that lands after a failed one clears the failure from the status line: %s', async (_, said, shown) => {
    const answers = ['fail', 'ok'];
    standardShell({
      saveWorkspaceChanges: () => false,
      saveWorkspace: () => (answers.shift() === 'ok' ? null : Promise.reject('Read-only file system')),
    });
    const store = new UiStore();
    await store.init();
    store.ws.settings.seed = 7;
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(store.status).toBe('Could not save the workspace: Read-only file system');
    if (said) store.say(said);
    await vi.advanceTimersByTimeAsync(2000);
    expect(answers).toHaveLength(0);
    expect(store.status).toBe(shown);
    store.dispose();
  });

  it.each<[string, Record<string, () => unknown>]>([
    ['a whole save', { saveWorkspaceChanges: () => false, saveWorkspace: () => ({ warning: 'kept as K' }) }],
    ['a save of changes', { saveWorkspaceChanges: () => ({ warning: 'kept as K' }) }],
  ])('%s whose answer tells of a kept file puts it on the banner, after what it shows', async (_, shell) => {
    standardShell({ loadWorkspace: () => ({ path: 'p', warning: 'Earlier.', workspace: workspace() }), ...shell });
    const store = new UiStore();
    await store.init();
    store.ws.settings.seed = 7;
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(store.warning).toBe('Earlier. kept as K');
    expect(store.status).toBe('Ready');
    store.dispose();
  });

  it('a reset whose answer tells of a kept file shows the sample and the warning', async () => {
    const sample = { ...workspace(), histories: [] };
    standardShell({ resetWorkspace: () => ({ warning: 'kept as K', workspace: sample }) });
    const store = new UiStore();
    await store.init();
    await store.resetWorkspace();
    expect(store.ws.histories).toEqual([]);
    expect(store.ws.environments).toHaveLength(2);
    expect(store.warning).toBe('kept as K');
    store.dispose();
  });

  it.each([
    // [case, the disk's answers before closing, while closing, the user's answer, asked, closes]
    ['a pending change saves', [], ['ok'], undefined, false, true],
    ['a failed save works once the disk is put right', ['fail'], ['ok'], undefined, false, true],
    ['a failed save fails again and the user keeps the window', ['fail'], ['fail'], false, true, false],
    ['a failed save fails again and the user closes anyway', ['fail'], ['fail'], true, true, true],
  ] as const)('closing: %s', async (_, before, during, choice, asked, closes) => {
    const answers = [...before, ...during];
    const saves: string[] = [];
    const questions: string[] = [];
    standardShell({
      saveWorkspaceChanges: () => false,
      saveWorkspace: () => {
        saves.push('save');
        return answers.shift() === 'ok' ? null : Promise.reject('Read-only file system');
      },
      'dialog.message': () => {
        questions.push('asked');
        return choice;
      },
    });
    const store = new UiStore();
    await store.init();
    store.ws.settings.seed = 7;
    flushSync();
    if (before.length > 0) {
      await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
      expect(store.status).toBe('Could not save the workspace: Read-only file system');
    }
    expect(await store.beforeClose()).toBe(closes);
    expect(saves).toHaveLength(before.length + during.length);
    expect(questions).toHaveLength(asked ? 1 : 0);
    store.dispose();
  });

  it('saves a 64-bit id unchanged', async () => {
    const saves: string[] = [];
    const big = workspace();
    (big.histories[1].days[0].transactions[0] as { id: unknown }).id = 'BIG';
    const text = stringifyJson(big).replace('"BIG"', '18446744073709551615');
    // The transport hands over text; answer the workspace as text so that nothing is lost on the way.
    setTransport(async (command, payload) => {
      const cmd = payload.cmd ? JSON.parse(payload.cmd) : command;
      if (cmd === 'loadWorkspace') return `{"ok":{"path":"p","warning":null,"workspace":${text}}}`;
      if (cmd === 'saveWorkspace') {
        saves.push(payload.args);
        return '{"ok":null}';
      }
      return stringifyJson({ ok: cmd === 'app_info' ? { dataDir: '', outputDir: '', version: '0.1.0' } : {} });
    });
    const store = new UiStore();
    await store.init();
    const history = store.findHistory('H2');
    // No id above 2^64 − 1 reads back: the next id is the lowest free one.
    expect(store.nextId(history)).toBe(0);
    store.ws.settings.seed = 5;
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saves).toHaveLength(1);
    expect(saves[0]).toContain('"id":18446744073709551615');
    store.dispose();
  });
});

describe('UiStore saves what changed', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setTransport(undefined);
  });

  type Sent = { cmd: string; args: { label?: string; base?: string; top?: unknown; histories?: unknown[]; workspace?: Workspace } };
  function installShellSpy(sent: Sent[]) {
    return (command: string, payload: Record<string, string>) => {
      const cmd = payload.cmd ? JSON.parse(payload.cmd) : command;
      if (cmd.startsWith('save')) sent.push({ cmd, args: JSON.parse(payload.args) });
    };
  }
  // A shell that answers the changes with `changes()` (true: written, false: not its state).
  async function started(changes?: () => unknown) {
    const sent: Sent[] = [];
    const spy = installShellSpy(sent);
    const overrides = { saveWorkspace: () => null, saveWorkspaceChanges: changes ?? (() => true) };
    installShell((command, payload) => {
      spy(command, payload);
      const cmd = payload.cmd ? JSON.parse(payload.cmd) : command;
      const override = (overrides as Record<string, () => unknown>)[cmd];
      if (override) return override();
      switch (cmd) {
        case 'spec':
          return { tags: [], messageTypes: [] };
        case 'loadWorkspace':
          return { path: '/d/workspace.json', warning: null, workspace: workspace() };
        case 'app_info':
          return { dataDir: '/d', outputDir: '/o', version: '0.1.0' };
      }
      throw `unknown ${cmd}`;
    });
    const store = new UiStore();
    await store.init();
    flushSync();
    return { store, sent };
  }
  async function addEntry(store: UiStore, id: number) {
    const history = store.findHistory('H2')!;
    store.changeDays(history, (edit) => edit.day(history.days[1]).transactions.push({ id }));
    flushSync();
  }

  it('sends only what changed from the first change after start-up on, before the loaded days are worked out', async () => {
    const { store, sent } = await started();
    await addEntry(store, 8);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(sent.map((s) => s.cmd)).toEqual(['saveWorkspaceChanges']);
    const first = sent[0].args.label!;
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(sent[0].args).toEqual({
      base: expect.stringMatching(/^[0-9a-f]{32}$/),
      label: first,
      top: 0,
      histories: [0, { history: 1, days: [0, { date: '2024-01-03', transactions: [{ id: 5 }, { id: 8 }] }] }],
    });

    // A change reverted before its save sends nothing; the next one builds on the last save.
    store.ws.settings.seed = 5;
    flushSync();
    await vi.advanceTimersByTimeAsync(200);
    store.ws.settings.seed = 2012;
    flushSync();
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(1);
    // A loaded day removed, as the page removes it, and a history renamed: numbers alone.
    const history = store.findHistory('H2')!;
    store.changeDays(history, (edit) => edit.days.splice(0, 1));
    store.ws.histories[0].name = 'H0';
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(sent[1].args.base).toBe(first);
    expect(sent[1].args.top).toBe(0);
    expect(sent[1].args.histories).toEqual([{ history: { days: [], name: 'H0' }, days: [] }, { history: 1, days: [1] }]);
    store.dispose();
  });

  it('sends the whole workspace when the shell keeps another state, and builds on it after', async () => {
    let keeps = false;
    const { store, sent } = await started(() => keeps);
    store.ws.settings.seed = 99;
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    await addEntry(store, 8);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(sent.map((s) => s.cmd)).toEqual(['saveWorkspaceChanges', 'saveWorkspace', 'saveWorkspaceChanges', 'saveWorkspace']);
    expect(sent[3].args.label).toBe(sent[2].args.label);
    expect(sent[3].args.workspace?.histories[1].days[1].transactions).toEqual([{ id: 5 }, { id: 8 }]);
    keeps = true;
    await addEntry(store, 9);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(sent[4]).toMatchObject({ cmd: 'saveWorkspaceChanges', args: { base: sent[3].args.label } });
    store.dispose();
  });

  it('after a failed save sends everything since the last one written', async () => {
    let fails = false;
    const { store, sent } = await started(() => (fails ? Promise.reject('Read-only file system') : true));
    store.ws.settings.seed = 99;
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    fails = true;
    await addEntry(store, 8);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(store.status).toBe('Could not save the workspace: Read-only file system');
    fails = false;
    store.ws.histories[0].name = 'H0';
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    const [written, failed, retried] = sent;
    expect(sent).toHaveLength(3);
    expect(failed.args.base).toBe(written.args.label);
    expect(retried.args.base).toBe(written.args.label);
    expect(retried.args.histories).toEqual([
      { history: { days: [], name: 'H0' }, days: [] },
      { history: 1, days: [0, { date: '2024-01-03', transactions: [{ id: 5 }, { id: 8 }] }] },
    ]);
    store.dispose();
  });
});

// The page against the engine itself: the first save after start-up carries the changed day
// alone, on the label the page loaded with, and leaves on disk what a whole save leaves.
describe.skipIf(engineDriverPath() === undefined)('UiStore first save after start-up, with the engine', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setTransport(undefined);
  });

  // [case, whether the loaded days' texts are worked out before the change, whether the first save fails]
  it.each([
    ['a change made at once', false, false],
    ['a change made once the loaded days are worked out', true, false],
    ['a change made at once whose first save fails', false, true],
  ] as const)('%s: sends the changes on the loaded state, and the engine writes what a whole save writes', async (_name, warmed, fails) => {
    // The engine's sample, its output folder (which follows the data folder of each run) fixed.
    const [sample] = runEngineLines(['{"host":"loadWorkspace","args":null}']);
    const fixed = JSON.parse(workspaceTextOf(answerValueText(sample))!) as Workspace;
    fixed.settings.outputFolder = '/o';
    const saved = `{"host":"saveWorkspace","args":{"workspace":${stringifyJson(fixed)}}}`;
    const [, loadAnswer] = runEngineLines([saved, '{"host":"loadWorkspace","args":null}']);
    const sent: Array<{ cmd: string; args: string }> = [];
    let failing = fails;
    setTransport(async (command, payload) => {
      const cmd = payload.cmd ? JSON.parse(payload.cmd) : command;
      if (cmd !== 'spec' && cmd !== 'app_info') sent.push({ cmd, args: payload.args });
      if (cmd === 'loadWorkspace') return loadAnswer;
      if (cmd === 'saveWorkspaceChanges') {
        const answer = failing ? '{"error":"No space left on device"}' : '{"ok":true}';
        failing = false;
        return answer;
      }
      return stringifyJson({ ok: cmd === 'app_info' ? { dataDir: '/d', outputDir: '/o', version: '0.1.0' } : { tags: [], messageTypes: [] } });
    });
    const store = new UiStore();
    await store.init();
    flushSync();
    // The tracking works out the loaded days' texts in the background, in timer slices.
    if (warmed) await vi.advanceTimersByTimeAsync(0);
    const history = store.ws.histories[0];
    const { date } = history.days[1];
    store.changeDays(history, (edit) => {
      const entry = edit.entry(history.days[1], history.days[1].transactions[0]);
      entry.fields = { ...(entry.fields as object), '20_Component1': { text: 'CHANGED' } };
    });
    // The first loaded day removed too, as the page removes a day.
    store.changeDays(history, (edit) => edit.days.splice(0, 1));
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    if (fails) {
      expect(store.status).toBe('Could not save the workspace: No space left on device');
      // Tried again after a pause, on the same loaded state.
      await vi.advanceTimersByTimeAsync(2000);
    }
    expect(sent.map((s) => s.cmd)).toEqual(['loadWorkspace', 'saveWorkspaceChanges', ...(fails ? ['saveWorkspaceChanges'] : [])]);
    const [load, changes] = [sent[0], sent.at(-1)!].map((s) => JSON.parse(s.args));
    const others = store.ws.histories.slice(1).map((_, i) => i + 1);
    expect(changes).toMatchObject({ base: load.label, top: 0, histories: [{ history: 0, days: [{ date }] }, ...others] });
    expect(JSON.parse(sent.at(-1)!.args).histories[0].days.slice(1)).toEqual(history.days.slice(1).map((_, i) => i + 2));

    const answers = runEngineLines([
      saved,
      `{"host":"loadWorkspace","args":${sent[0].args}}`,
      `{"host":"saveWorkspaceChanges","args":${sent.at(-1)!.args}}`,
      '{"host":"loadWorkspace","args":null}',
      `{"host":"saveWorkspace","args":{"workspace":${store.workspaceArg().text}}}`,
      '{"host":"loadWorkspace","args":null}',
    ]);
    const loadedText = workspaceTextOf(answerValueText(loadAnswer));
    expect(workspaceTextOf(answerValueText(answers[1]))).toBe(loadedText);
    expect(answers[2]).toBe('{"ok":true}');
    expect(answers[3]).toContain('{"text":"CHANGED"}');
    expect(answers[3]).toBe(answers[5]);
    // What crosses the channel is the changed day, not the workspace.
    expect(sent.at(-1)!.args.length).toBeLessThan(loadedText!.length / 4);
    store.dispose();
  }, 60_000);
});

describe('UiStore lookups', () => {
  afterEach(() => setTransport(undefined));

  it('finds by exact name and key', async () => {
    standardShell();
    const store = new UiStore();
    await store.init();
    expect(store.environment('SIT')?.users[0].name).toBe('cy');
    expect(store.environment('sit')).toBeUndefined();
    expect(store.findUser('UAT', 'bob')?.accounts).toEqual([]);
    expect(store.template('T3')?.mt).toBe('MT940');
    expect(store.templatesFor('MT940').map((t) => t.name)).toEqual(['T1', 'T3']);
    expect(store.mtSpec('MT940')).toEqual({ mt: 'MT940' });
    const h2 = store.findHistory('H2');
    expect(store.findTransaction(h2, 5)).toEqual({ id: 5 });
    expect(store.findTransaction(h2, 4)).toBeUndefined();
    expect(store.nextId(h2)).toBe(8);
    expect(store.nextId(store.findHistory('H1'))).toBe(0);
    expect(store.accountsUsing('H2')).toEqual([
      { environment: 'UAT', user: 'ann', account: 'B1/1' },
      { environment: 'SIT', user: 'cy', account: 'B2/2' },
    ]);
    const copy = store.snapshot();
    copy.environments.length = 0;
    expect(store.ws.environments).toHaveLength(2);
    store.dispose();
  });
});

describe('UiStore generation runs', () => {
  afterEach(() => setTransport(undefined));

  const generated = (account: string, id: number) => ({
    environment: 'UAT', user: 'ann', account, id, date: '2024-01-02', mt: 'MT900', template: 'T2',
    path: `UAT/ann/${id}.txt`, fin: 'x', issues: [],
  });

  async function started(overrides: Partial<Record<string, () => unknown>>) {
    const calls = standardShell(overrides);
    const store = new UiStore();
    await store.init();
    return { store, calls };
  }

  it('writes, marks each entry once, skips vanished accounts and reports', async () => {
    const answer = { messages: [generated('B1/1', 7), generated('B1/1', 7), generated('GONE/9', 3)], notes: ['entry 5: no template'] };
    const { store, calls } = await started({
      generate: () => answer,
      writeGenerated: () => ({ folder: '/o', count: 3 }),
    });
    store.ws.environments[0].users[0].accounts[0].used = [3];
    await store.generate({ environment: 'UAT' }, 'UAT');
    expect(store.ws.environments[0].users[0].accounts[0].used).toEqual([3, 7]);
    expect(store.status).toBe('Generated 3 messages into /o');
    expect(store.report).toMatchObject({ folder: '/o', written: 3, invalid: 0 });
    expect(store.report?.result).toEqual(answer);
    expect(store.busy).toBe(false);
    const write = calls.find((call) => call.payload.cmd === '"writeGenerated"');
    expect(JSON.parse(write!.payload.args).folder).toBe('');
    store.dispose();
  });

  it('reports an empty run with its first note, or "Nothing to generate"', async () => {
    for (const [notes, status] of [[['account history "X" does not exist'], 'account history "X" does not exist'], [[], 'Nothing to generate']] as const) {
      const { store, calls } = await started({ generate: () => ({ messages: [], notes }) });
      store.ws.settings.outputFolder = '/chosen';
      await store.generate({}, 'all environments');
      expect(store.status).toBe(status);
      expect(store.report).toMatchObject({ folder: '/chosen', written: 0, invalid: 0 });
      expect(calls.some((call) => call.payload.cmd === '"writeGenerated"')).toBe(false);
      store.dispose();
    }
  });

  it('marks nothing and shows no report when writing fails', async () => {
    const { store } = await started({
      generate: () => ({ messages: [generated('B1/1', 7)], notes: [] }),
      writeGenerated: () => Promise.reject('cannot write to /o/UAT: Not a directory'),
    });
    await store.generate({}, 'x');
    expect(store.status).toBe('Generation failed: cannot write to /o/UAT: Not a directory');
    expect(store.report).toBeUndefined();
    expect(store.ws.environments[0].users[0].accounts[0].used).toBeUndefined();
    expect(store.busy).toBe(false);
    store.dispose();
  });

  it('drops a run started while one is under way, without asking the engine again', async () => {
    let finish!: (value: unknown) => void;
    const { store, calls } = await started({
      generate: () => new Promise((resolve) => (finish = resolve)),
    });
    const first = store.generate({}, 'first');
    expect(store.status).toBe('Generating first…');
    await store.generate({}, 'second');
    expect(store.status).toBe('Generating first…');
    finish({ messages: [], notes: [] });
    await first;
    expect(calls.filter((call) => call.payload.cmd === '"generate"')).toHaveLength(1);
    store.dispose();
  });
});

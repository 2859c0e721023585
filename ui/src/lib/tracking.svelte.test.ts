import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { changesOf, sameSaved, wholeText, type KeptDay, type WorkspaceParts } from './workspace-saves';
import { engineDriverPath, runEngineLines } from './engine.testkit.mjs';
import { markUsed, resetUsed, toggleUsed } from './generation';
import { RawJson, stringifyJson } from './json';
import { holdWorkspaceDays, isHeld, WorkspaceTracker, type DaysEdit } from './tracking.svelte';
import type { Workspace } from './types';

function workspace(): Workspace {
  const day = (date: string, ids: number[]) => ({ date, transactions: ids.map((id) => ({ id, mt: 'MT900', fields: { '20_Component1': { value: `R${id}` } } })) });
  return {
    format: 1,
    environments: [{ name: 'E', users: [{ name: 'u', accounts: [{ bic: 'B', number: '1', currency: 'GBP', history: 'H' }] }] }],
    histories: [
      { name: 'H', days: [day('2024-01-01', [0, 1]), day('2024-01-02', [2])], extra: true },
      { name: 'Empty', days: [] },
    ],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

// A store-like holder of the workspace, with the tracker watching it.
function watched(start: Workspace = workspace()) {
  const holder = $state({ ws: holdWorkspaceDays(start) });
  let changes = 0;
  const tracker = new WorkspaceTracker(() => holder.ws, () => changes++);
  tracker.start();
  flushSync();
  return { holder, tracker, changes: () => changes };
}

type Ws = ReturnType<typeof workspace>;
type Tracker = WorkspaceTracker;
// Each edit as a page makes it: days are frozen plain data, changed through the tracker.
const edits: Array<[string, (ws: Ws, tracker: Tracker) => void]> = [
  ['a field deep inside one day', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      const day = edit.days[1];
      const entry = edit.entry(day, day.transactions[0]);
      entry.fields = { ...(entry.fields as object), '20_Component1': { value: 'X' } };
    });
  }],
  ['an entry added to a day', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => edit.day(edit.days[0]).transactions.push({ id: 9 }));
  }],
  ['an entry moved between days', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      const [from, to] = edit.days.map((day) => edit.day(day));
      to.transactions.push(...from.transactions.splice(0, 1));
    });
  }],
  ['a day added', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => edit.days.push({ date: '2024-01-03', transactions: [] }));
  }],
  ['a day removed', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => edit.days.splice(0, 1));
  }],
  ['entries of one day changed one after another, each asked for twice', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      const day = edit.days[0];
      for (const [i, entry] of day.transactions.entries()) {
        edit.entry(day, entry).id = 50 + i;
        edit.entry(day, entry).mt = 'MT910';
      }
      edit.day(day).date = '2023-12-31';
    });
  }],
  ['every date shifted', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      for (const day of [...edit.days]) edit.day(day).date = `${day.date}x`;
    });
  }],
  ["a history's days replaced", (ws) => { ws.histories[0].days = holdWorkspaceDays({ histories: [{ days: [{ date: '2025-01-01', transactions: [] }] }] }).histories[0].days; }],
  ['a history described', (ws) => { ws.histories[0].description = 'typed'; }],
  ['a history renamed', (ws) => { ws.histories[1].name = 'Renamed'; }],
  ['a history added with plain days', (ws) => ws.histories.push({ name: 'New', days: [{ date: '2024-02-01', transactions: [] }] })],
  ['every history removed', (ws) => { ws.histories.length = 0; }],
  ['an account marked used', (ws) => { ws.environments[0].users[0].accounts[0].used = [1]; }],
  ['accounts marked, ticked and reset as generation does it (lists replaced whole)', (ws) => {
    const accounts = ws.environments[0].users[0].accounts;
    accounts.push({ bic: 'C', number: '2', currency: 'EUR', history: 'H', used: [5] });
    markUsed(ws, [0, 1, 18446744073709551615n].map((id) => ({ environment: 'E', user: 'u', account: 'B/1', id })));
    toggleUsed(accounts[0], 1);
    resetUsed([accounts[1]]);
  }],
  ['an account given another history', (ws) => { ws.environments[0].users[0].accounts[0].history = 'Empty'; }],
  ['an account added and one of its ids ticked in place', (ws) => {
    const accounts = ws.environments[0].users[0].accounts;
    accounts.push({ bic: 'C', number: '2', currency: 'EUR', history: 'H', used: [3n] });
    accounts[1].used!.push(4);
  }],
  ['an account removed', (ws) => { ws.environments[0].users[0].accounts.splice(0, 1); }],
  ['a user renamed and a user added', (ws) => {
    ws.environments[0].users[0].name = 'v';
    ws.environments[0].users.push({ name: 'w', accounts: [] });
  }],
  ['a receiving gateway typed', (ws) => { ws.environments[0].receiverBic = 'CRPTGB20'; }],
  ['environments replaced whole', (ws) => { ws.environments = [{ name: 'F', receiverBic: '', users: [] }]; }],
  ['lists that are not lists, and elements that are not objects', (ws) => {
    const env = ws.environments[0] as unknown as Record<string, unknown>;
    const user = ws.environments[0].users[0] as unknown as Record<string, unknown>;
    (user.accounts as unknown[]).push(null, 7, undefined);
    (user.accounts as Record<string, unknown>[])[0].used = 'none';
    ws.environments.push(undefined as never);
    env.users = [...(env.users as unknown[]), { name: 'x', accounts: {} }];
  }],
  ['the environments left out', (ws) => { (ws as unknown as Record<string, unknown>).environments = undefined; }],
  ['a setting', (ws) => { ws.settings.seed = 5; }],
  ['a template added', (ws) => { ws.templates.push({ name: 'T "1"', mt: 'MT900', fields: {} } as never); }],
  ['a member added before and after the histories', (ws) => {
    const members = ws as unknown as Record<string, unknown>;
    members.later = { big: 12345678901234567890n, raw: new RawJson('[1,2]') };
    members['10'] = 'a key that orders first';
  }],
  ['members removed or left out of the text', (ws) => {
    const members = ws as unknown as Record<string, unknown>;
    delete members.format;
    members.templates = undefined;
    members.parameters = () => 1;
  }],
];

describe('WorkspaceTracker', () => {
  it('starts with the workspace text and without a change', () => {
    const { holder, tracker, changes } = watched();
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
    expect(changes()).toBe(0);
  });

  it.each(edits)('hears of %s and puts together the same text as a whole serialisation', (_name, edit) => {
    const { holder, tracker, changes } = watched();
    edit(holder.ws, tracker);
    flushSync();
    expect(changes()).toBeGreaterThan(0);
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
    expect(wholeText(tracker.parts()!)).toBe(tracker.text());
    // And keeps following the pieces it rebuilt, with every history's days held.
    expect(holder.ws.histories.every((history) => isHeld(history.days))).toBe(true);
    const first = holder.ws.histories[0];
    if (first?.days[0]) tracker.changeDays(first, (edit) => edit.day(edit.days[0]).transactions.push({ id: 42 }));
    holder.ws.settings.trailer = true;
    flushSync();
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
  });

  it('keeps the text of the accounts current through edits at every level, one after another', () => {
    const { holder, tracker, changes } = watched();
    const env = holder.ws.environments[0];
    const steps: Array<() => void> = [
      () => {
        env.users[0].accounts[0].history = 'Empty';
      },
      () => {
        env.users[0].accounts[0].used = [1, 2];
      },
      () => env.users[0].accounts[0].used!.push(9),
      () => {
        env.users[0].accounts[0].currency = 'EUR';
      },
      () => env.users[0].accounts[0].used!.splice(0, 1),
      () => {
        (env.users[0].accounts[0] as unknown as Record<string, unknown>).note = 'a member of its own';
      },
      () => {
        delete (env.users[0].accounts[0] as unknown as Record<string, unknown>).note;
      },
      () => {
        env.users[0].name = 'renamed';
      },
      () => env.users[0].accounts.push({ bic: 'D', number: '4', currency: 'GBP', history: 'H' }),
      () => {
        env.users[0].accounts[1].used = [];
      },
      () => {
        env.name = 'F';
      },
      () => holder.ws.environments.push({ name: 'G', receiverBic: '', users: [{ name: 'z', accounts: [] }] }),
      () => {
        holder.ws.environments[1].users[0].accounts = [{ bic: 'E', number: '5', currency: 'GBP', history: 'H', used: [7] }];
      },
    ];
    for (const step of steps) {
      const heard = changes();
      step();
      flushSync();
      expect(changes()).toBeGreaterThan(heard);
      expect(tracker.text()).toBe(stringifyJson(holder.ws));
    }
    expect(wholeText(tracker.parts()!)).toBe(tracker.text());
  });

  it('answers one history with its days, as whole serialisations would', () => {
    const { holder, tracker } = watched();
    const before = tracker.history(0)?.days ?? [];
    holder.ws.histories[0].description = 'typed';
    tracker.changeDays(holder.ws.histories[0], (edit) => edit.day(edit.days[1]).transactions.push({ id: 7 }));
    flushSync();
    const history = holder.ws.histories[0];
    const after = tracker.history(0);
    expect(after).toEqual({ text: stringifyJson(history), days: history.days.map((day) => stringifyJson(day)) });
    // The day not named keeps the very text it had: nothing re-serialised it.
    expect(after?.days[0]).toBe(before[0]);
    expect(tracker.history(5)).toBeUndefined();
  });

  it('follows a workspace replaced whole', () => {
    const { holder, tracker, changes } = watched();
    const next = workspace();
    next.histories.reverse();
    holder.ws = next;
    flushSync();
    expect(changes()).toBeGreaterThan(0);
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
  });

  it.each<[string, (edit: DaysEdit) => unknown]>([
    ['answers false', (edit) => {
      edit.day(edit.days[0]).transactions.reverse();
      return false;
    }],
    ['asks for nothing', () => 'nothing'],
    ['throws', (edit) => {
      edit.days.pop();
      throw new Error('refused');
    }],
    // An entry's copy is its own, not what it holds: the held fields are frozen still.
    ['writes inside an entry', (edit) => {
      (edit.entry(edit.days[0], edit.days[0].transactions[0]).fields as Record<string, unknown>).x = 1;
    }],
  ])('leaves the days as they were, unheard, after a change that %s', (name, change) => {
    const { holder, tracker, changes } = watched();
    const history = holder.ws.histories[0];
    const [days, version] = [history.days, tracker.daysVersion(history)];
    // What the change throws is its caller's.
    const run = () => tracker.changeDays(history, change);
    if (name === 'throws') expect(run).toThrow('refused');
    else if (name === 'writes inside an entry') expect(run).toThrow(TypeError);
    else run();
    flushSync();
    expect(history.days).toBe(days);
    expect([tracker.daysVersion(history), changes(), history.days[0].transactions.map((entry) => entry.id)]).toEqual([version, 0, [0, 1]]);
  });

  it('stops hearing once stopped', () => {
    const { holder, tracker, changes } = watched();
    tracker.stopTracking();
    holder.ws.settings.seed = 1;
    tracker.changeDays(holder.ws.histories[0], (edit) => edit.days.pop());
    flushSync();
    expect(changes()).toBe(0);
  });
});

describe('WorkspaceTracker by history', () => {
  it('moves only the counter of the history that changed, and keeps its text current', () => {
    const { holder, tracker } = watched();
    const before = [tracker.versionOf(0), tracker.versionOf(1)];
    tracker.changeDays(holder.ws.histories[0], (edit) => edit.day(edit.days[1]).transactions.push({ id: 8 }));
    flushSync();
    expect(tracker.versionOf(0)).not.toBe(before[0]);
    expect(tracker.versionOf(1)).toBe(before[1]);
    expect(tracker.history(0)?.text).toBe(stringifyJson(holder.ws.histories[0]));
    const changed = tracker.versionOf(0);
    holder.ws.settings.seed = 3;
    flushSync();
    expect(tracker.versionOf(0)).toBe(changed);
    holder.ws.histories.reverse();
    flushSync();
    expect(tracker.versionOf(1)).not.toBe(before[1]);
    expect(tracker.history(1)?.text).toBe(stringifyJson(holder.ws.histories[1]));
    expect(tracker.history(5)).toBeUndefined();
  });
});

describe('WorkspaceTracker held days', () => {
  it('holds the days as plain data and tells readers of announced changes', () => {
    const { holder, tracker } = watched();
    const history = holder.ws.histories[0];
    expect(isHeld(history.days)).toBe(true);
    let runs = 0;
    const stop = $effect.root(() => {
      const version = $derived(tracker.daysVersion(holder.ws.histories[0]));
      $effect(() => {
        void version;
        runs++;
      });
    });
    flushSync();
    tracker.changeDays(holder.ws.histories[1], (edit) => edit.days.push({ date: '2024-01-01', transactions: [] }));
    flushSync();
    expect(runs).toBe(1);
    tracker.changeDays(history, (edit) => edit.day(edit.days[0]).transactions.pop());
    flushSync();
    expect(runs).toBe(2);
    stop();
  });
});

describe('WorkspaceTracker writing the days ahead', () => {
  it('works out every day text in slices, and the texts are the ones used afterwards', () => {
    const { holder, tracker } = watched();
    const queue: Array<() => void> = [];
    tracker.writeDayTextsAhead(0, (next) => queue.push(next));
    let slices = 0;
    while (queue.length > 0 && slices < 100) {
      queue.shift()!();
      slices++;
    }
    expect(slices).toBeGreaterThan(1);
    // A text written ahead stays right: its day cannot change behind the tracker's back.
    expect(() => (holder.ws.histories[0].days[1].transactions.length = 0)).toThrow(TypeError);
    expect(tracker.history(0)?.days[1]).toBe(stringifyJson(holder.ws.histories[0].days[1]));
    tracker.stopTracking();
    tracker.writeDayTextsAhead(0, (next) => queue.push(next));
    queue.shift()!();
    expect(queue).toEqual([]);
  });
});

// A workspace the engine reads: entries with their type and template.
function savable(): Workspace {
  const entry = (id: number) => ({ id, mt: 'MT900', template: 'T', amount: `${id}.5`, fields: { '20': { text: `R${id}` } } });
  const day = (date: string, ids: number[]) => ({ date, transactions: ids.map(entry) });
  return {
    format: 1,
    environments: [{ name: 'E', users: [{ name: 'u', accounts: [{ bic: 'B', number: '1', currency: 'GBP', history: 'H' }] }] }],
    histories: [
      { name: 'H', description: 'main', days: [day('2024-01-01', [1, 2]), day('2024-01-02', [3]), day('2024-01-03', [4, 5])] },
      { name: 'G', days: [day('2024-01-01', [6])] },
      { name: 'Empty', days: [] },
    ],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  } as unknown as Workspace;
}

type Entry = { fields: Record<string, { text: string }> };
const savedEdits: Array<[string, (ws: Ws, tracker: Tracker) => void]> = [
  ['a field of one entry', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      const entry = edit.entry(edit.days[1], edit.days[1].transactions[0]) as unknown as Entry;
      entry.fields = { ...entry.fields, '20': { text: 'CHANGED' } };
    });
  }],
  ['a history renamed', (ws) => { ws.histories[0].name = 'Renamed'; }],
  ['a history removed', (ws) => { ws.histories.splice(0, 1); }],
  ['a history added with a copied day', (ws) => {
    ws.histories.push({ name: 'New', days: [$state.snapshot(ws.histories[0].days[0]), { date: '2024-02-01', transactions: [] }] });
  }],
  ['histories reordered', (ws) => { ws.histories.reverse(); }],
  ['a day removed', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => edit.days.splice(1, 1));
  }],
  ['an entry removed', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => edit.day(edit.days[2]).transactions.pop());
  }],
  ['an entry moved between days', (ws, t) => {
    t.changeDays(ws.histories[0], (edit) => {
      const [from, to] = [edit.day(edit.days[0]), edit.day(edit.days[2])];
      to.transactions.unshift(...from.transactions.splice(1, 1));
    });
  }],
  ['an entry moved between histories', (ws, t) => {
    const moved = t.changeDays(ws.histories[0], (edit) => edit.day(edit.days[0]).transactions.splice(0, 1));
    t.changeDays(ws.histories[1], (edit) => edit.day(edit.days[0]).transactions.push(...moved));
  }],
  ['a day moved into the history without days', (ws, t) => {
    const [day] = t.changeDays(ws.histories[0], (edit) => edit.days.splice(2, 1));
    t.changeDays(ws.histories[2], (edit) => edit.days.push(day));
  }],
  ['the settings', (ws) => { ws.settings.seed = 7; ws.settings.trailer = true; }],
];

describe('Saving what changed', () => {
  it('names the loaded days by their places without working out their texts, and sends the changed ones', () => {
    const { holder, tracker } = watched(savable());
    const base = tracker.parts()!;
    savedEdits[0][1](holder.ws, tracker);
    flushSync();
    const next = tracker.parts()!;
    const changes = changesOf(base, next);
    expect(changes.top).toBe(0);
    expect(changes.histories).toEqual([{ history: 0, days: [0, expect.any(RawJson), 2] }, 1, 2]);
    // No day was serialised to get there: each is named by itself, not by its text.
    const untouched = next.histories.flatMap((history) => history.days).filter((day) => typeof day !== 'string');
    expect(untouched.map((day) => (day as KeptDay).knownText())).toEqual([undefined, undefined, undefined]);
    expect(wholeText(next)).toBe(stringifyJson(holder.ws));
  });

  it('refuses a write to a held day made around it, so the loaded day it names stays as it was', () => {
    const { holder, tracker, changes } = watched(savable());
    const base = tracker.parts()!;
    const day = holder.ws.histories[0].days[1];
    expect(() => ((day.transactions[0] as unknown as Entry).fields['20'].text = 'CHANGED')).toThrow(TypeError);
    flushSync();
    expect(changes()).toBe(0);
    expect(sameSaved(base, tracker.parts()!)).toBe(true);
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
  });

  it('names a kept part by its place and sends the changed ones', () => {
    const { holder, tracker } = watched(savable());
    // The texts of the days worked out, as the writing ahead after loading works them out.
    tracker.text();
    const base = tracker.parts()!;
    savedEdits[0][1](holder.ws, tracker);
    flushSync();
    const changes = changesOf(base, tracker.parts()!);
    expect(changes.top).toBe(0);
    const [own, ...rest] = changes.histories;
    expect(rest).toEqual([1, 2]);
    expect(own).toEqual({ history: 0, days: [0, expect.any(RawJson), 2] });
    // Moved, copied and reordered days keep their places wherever they now stand.
    tracker.changeDays(holder.ws.histories[1], (edit) => edit.days.push($state.snapshot(holder.ws.histories[0].days[2])));
    holder.ws.histories.reverse();
    flushSync();
    const next = changesOf(base, tracker.parts()!);
    expect(next.histories[0]).toBe(2);
    expect(next.histories[1]).toEqual({ history: 1, days: [3, 2] });
  });

  // Changes read by the engine against the state it holds give the workspace a whole save gives:
  // a state saved whole with the days' texts worked out, the file just loaded with none of them
  // worked out yet (a change before the writing ahead ends), and that file after a save that failed.
  // One driver session for all edits, each on labels of its own.
  const bases = ['saved whole, the days worked out', 'loaded, before the days are written ahead', 'loaded, after a failed save'] as const;
  it.skipIf(engineDriverPath() === undefined)('the engine saves from the changes what a whole save saves', () => {
    const cases = bases.flatMap((mode) => savedEdits.map(([name, edit]) => ({ name: `${name}, ${mode}`, mode, edit })));
    const lines = cases.flatMap(({ mode, edit }, i) => {
      const { holder, tracker } = watched(savable());
      if (mode === bases[0]) tracker.text();
      const base: WorkspaceParts = tracker.parts()!;
      edit(holder.ws, tracker);
      flushSync();
      const next = tracker.parts()!;
      expect(wholeText(next)).toBe(stringifyJson(holder.ws));
      tracker.stopTracking();
      const changes = stringifyJson({ host: 'saveWorkspaceChanges', args: { base: `a${i}`, label: `b${i}`, ...changesOf(base, next) } });
      // The state the changes build on, held by the engine under `a${i}`.
      const held =
        mode === bases[0]
          ? `{"host":"saveWorkspace","args":{"workspace":${wholeText(base)},"label":"a${i}"}}\n{"host":"loadWorkspace","args":null}`
          : `{"host":"saveWorkspace","args":{"workspace":${wholeText(base)}}}\n{"host":"loadWorkspace","args":{"label":"a${i}"}}`;
      const failing = stringifyJson({
        host: 'saveWorkspaceChanges',
        args: { base: `a${i}`, label: `c${i}`, top: 0, histories: [{ history: 0, days: [{ date: 5 }] }] },
      });
      return [
        ...held.split('\n'),
        ...(mode === bases[2] ? [failing] : []),
        changes,
        '{"host":"loadWorkspace","args":null}',
        `{"host":"saveWorkspace","args":{"workspace":${wholeText(next)}}}`,
        '{"host":"loadWorkspace","args":null}',
      ];
    });
    const answers = runEngineLines(lines);
    let at = 0;
    for (const { name, mode } of cases) {
      const failed = mode === bases[2];
      const [whole, , ...rest] = answers.slice(at, (at += failed ? 7 : 6));
      const [failure, changes, loaded, , expected] = failed ? rest : [undefined, ...rest];
      expect([name, whole, changes]).toEqual([name, '{"ok":null}', '{"ok":true}']);
      if (failed) expect(failure, name).toMatch(/^\{"error":/);
      expect(loaded, name).toBe(expected);
    }
  }, 60_000);
});

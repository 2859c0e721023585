import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { stringifyJson } from './json';
import { holdWorkspaceDays, isHeld, WorkspaceTracker } from './tracking.svelte';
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
function watched() {
  const holder = $state({ ws: holdWorkspaceDays(workspace()) });
  let changes = 0;
  const tracker = new WorkspaceTracker(() => holder.ws, () => changes++);
  tracker.start();
  flushSync();
  return { holder, tracker, changes: () => changes };
}

type Ws = ReturnType<typeof workspace>;
type Tracker = WorkspaceTracker;
// Each edit as a page makes it: days are plain data, so a change inside them is announced.
const edits: Array<[string, (ws: Ws, tracker: Tracker) => void]> = [
  ['a field deep inside one day', (ws, t) => {
    const day = ws.histories[0].days[1];
    (day.transactions[0].fields as Record<string, { value: string }>)['20_Component1'].value = 'X';
    t.daysChanged(ws.histories[0], [day]);
  }],
  ['an entry added to a day', (ws, t) => {
    ws.histories[0].days[0].transactions.push({ id: 9 });
    t.daysChanged(ws.histories[0], [ws.histories[0].days[0]]);
  }],
  ['an entry moved between days', (ws, t) => {
    const [from, to] = ws.histories[0].days;
    to.transactions.push(...from.transactions.splice(0, 1));
    t.daysChanged(ws.histories[0], [from, to]);
  }],
  ['a day added', (ws, t) => {
    ws.histories[0].days.push({ date: '2024-01-03', transactions: [] });
    t.daysChanged(ws.histories[0]);
  }],
  ['a day removed', (ws, t) => {
    ws.histories[0].days.splice(0, 1);
    t.daysChanged(ws.histories[0], []);
  }],
  ['every date shifted', (ws, t) => {
    for (const day of ws.histories[0].days) day.date = `${day.date}x`;
    t.daysChanged(ws.histories[0]);
  }],
  ["a history's days replaced", (ws) => { ws.histories[0].days = holdWorkspaceDays({ histories: [{ days: [{ date: '2025-01-01', transactions: [] }] }] }).histories[0].days; }],
  ['a history described', (ws) => { ws.histories[0].description = 'typed'; }],
  ['a history renamed', (ws) => { ws.histories[1].name = 'Renamed'; }],
  ['a history added with plain days', (ws) => ws.histories.push({ name: 'New', days: [{ date: '2024-02-01', transactions: [] }] })],
  ['every history removed', (ws) => { ws.histories.length = 0; }],
  ['an account marked used', (ws) => { ws.environments[0].users[0].accounts[0].used = [1]; }],
  ['a setting', (ws) => { ws.settings.seed = 5; }],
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
    // And keeps following the pieces it rebuilt, with every history's days held.
    expect(holder.ws.histories.every((history) => isHeld(history.days))).toBe(true);
    const first = holder.ws.histories[0];
    if (first?.days[0]) {
      first.days[0].transactions.push({ id: 42 });
      tracker.daysChanged(first, [first.days[0]]);
    }
    holder.ws.settings.trailer = true;
    flushSync();
    expect(tracker.text()).toBe(stringifyJson(holder.ws));
  });

  it('answers one history with its days, as whole serialisations would', () => {
    const { holder, tracker } = watched();
    const before = tracker.history(0)?.days ?? [];
    holder.ws.histories[0].description = 'typed';
    holder.ws.histories[0].days[1].transactions.push({ id: 7 });
    tracker.daysChanged(holder.ws.histories[0], [holder.ws.histories[0].days[1]]);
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

  it('stops hearing once stopped', () => {
    const { holder, tracker, changes } = watched();
    tracker.stopTracking();
    holder.ws.settings.seed = 1;
    tracker.daysChanged(holder.ws.histories[0]);
    flushSync();
    expect(changes()).toBe(0);
  });
});

describe('WorkspaceTracker by history', () => {
  it('moves only the counter of the history that changed, and keeps its text current', () => {
    const { holder, tracker } = watched();
    const before = [tracker.versionOf(0), tracker.versionOf(1)];
    holder.ws.histories[0].days[1].transactions.push({ id: 8 });
    tracker.daysChanged(holder.ws.histories[0], [holder.ws.histories[0].days[1]]);
    flushSync();
    expect(tracker.versionOf(0)).not.toBe(before[0]);
    expect(tracker.versionOf(1)).toBe(before[1]);
    expect(tracker.history(0)?.text).toBe(stringifyJson(holder.ws.histories[0]));
    holder.ws.settings.seed = 3;
    flushSync();
    expect(tracker.versionOf(0)).toBe(before[0] + 1);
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
    tracker.daysChanged(holder.ws.histories[1]);
    flushSync();
    expect(runs).toBe(1);
    tracker.daysChanged(history, [history.days[0]]);
    flushSync();
    expect(runs).toBe(2);
    stop();
  });
});

describe('WorkspaceTracker warming', () => {
  it('works out every day text in slices, and the texts are the ones used afterwards', () => {
    const { holder, tracker } = watched();
    const queue: Array<() => void> = [];
    tracker.warm(0, (next) => queue.push(next));
    let slices = 0;
    while (queue.length > 0 && slices < 100) {
      queue.shift()!();
      slices++;
    }
    expect(slices).toBeGreaterThan(1);
    // A warmed text is kept: a day changed behind the tracker's back still shows what was warmed.
    const warmed = stringifyJson(holder.ws.histories[0].days[1]);
    holder.ws.histories[0].days[1].transactions.length = 0;
    expect(tracker.history(0)?.days[1]).toBe(warmed);
    tracker.stopTracking();
    tracker.warm(0, (next) => queue.push(next));
    queue.shift()!();
    expect(queue).toEqual([]);
  });
});

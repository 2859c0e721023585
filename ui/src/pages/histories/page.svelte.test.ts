import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { listConfirmationsAhead } from '../../dialogs/quick';
import { SAVE_DELAY_MS } from '../../lib/autosave';
import { setTransport } from '../../lib/bridge';
import { parseJson, stringifyJson } from '../../lib/json';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { UiStore } from '../../lib/store.svelte';
import type { DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, HistoryDay } from '../../lib/types';
import { entry, ids, workspace } from './histories.testkit';
import { HistoriesController } from './page.svelte';
import { BALANCES_PAUSE_MS } from './table';

// The list made ahead is the real one; the test sees when it was asked for and how it is stopped.
vi.mock('../../dialogs/quick', async (original) => {
  const real = await original<typeof import('../../dialogs/quick')>();
  return { ...real, listConfirmationsAhead: vi.fn(real.listConfirmationsAhead) };
});

/**
 * A shell over the testkit's workspace, where "Other" has a day of the same date as "H" and an
 * entry of the same id. `balances` answers one row per entry with its amount, or fails with
 * `failure`. The file dialogs choose /in.csv and /out.csv.
 */
function shell() {
  const asked: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const state = { failure: undefined as string | undefined };
  const ok = (value: unknown) => stringifyJson({ ok: value });
  setTransport(async (command, payload) => {
    if (command === 'app_info') return ok({ dataDir: '/d', outputDir: '/o', version: '0' });
    if (command === 'dialog.open') return ok('/in.csv');
    if (command === 'dialog.save') return ok('/out.csv');
    const cmd = JSON.parse(payload.cmd) as string;
    const args = parseJson(payload.args) as Record<string, unknown>;
    if (cmd === 'saveWorkspace' || cmd === 'saveWorkspaceChanges') return ok(cmd === 'saveWorkspaceChanges' || null);
    asked.push({ cmd, args });
    if (cmd === 'spec') return ok(TEST_SPEC);
    if (cmd === 'loadWorkspace') {
      const ws = workspace();
      ws.histories[1].days = [{ date: '2025-03-07', transactions: [entry(0, 'MT900', { amount: '7' })] }];
      return ok({ path: 'p', warning: null, workspace: ws });
    }
    if (cmd === 'balances') {
      if (state.failure !== undefined) return stringifyJson({ error: state.failure });
      const days = (args.history as AccountHistory).days;
      return ok(days.flatMap((day) => day.transactions.map((t) => ({ id: t.id, date: day.date, amount: t.amount }))));
    }
    if (cmd === 'readText') return ok('csv rows');
    // The engine appends the file's day; its entry repeats id 0 of a held day.
    if (cmd === 'importHistoryCsv') {
      const sent = args.history as AccountHistory;
      return ok({ history: { ...sent, days: [...sent.days, { date: '2025-03-09', transactions: [entry(0)] }] }, added: 1 });
    }
    if (cmd === 'exportHistoryCsv') return ok('csv of H');
    if (cmd === 'writeText') return ok(null);
    return stringifyJson({ error: `unknown ${cmd}` });
  });
  return { asked, state, balances: () => asked.filter((call) => call.cmd === 'balances') };
}

describe('the Account Histories page', () => {
  let stop: (() => void) | undefined;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    stop?.();
    stop = undefined;
    vi.useRealTimers();
    vi.mocked(listConfirmationsAhead).mockClear();
    setTransport(undefined);
  });

  /** The store started on history "H", and the page built over it as the component builds it. */
  async function shown() {
    const calls = shell();
    const store = new UiStore();
    await store.init();
    let page!: HistoriesController;
    const root = $effect.root(() => {
      page = new HistoriesController(store);
    });
    stop = () => {
      root();
      page.dispose();
      store.dispose();
    };
    flushSync();
    const h = store.findHistory('H')!;
    const change = (write: (days: HistoryDay[], edit: DaysEdit) => void) => {
      store.changeDays(h, (edit) => write(h.days, edit));
      flushSync();
    };
    return { store, page, h, change, ...calls };
  }

  it('asks the balances after a pause, again only for a change that can move a figure, and shows them for their own history', async () => {
    const { store, page, h, change, balances } = await shown();
    expect([store.day, page.balanceRows.size]).toEqual(['2025-03-05', 0]);
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect(balances()).toHaveLength(1);
    expect(page.balanceRows.get('3')?.amount).toBe('1');

    // The description moves no figure; an amount does.
    h.description = 'typed';
    flushSync();
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect(balances()).toHaveLength(1);
    change((days, edit) => (edit.entry(days[1], days[1].transactions[0]).amount = '5'));
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS - 1);
    expect(balances()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(page.balanceRows.get('3')?.amount).toBe('5');

    // Another history of the same date and ids shows none of H's figures until its own arrive.
    store.day = '2025-03-07';
    flushSync();
    expect(page.balanceRows.get('0')?.amount).toBe('1');
    page.chooseHistory('Other');
    flushSync();
    expect([store.day, page.balanceRows.size]).toEqual(['2025-03-07', 0]);
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect(page.balanceRows.get('0')?.amount).toBe('7');
  });

  it('says why balances failed and asks the same again at the next change; nothing is asked once the page is torn down', async () => {
    const { store, page, h, change, state, balances } = await shown();
    state.failure = 'the engine stopped';
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect([store.status, page.balanceRows.size]).toEqual(['the engine stopped', 0]);

    state.failure = undefined;
    h.description = 'typed';
    flushSync();
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect(balances()).toHaveLength(2);
    expect(page.balanceRows.get('3')?.amount).toBe('1');

    change((days, edit) => (edit.entry(days[1], days[1].transactions[0]).amount = '5'));
    stop!();
    stop = undefined;
    await vi.advanceTimersByTimeAsync(BALANCES_PAUSE_MS);
    expect(balances()).toHaveLength(2);
  });

  it('lists the confirmations ahead once the days stay unchanged for the save pause, and stops it once they change or another history is shown', async () => {
    const { store, page, h, change } = await shown();
    const listed = vi.mocked(listConfirmationsAhead);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
    change((days, edit) => edit.day(days[1]).transactions.push(entry(4)));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
    expect(listed).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(listed).toHaveBeenCalledTimes(1);
    const [, history, version, stale] = listed.mock.calls[0];
    expect([history, version, stale()]).toEqual([h, store.daysVersion(h), false]);
    // Another history shown stops it; so does a change of the days, before the page has seen it.
    page.chooseHistory('Other');
    flushSync();
    expect(stale()).toBe(true);
    page.chooseHistory('H');
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    const again = listed.mock.calls[1][3];
    store.changeDays(h, (edit) => edit.day(h.days[1]).transactions.pop());
    expect([listed.mock.calls[1][1], again()]).toEqual([h, true]);
  });

  it('keeps the selection to its day: pasted entries are selected, entries moved to another day leave it', async () => {
    const { store, page, h } = await shown();
    store.day = '2025-03-07';
    flushSync();
    page.press(0, { shift: false, toggle: false, secondary: false });
    page.press(1, { shift: true, toggle: false, secondary: false });
    page.copy();
    page.paste();
    flushSync();
    expect([ids(page.entries), page.selection.keys, store.status]).toEqual([[0, 1, 2, 4, 5], [4, 5], 'Copied 2 entries']);

    page.openPrompt('move');
    page.prompt!.text = '31/02/2025';
    page.submitPrompt();
    expect(page.promptRefused).toMatch(/^"31\/02\/2025" is not a date/);
    page.prompt!.text = '05/03/2025';
    page.submitPrompt();
    flushSync();
    expect([page.prompt, ids(page.entries), page.selection.keys]).toEqual([undefined, [0, 1, 2], []]);
    expect(ids(h.days.find((day) => day.date === '2025-03-05')!.transactions)).toEqual([3, 4, 5]);

    page.select([0]);
    store.day = '2025-03-05';
    flushSync();
    expect(page.selection.keys).toEqual([]);
  });

  it('imports a file into the shown history through the store, fresh ids settled, and exports the history as it stands', async () => {
    const { store, page, asked } = await shown();
    await page.importEntries();
    flushSync();
    expect(store.status).toBe('Imported 1 entries');
    const held = store.findHistory('H')!;
    expect(Object.isFrozen(held.days)).toBe(true);
    expect(held.days.map((day) => [day.date, ids(day.transactions)])).toEqual([
      ['2025-03-07', [0, 1, 2]],
      ['2025-03-05', [3]],
      ['2025-03-09', [4]],
    ]);
    expect(page.days.map((day) => day.date)).toEqual(['2025-03-05', '2025-03-07', '2025-03-09']);

    await page.exportEntries();
    expect(store.status).toBe('Exported to /out.csv');
    const files = asked.filter((call) => call.cmd !== 'balances').slice(2);
    expect(files.map((call) => call.cmd)).toEqual(['readText', 'importHistoryCsv', 'exportHistoryCsv', 'writeText']);
    expect(files[0].args).toEqual({ path: '/in.csv' });
    expect((files[2].args.history as AccountHistory).days.map((day) => ids(day.transactions))).toEqual([[0, 1, 2], [3], [4]]);
    expect(files[3].args).toEqual({ path: '/out.csv', text: 'csv of H' });
  });
});

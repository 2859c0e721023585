import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { markUsed, resetUsed, toggleUsed } from './generation';
import { stringifyJson } from './json';
import { WorkspaceTracker } from './tracking.svelte';
import type { Account, Integer, Workspace } from './types';

// The marks live in the store's reactive workspace: what matters is what the state holds after
// each change, so the accounts here are reactive state as the page's are.
function reactiveAccount(used?: Integer[]): Account {
  const holder = $state({ account: { bic: 'KAVRGB20', number: '1', currency: 'GBP', history: 'H', ...(used ? { used } : {}) } as Account });
  return holder.account;
}

describe('generated marks on reactive accounts', () => {
  it.each<{ name: string; start?: Integer[]; ticks: Integer[]; used: string[] }>([
    { name: 'the first tick of an account without a list', ticks: [3], used: ['3'] },
    { name: 'two ticks of an account without a list', ticks: [3, 5], used: ['3', '5'] },
    { name: 'a tick on an empty list', start: [], ticks: [4], used: ['4'] },
    { name: 'a second tick of one id clears it', start: [1], ticks: [2, 2], used: ['1'] },
    { name: 'a BigInt id and its number are one id', start: [9007199254740993n], ticks: [9007199254740993n], used: [] },
  ])('toggleUsed: $name', ({ start, ticks, used }) => {
    const account = reactiveAccount(start);
    for (const id of ticks) toggleUsed(account, id);
    expect((account.used ?? []).map(String)).toEqual(used);
  });

  it('markUsed records the first generated entry of an account without a list', () => {
    const account = reactiveAccount();
    const ws = { environments: [{ name: 'E', users: [{ name: 'u', accounts: [account] }] }] } as unknown as Workspace;
    markUsed(ws, [{ environment: 'E', user: 'u', account: 'KAVRGB20/1', id: 7 }]);
    expect((account.used ?? []).map(String)).toEqual(['7']);
  });

  // Two environments of one name, a user of one name in each, and two accounts of one key: the
  // marks land where the first of each is, as a lookup of that account finds it.
  const account = (number: string, used?: Integer[]) => ({ bic: 'B', number, currency: 'GBP', history: 'H', ...(used ? { used } : {}) });
  const workspace = () => {
    const holder = $state({
      ws: {
        environments: [
          { name: 'E', users: [{ name: 'u', accounts: [account('1', [1, 9007199254740993n]), account('2'), account('1', [5])] }] },
          { name: 'E', users: [{ name: 'v', accounts: [account('3')] }] },
          { name: 'F', users: [{ name: 'u', accounts: [account('1', [4])] }] },
        ],
      } as unknown as Workspace,
    });
    return holder.ws;
  };
  const marks = (ws: Workspace) =>
    ws.environments.map((env) => env.users.map((user) => user.accounts.map((a) => (a.used === undefined ? '-' : a.used.map(String).join(',')))));
  const to = (environment: string, user: string, number: string, id: Integer) => ({ environment, user, account: `B/${number}`, id });

  it.each<{ name: string; messages: ReturnType<typeof to>[]; marks: string[][][] }>([
    {
      name: 'in order, each id once, an id already marked (a BigInt and its number alike) kept where it was',
      messages: [to('E', 'u', '1', 3), to('E', 'u', '1', 1), to('E', 'u', '1', 3), to('E', 'u', '1', 9007199254740993n), to('E', 'u', '1', 2)],
      marks: [[['1,9007199254740993,3,2', '-', '5']], [['-']], [['4']]],
    },
    {
      name: 'several accounts and users in one run, each with its own list',
      messages: [to('E', 'u', '2', 0), to('F', 'u', '1', 6), to('E', 'u', '2', 8), to('F', 'u', '1', 4)],
      marks: [[['1,9007199254740993', '0,8', '5']], [['-']], [['4,6']]],
    },
    {
      name: 'an account, user or environment not found (or a user only in a later environment of the name) is skipped',
      messages: [to('E', 'u', '7', 1), to('E', 'x', '1', 1), to('G', 'u', '1', 1), to('E', 'v', '3', 1)],
      marks: [[['1,9007199254740993', '-', '5']], [['-']], [['4']]],
    },
  ])('markUsed: $name', ({ messages, marks: expected }) => {
    const ws = workspace();
    markUsed(ws, messages);
    expect(marks(ws)).toEqual(expected);
  });

  it('every change of the marks reaches what shows them and the text that is saved', () => {
    const holder = $state({ ws: workspace() });
    const tracker = new WorkspaceTracker(() => holder.ws, () => {});
    tracker.start();
    const [first, , other] = holder.ws.environments[0].users[0].accounts;
    const shown: string[] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        shown.push(`${first.used?.map(String).join(',')} | ${other.used?.map(String).join(',')}`);
      });
    });
    flushSync();
    const steps: Array<[() => void, string]> = [
      [() => markUsed(holder.ws, [to('E', 'u', '1', 3), to('E', 'u', '1', 1)]), '1,9007199254740993,3 | 5'],
      [() => toggleUsed(first, 9007199254740993n), '1,3 | 5'],
      [() => toggleUsed(first, 8), '1,3,8 | 5'],
      [() => markUsed(holder.ws, [to('E', 'u', '1', 8), to('E', 'u', '1', 12345678901234567890n)]), '1,3,8,12345678901234567890 | 5'],
      [() => toggleUsed(first, 1), '3,8,12345678901234567890 | 5'],
      [() => resetUsed([first]), ' | 5'],
      [() => toggleUsed(first, 4), '4 | 5'],
    ];
    for (const [step, marks] of steps) {
      step();
      flushSync();
      expect(shown.at(-1)).toBe(marks);
      expect(tracker.text()).toBe(stringifyJson($state.snapshot(holder.ws)));
    }
    expect(tracker.text()).toContain('"used":[4]');
    stop();
    tracker.stopTracking();
  });
});

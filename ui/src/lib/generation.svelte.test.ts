import { describe, expect, it } from 'vitest';
import { markUsed, toggleUsed } from './generation';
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
});

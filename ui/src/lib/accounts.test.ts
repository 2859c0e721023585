import { describe, expect, it } from 'vitest';
import { accountCounts, accountKey, accountsUsing, findAccount } from './accounts';
import { emptyWorkspace, type Workspace } from './types';

const ws: Workspace = {
  ...emptyWorkspace,
  environments: [
    { name: 'UAT', users: [{ name: 'ann', accounts: [{ bic: 'B1', number: '1', currency: 'GBP', history: 'H' }, { bic: 'B1', number: '2', currency: 'EUR', history: 'G' }] }] },
    { name: 'SIT', users: [{ name: 'ann', accounts: [{ bic: 'B1', number: '1', currency: 'USD', history: 'H' }] }] },
  ],
};

describe('accounts by key', () => {
  it.each([
    ['the account of that environment and user', 'SIT', 'ann', 'B1/1', 'USD'],
    ['another account of the same user', 'UAT', 'ann', 'B1/2', 'EUR'],
    ['no such environment', 'PROD', 'ann', 'B1/1', undefined],
    ['no such user', 'UAT', 'bob', 'B1/1', undefined],
    ['no such key', 'UAT', 'ann', 'B1/3', undefined],
  ])('finds %s', (_name, environment, user, key, currency) => {
    expect(findAccount(ws, environment, user, key)?.currency).toBe(currency);
  });

  it('names an account by BIC and number, lists the accounts of a history in workspace order and counts them', () => {
    expect(accountKey({ bic: 'KAVRGB20', number: '12/3' })).toBe('KAVRGB20/12/3');
    expect(accountsUsing(ws, 'H')).toEqual([
      { environment: 'UAT', user: 'ann', account: 'B1/1' },
      { environment: 'SIT', user: 'ann', account: 'B1/1' },
    ]);
    expect(accountsUsing(ws, 'none')).toEqual([]);
    const counts = accountCounts(ws);
    expect([counts.get('H'), counts.get('none')]).toEqual([2, undefined]);
  });
});

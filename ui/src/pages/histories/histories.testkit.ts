// Shared fixtures of the Account Histories page's rule tests: a small history of debits, a credit
// and a statement, a workspace whose accounts name it, and day edits made on plain days in place.
import type { DaysChange, DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, Transaction, Workspace } from '../../lib/types';

export const entry = (id: number, mt = 'MT900', extra: Partial<Transaction> = {}): Transaction => ({ id, mt, template: 't', amount: '1', fields: {}, ...extra });

export function history(): AccountHistory {
  return {
    name: 'H',
    description: '',
    days: [
      { date: '2025-03-07', transactions: [entry(0), entry(1, 'MT910'), entry(2, 'MT940', { items: [0, 1] })] },
      { date: '2025-03-05', transactions: [entry(3)] },
    ],
  };
}

export function workspace(): Workspace {
  const account = (number: string, h: string) => ({ bic: 'B', number, currency: 'GBP', history: h });
  return {
    format: 1,
    environments: [{ name: 'E', users: [{ name: 'u', accounts: [account('1', 'H'), account('2', 'H'), account('3', 'Other')] }] }],
    histories: [history(), { name: 'Other', days: [] }],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

export const ids = (list: readonly Transaction[]) => list.map((e) => e.id);

// The rules write a test's plain days in place, where the store writes copies of held days.
export const inPlace = (h: AccountHistory): DaysEdit => ({ days: h.days, day: (d) => d, entry: (_d, e) => e });
export const changeIn = (h: AccountHistory): DaysChange => (change) => change(inPlace(h));

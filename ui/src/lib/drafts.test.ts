import { describe, expect, it } from 'vitest';
import { entryDraft, entryRef, findEntry, newSeed, startingTags } from './drafts';
import type { Workspace } from './types';

const ws: Workspace = {
  format: 1,
  environments: [
    { name: 'E1', users: [{ name: 'u1', accounts: [{ bic: 'B1', number: '1', currency: 'GBP', history: 'Other' }] }] },
    { name: 'E2', users: [{ name: 'u2', accounts: [{ bic: 'B2', number: '2', currency: 'EUR', history: 'H' }] }] },
  ],
  histories: [{ name: 'H', days: [{ date: '2024-01-01', transactions: [{ id: 1 }] }, { date: '2024-01-02', transactions: [{ id: 2 }] }] }],
  templates: [],
  parameters: [],
  settings: { outputFolder: '', statementStart: 1, seed: 1, trailer: false, padSequence: false },
};

describe('drafts', () => {
  it('starts from the template tags, else the default tags, else none', () => {
    expect(startingTags({ tags: ['20', '32A'] }, ['20'])).toEqual(['20', '32A']);
    expect(startingTags(undefined, ['20', '25'])).toEqual(['20', '25']);
    expect(startingTags(undefined, undefined)).toEqual([]);
  });

  it('previews entry mode through the first account using the history, else through none', () => {
    expect(entryRef(ws, 'H', 2)).toEqual({ history: 'H', id: 2, environment: 'E2', user: 'u2', account: 'B2/2' });
    expect(entryRef(ws, 'Unused', 3)).toEqual({ history: 'Unused', id: 3, environment: '', user: '', account: '' });
  });

  it('copies the entry into the draft, its lines from its reported items', () => {
    const fields = { '20_Component1': { value: 'REF' } };
    const entry = { id: 5, mt: 'MT940', template: 'T', items: [1, 2, 3], fields };
    const draft = entryDraft(entry, { tags: ['20', '61'] }, ['20']);
    expect(draft).toEqual({ mt: 'MT940', tags: ['20', '61'], lines: 3, fields, template: 'T', autoBalance: false });
    expect(draft.fields).not.toBe(fields);
    expect(entryDraft({ id: 6, mt: 'MT900', template: 'X', fields: {} }, undefined, ['20']).lines).toBe(0);
  });

  it('finds an entry in any day, by the digits of its id', () => {
    expect(findEntry(ws.histories[0], 2n)?.id).toBe(2);
    expect(findEntry(ws.histories[0], 9)).toBeUndefined();
    expect(findEntry(undefined, 1)).toBeUndefined();
  });

  it('draws seeds from 0 to 999,999,999', () => {
    expect(newSeed(() => 0)).toBe(0);
    expect(newSeed(() => 0.9999999999)).toBe(999_999_999);
  });
});

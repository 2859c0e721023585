import { describe, expect, it } from 'vitest';
import { UiStore } from '../../lib/store.svelte';
import type { Account } from '../../lib/types';
import { formProblem } from './data';
import { DataDesigner, type CsvCalls } from './designer.svelte';

const account = (number: string): Account => ({ bic: 'KAVRGB20', number, currency: 'GBP', history: 'H' });

/** A store with two environments, two users in the first, and a designer over it. */
function fixture(calls: Partial<CsvCalls> = {}, answer = true) {
  const store = new UiStore();
  store.ws.environments = [
    { name: 'UAT', receiverBic: '', users: [{ name: 'ann', accounts: [account('1'), account('2')] }, { name: 'bob', accounts: [account('3')] }] },
    { name: 'PROD', receiverBic: '', users: [] },
  ];
  store.env = 'UAT';
  store.user = 'ann';
  const asked: string[] = [];
  const csv: CsvCalls = {
    pickFile: async () => '/in.csv',
    pickSavePath: async () => '/out.csv',
    readText: async () => 'csv',
    writeText: async () => null,
    importAccounts: async () => [account('9')],
    importDataset: async () => ({ environments: [], added: 0 }),
    exportCsv: async () => 'csv',
    ...calls,
  };
  const designer = new DataDesigner(store, csv, async (question) => (asked.push(question), answer));
  return { store, designer, asked };
}

const none = { shift: false, toggle: false };

describe('the Data Designer’s page state', () => {
  it('keeps a selection of accounts to its user: choosing another user, and coming back, starts afresh', () => {
    const { designer } = fixture();
    designer.press(1, none);
    expect(designer.selected.map((a) => a.number)).toEqual(['2']);
    expect(designer.form.number).toBe('2');
    designer.setTree({ env: 'UAT', user: 'bob' });
    expect(designer.selection.keys).toEqual([]);
    designer.setTree({ env: 'UAT', user: 'ann' });
    expect(designer.selection.keys).toEqual([]);
  });

  it('looks accounts up by their keys as they are now: after an edit, an addition and a removal', () => {
    const { store, designer } = fixture();
    const accounts = store.ws.environments[0].users[0].accounts;
    designer.press(1, none);
    // Updated in place, as the form's Update does: the row keeps its place under its new key.
    Object.assign(accounts[1], { number: '5' });
    expect(designer.selected).toEqual([]);
    designer.press(1, none);
    expect([designer.selection.keys, designer.form.number]).toEqual([['KAVRGB20/5'], '5']);
    expect(formProblem({ ...designer.form, number: '1' }, designer.accounts, false, 'KAVRGB20/5')).toBe('This account already exists for the user');
    expect(formProblem({ ...designer.form, number: '2' }, designer.accounts, false, 'KAVRGB20/5')).toBeUndefined();
    accounts.push(account('7'));
    designer.press(0, none);
    designer.press(2, { shift: true, toggle: false });
    expect(designer.selected.map((a) => a.number)).toEqual(['1', '5', '7']);
    store.ws.environments[0].users[0].accounts = accounts.filter((a) => a.number !== '5');
    expect(designer.selected.map((a) => a.number)).toEqual(['1', '7']);
  });

  it.each([
    ['a free name renames and keeps the environment selected', ' SIT ', 'SIT', ['SIT', 'PROD']],
    ['a name another environment has is refused and shown back', 'PROD', 'UAT', ['UAT', 'PROD']],
    ['an empty name is refused', '  ', 'UAT', ['UAT', 'PROD']],
  ])('environment name: %s', (_name, typed, shown, names) => {
    const { store, designer } = fixture();
    designer.setTree({ env: 'UAT', user: undefined });
    expect(designer.commitEnvironmentName(typed)).toBe(shown);
    expect([store.ws.environments.map((e) => e.name), store.env]).toEqual([names, shown]);
  });

  it('removes the selected user only once the question is answered yes', async () => {
    const declined = fixture({}, false);
    await declined.designer.removeSelected();
    expect(declined.asked).toEqual(['Remove the user "ann" and their 2 accounts?']);
    expect(declined.store.ws.environments[0].users).toHaveLength(2);
    const accepted = fixture();
    await accepted.designer.removeSelected();
    expect([accepted.store.ws.environments[0].users.map((u) => u.name), accepted.store.user]).toEqual([['bob'], undefined]);
  });

  it('lets no rename or second import start while an import is under way', async () => {
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    let reads = 0;
    const { store, designer } = fixture({ readText: async () => (reads++, await held, 'csv') });
    const first = designer.importCsv('accounts');
    await Promise.resolve();
    expect(designer.importing).toBe(true);
    designer.startRename({ kind: 'user', environment: 'UAT', user: 'ann', text: 'ann' });
    await designer.importCsv('dataset');
    expect([designer.rename, reads]).toEqual([undefined, 1]);
    release();
    await first;
    expect(designer.importing).toBe(false);
    expect(store.status).toBe('Imported 1 accounts into ann');
    expect(store.ws.environments[0].users[0].accounts.map((a) => a.number)).toEqual(['1', '2', '9']);
  });

  it('says where an export went, and nothing when its file choice is cancelled', async () => {
    const exported = fixture();
    await exported.designer.exportCsv('accounts');
    expect(exported.store.status).toBe('Exported to /out.csv');
    const cancelled = fixture({ pickSavePath: async () => undefined });
    await cancelled.designer.exportCsv('dataset');
    expect(cancelled.store.status).toBe('Ready');
  });
});

import { describe, expect, it } from 'vitest';
import type { Account, Environment, User, Workspace } from '../../lib/types';
import { emptySelection, pressRow, type RowSelection } from '../../widgets/selection';
import {
  accountLayout,
  accountsToReset,
  applyForm,
  BATCH_EDIT,
  commitRename,
  currencyChoices,
  emptyForm,
  expandOnSelect,
  formForSelection,
  formProblem,
  indexAccounts,
  generateMenu,
  generatedText,
  entryCounts,
  historyChoices,
  menuPlace,
  mergeAccounts,
  newEnvironmentName,
  newUserName,
  removeFromTree,
  resetForm,
  runExport,
  runImport,
  showProblem,
  treeRemovalQuestion,
  type AccountForm,
  type ImportSteps,
  type Rename,
} from './data';

const account = (bic: string, number: string, currency = 'GBP', history = 'H1', used: number[] = []): Account => ({ bic, number, currency, history, used });

function workspace(): Workspace {
  return {
    format: 1,
    environments: [
      {
        name: 'SIT',
        receiverBic: '',
        users: [
          { name: 'ann', accounts: [account('KAVRGB20XXX', '1', 'GBP', 'H1', [1, 2]), account('KAVRGB20XXX', '2', 'EUR', 'H2', [3])] },
          { name: 'bob', accounts: [account('MRDNDEF0', '9', 'GBP', 'H1', [4])] },
        ],
      },
      { name: 'UAT', users: [{ name: 'cy', accounts: [account('KAVRGB20', '5', 'USD', 'H1', [5])] }] },
    ],
    histories: [
      { name: 'H1', days: [{ date: '2025-01-01', transactions: [{ id: 1 }, { id: 2 }] }, { date: '2025-01-02', transactions: [{ id: 3 }] }] },
      { name: 'H2', days: [{ date: '2025-01-01', transactions: [] }] },
    ],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

const ann = (ws: Workspace) => ws.environments[0].users[0];

describe('new names', () => {
  it('numbers repeats of the new environment and the new user', () => {
    const ws = workspace();
    expect(newEnvironmentName(ws)).toBe('New environment');
    ws.environments.push({ name: 'New environment', users: [] });
    expect(newEnvironmentName(ws)).toBe('New environment 2');
    const env: Environment = { name: 'E', users: [] };
    const first = newUserName(env);
    env.users.push({ name: first, accounts: [] });
    expect(newUserName(env)).toBe(`${first} 2`);
  });

  it('expands an environment the first time it is selected only', () => {
    let state = expandOnSelect(new Set(), new Set(), 'SIT');
    expect([...state.expanded]).toEqual(['SIT']);
    state.expanded.delete('SIT'); // the user collapses it
    state = expandOnSelect(state.expanded, state.seen, 'UAT');
    state = expandOnSelect(state.expanded, state.seen, 'SIT');
    expect([...state.expanded]).toEqual(['UAT']);
  });
});

describe('rename', () => {
  const sel = { env: 'SIT', user: 'ann' };
  it.each<[string, Rename, { envs: string[]; users: string[]; selection?: { env?: string; user?: string } }]>([
    ['commits a trimmed new name and follows the selection', { kind: 'environment', environment: 'SIT', text: '  SIT-2 ' }, { envs: ['SIT-2', 'UAT'], users: ['ann', 'bob'], selection: { env: 'SIT-2', user: 'ann' } }],
    ['keeps the name on a taken one', { kind: 'environment', environment: 'SIT', text: 'UAT' }, { envs: ['SIT', 'UAT'], users: ['ann', 'bob'] }],
    ['keeps the name on spaces', { kind: 'environment', environment: 'SIT', text: '   ' }, { envs: ['SIT', 'UAT'], users: ['ann', 'bob'] }],
    ['changes nothing when the environment is gone', { kind: 'environment', environment: 'Gone', text: 'X' }, { envs: ['SIT', 'UAT'], users: ['ann', 'bob'] }],
    ['renames a user and the selected user name', { kind: 'user', environment: 'SIT', user: 'ann', text: 'anne' }, { envs: ['SIT', 'UAT'], users: ['anne', 'bob'], selection: { env: 'SIT', user: 'anne' } }],
    ['keeps a user name taken in the same environment', { kind: 'user', environment: 'SIT', user: 'ann', text: 'bob' }, { envs: ['SIT', 'UAT'], users: ['ann', 'bob'] }],
    ['allows a user name used in another environment', { kind: 'user', environment: 'SIT', user: 'bob', text: 'cy' }, { envs: ['SIT', 'UAT'], users: ['ann', 'cy'], selection: { env: 'SIT', user: 'ann' } }],
    ['accepts the unchanged name', { kind: 'environment', environment: 'SIT', text: 'SIT' }, { envs: ['SIT', 'UAT'], users: ['ann', 'bob'], selection: { env: 'SIT', user: 'ann' } }],
  ])('%s', (_name, rename, want) => {
    const ws = workspace();
    const outcome = commitRename(ws, rename, sel);
    expect(ws.environments.map((e) => e.name)).toEqual(want.envs);
    expect(ws.environments[0].users.map((u) => u.name)).toEqual(want.users);
    expect(outcome?.selection).toEqual(want.selection);
  });

  it('renaming another environment leaves the selection and expands the new name', () => {
    const outcome = commitRename(workspace(), { kind: 'environment', environment: 'UAT', text: 'Pre' }, sel);
    expect(outcome).toEqual({ selection: sel, expand: 'Pre' });
  });
});

describe('tree removal', () => {
  it('asks with the counts, never put into singular', () => {
    const ws = workspace();
    expect(treeRemovalQuestion(ws.environments[0], ann(ws))).toBe('Remove the user "ann" and their 2 accounts?');
    expect(treeRemovalQuestion(ws.environments[1], undefined)).toBe('Remove the environment "UAT" with 1 users and 1 accounts?');
  });

  it('removes the user, or the environment selecting the first one left', () => {
    const ws = workspace();
    expect(removeFromTree(ws, { env: 'SIT', user: 'ann' })).toEqual({ env: 'SIT', user: undefined });
    expect(ws.environments[0].users.map((u) => u.name)).toEqual(['bob']);
    expect(removeFromTree(ws, { env: 'SIT', user: undefined })).toEqual({ env: 'UAT', user: undefined });
    expect(removeFromTree(ws, { env: 'UAT', user: undefined })).toEqual({ env: undefined, user: undefined });
    expect(ws.environments).toEqual([]);
  });
});

describe('account form', () => {
  const form = (bic: string, number: string, history = 'H1'): AccountForm => ({ bic, number, currency: 'GBP', history });
  it.each<[string, AccountForm, string | undefined, string | undefined]>([
    ['lower-case 11-character BIC', form('mrdndef0xxx', '77'), undefined, undefined],
    ['8-character BIC without branch', form('MRDNDEF0', '77'), undefined, undefined],
    ['9-character BIC', form('MRDNDEF0X', '77'), undefined, 'BIC: 8 or 11 characters (4!a2!a2!c[3!c])'],
    ['digits in the bank code', form('MRD1DEF0', '77'), undefined, 'BIC: 8 or 11 characters (4!a2!a2!c[3!c])'],
    ['empty number', form('MRDNDEF0', '  '), undefined, 'Account number: 1 to 35 characters'],
    ['35 characters', form('MRDNDEF0', '1'.repeat(35)), undefined, undefined],
    ['36 characters', form('MRDNDEF0', '1'.repeat(36)), undefined, 'Account number: 1 to 35 characters'],
    ['no history', form('MRDNDEF0', '77', ''), undefined, 'Choose an account history'],
    ['key of another account, typed in lower case', form(' kavrgb20xxx', '2 '), undefined, 'This account already exists for the user'],
    ['the one account being edited', form('KAVRGB20XXX', '2'), 'KAVRGB20XXX/2', undefined],
    ['editing one account onto the key of another', form('KAVRGB20XXX', '2'), 'KAVRGB20XXX/1', 'This account already exists for the user'],
  ])('%s', (_name, values, editing, want) => {
    expect(formProblem(values, indexAccounts(ann(workspace()).accounts), false, editing)).toBe(want);
  });

  it('has no problem in batch mode and shows one only while BIC or number holds text', () => {
    expect(formProblem(form(BATCH_EDIT, BATCH_EDIT, ''), indexAccounts(ann(workspace()).accounts), true, undefined)).toBeUndefined();
    expect(showProblem(emptyForm(), 'BIC: 8 or 11 characters (4!a2!a2!c[3!c])')).toBe(false);
    expect(showProblem(form('', '1'), 'BIC: 8 or 11 characters (4!a2!a2!c[3!c])')).toBe(true);
  });

  it.each<[string, Account[], Partial<AccountForm>]>([
    ['one account fills the form', [account('B', '1', 'EUR', 'H2')], { bic: 'B', number: '1', currency: 'EUR', history: 'H2' }],
    ['shared values stay', [account('B', '1', 'EUR', 'H2'), account('B', '2', 'EUR', 'H2')], { bic: BATCH_EDIT, number: BATCH_EDIT, currency: 'EUR', history: 'H2' }],
    ['different currencies show "(unchanged)"', [account('B', '1', 'EUR', 'H2'), account('B', '2', 'GBP', 'H2')], { currency: '', history: 'H2' }],
    ['different histories show "(unchanged)"', [account('B', '1', 'EUR', 'H1'), account('B', '2', 'EUR', 'H2')], { currency: 'EUR', history: '' }],
    ['an empty selection keeps the form', [], { bic: 'typed', number: '42', currency: 'CHF', history: 'H1' }],
  ])('%s', (_name, accounts, want) => {
    expect(formForSelection(accounts, { bic: 'typed', number: '42', currency: 'CHF', history: 'H1' })).toMatchObject(want);
  });

  // A batch edit belongs to no account: once nothing is selected (another user chosen, the
  // batch removed) the opening form comes back, so "Add" never stores "(Batch edit)" values or
  // the empty "(unchanged)" currency.
  it('a batch edit gives way to the opening form when the selection empties', () => {
    const batch = formForSelection([account('B', '1', 'EUR', 'H1'), account('B', '2', 'GBP', 'H2')], emptyForm());
    expect(batch).toEqual({ bic: BATCH_EDIT, number: BATCH_EDIT, currency: '', history: '' });
    expect(formForSelection([], batch)).toEqual(emptyForm());
  });

  it('offers "(unchanged)" in batch mode and keeps a currency or history the lists lack', () => {
    expect(currencyChoices(['EUR', 'GBP'], 'GBP', true).map((c) => c.value)).toEqual(['', 'EUR', 'GBP']);
    expect(currencyChoices(['EUR', 'GBP'], 'XYZ', false).map((c) => c.value)).toEqual(['XYZ', 'EUR', 'GBP']);
    // Outside batch mode an empty currency is shown as what it is, never as the first code.
    expect(currencyChoices(['EUR', 'GBP'], '', false).map((c) => c.value)).toEqual(['', 'EUR', 'GBP']);
    const ws = workspace();
    expect(historyChoices(ws.histories, 'H1', false).map((c) => c.label)).toEqual(['H1 (2 days)', 'H2 (1 day)']);
    expect(historyChoices(ws.histories, 'Gone', true).map((c) => c.value)).toEqual(['', 'Gone', 'H1', 'H2']);
  });

  it('counts generated marks against the entries of the history, 0 when it is missing', () => {
    const counts = entryCounts(workspace().histories);
    expect(generatedText(account('B', '1', 'GBP', 'H1', [1, 2]), counts)).toBe('2 / 3');
    expect(generatedText({ bic: 'B', number: '1', currency: 'GBP', history: 'Gone' }, counts)).toBe('0 / 0');
  });
});

describe('Add and Update', () => {
  it('adds a new account with the cleaned values and no marks', () => {
    const user = ann(workspace());
    const outcome = applyForm(user, { bic: ' mrdndef0 ', number: ' 77 ', currency: 'CHF', history: 'H2' }, []);
    expect(outcome).toEqual({ kind: 'added', key: 'MRDNDEF0/77' });
    expect(user.accounts.at(-1)).toEqual({ bic: 'MRDNDEF0', number: '77', currency: 'CHF', history: 'H2', used: [] });
  });

  it('updates the one selected account, keeping its marks, and answers its new key', () => {
    const user = ann(workspace());
    const outcome = applyForm(user, { bic: 'KAVRGB20XXX', number: '3', currency: 'EUR', history: 'H1' }, ['KAVRGB20XXX/1']);
    expect(outcome).toEqual({ kind: 'updated', key: 'KAVRGB20XXX/3' });
    expect(user.accounts[0]).toEqual({ bic: 'KAVRGB20XXX', number: '3', currency: 'EUR', history: 'H1', used: [1, 2] });
  });

  it('does nothing while the form has a problem', () => {
    const user = ann(workspace());
    const before = structuredClone(user);
    expect(applyForm(user, { bic: 'KAVRGB20XXX', number: '2', currency: 'EUR', history: 'H1' }, ['KAVRGB20XXX/1'])).toBeUndefined();
    expect(applyForm(user, { bic: 'BAD', number: '2', currency: 'EUR', history: 'H1' }, [])).toBeUndefined();
    expect(user).toEqual(before);
  });

  it.each<[string, Partial<AccountForm>, [string, string][]]>([
    ['"(unchanged)" keeps each value', { currency: '', history: '' }, [['GBP', 'H1'], ['EUR', 'H2']]],
    ['a chosen history goes to all', { currency: '', history: 'H2' }, [['GBP', 'H2'], ['EUR', 'H2']]],
    ['a chosen currency goes to all', { currency: 'JPY', history: '' }, [['JPY', 'H1'], ['JPY', 'H2']]],
  ])('batch update: %s', (_name, values, want) => {
    const user = ann(workspace());
    const outcome = applyForm(user, { bic: BATCH_EDIT, number: BATCH_EDIT, currency: '', history: '', ...values }, ['KAVRGB20XXX/1', 'KAVRGB20XXX/2']);
    expect(outcome).toEqual({ kind: 'batch', count: 2 });
    expect(user.accounts.map((a) => [a.currency, a.history])).toEqual(want);
    expect(user.accounts.map((a) => a.bic)).toEqual(['KAVRGB20XXX', 'KAVRGB20XXX']);
  });

  it('"New" keeps the currency and history, falling back to GBP and the first history', () => {
    const histories = workspace().histories;
    expect(resetForm({ bic: 'X', number: '1', currency: 'EUR', history: 'H2' }, histories)).toEqual({ bic: '', number: '', currency: 'EUR', history: 'H2' });
    expect(resetForm({ bic: BATCH_EDIT, number: BATCH_EDIT, currency: '', history: '' }, histories)).toEqual({ bic: '', number: '', currency: 'GBP', history: 'H1' });
    expect(resetForm(emptyForm(), [])).toEqual({ bic: '', number: '', currency: 'GBP', history: '' });
  });
});

describe('account selection in the table', () => {
  // Presses on the rows of a user with four accounts; the form follows each selection.
  const user: User = { name: 'u', accounts: [account('A', '1', 'GBP', 'H1'), account('A', '2', 'EUR', 'H1'), account('A', '3', 'GBP', 'H1'), account('A', '4', 'GBP', 'H2')] };
  const order = user.accounts.map((a) => `${a.bic}/${a.number}`);
  type Press = [number, 'plain' | 'shift' | 'ctrl'];
  it.each<[string, Press[], string[], Partial<AccountForm>]>([
    ['a plain click selects one', [[1, 'plain']], ['A/2'], { bic: 'A', number: '2' }],
    ['Shift extends from the anchor in table order', [[2, 'plain'], [0, 'shift']], ['A/1', 'A/2', 'A/3'], { bic: BATCH_EDIT, currency: '', history: 'H1' }],
    ['Ctrl toggles and moves the anchor', [[0, 'plain'], [2, 'ctrl'], [3, 'shift']], ['A/3', 'A/4'], { currency: 'GBP', history: '' }],
    ['Ctrl on a selected row removes it', [[0, 'plain'], [1, 'ctrl'], [0, 'ctrl']], ['A/2'], { bic: 'A', number: '2', currency: 'EUR' }],
  ])('%s', (_name, presses, keys, form) => {
    let selection: RowSelection<string> = emptySelection();
    let values = emptyForm();
    for (const [index, how] of presses) {
      selection = pressRow(selection, order, index, { shift: how === 'shift', toggle: how === 'ctrl' });
      values = formForSelection(user.accounts.filter((a) => selection.keys.includes(`${a.bic}/${a.number}`)), values);
    }
    expect([...selection.keys].sort()).toEqual(keys);
    expect(values).toMatchObject(form);
  });
});

describe('menus', () => {
  it.each([
    ['at the button, 4 px below', { left: 500, bottom: 52 }, 1360, { left: 500, top: 56 }],
    ['no further right than the width minus 260', { left: 1250, bottom: 52 }, 1360, { left: 1100, top: 56 }],
    ['never left of the window', { left: 100, bottom: 52 }, 200, { left: 0, top: 56 }],
  ])('menu %s', (_name, button, width, want) => {
    expect(menuPlace(button, width)).toEqual(want);
  });

  it('enables the Generate items by what is selected, with their selections and labels', () => {
    const summary = (ctx: Parameters<typeof generateMenu>[0]) =>
      generateMenu(ctx).map((item) => item && [item.label, item.enabled, item.action.kind === 'run' ? item.action.label : item.action.kind]);
    expect(summary({ env: 'SIT', user: 'ann', accounts: ['B/1', 'B/2'], statementsOnly: false })).toEqual([
      ['Generate selected accounts', true, '2 accounts'],
      ['Generate user', true, 'ann'],
      ['Generate environment', true, 'SIT'],
      ['Generate all', true, 'all environments'],
      null,
      ['Open in Transaction Generator', false, 'open'],
      ['Reset generated marks', true, 'reset'],
    ]);
    expect(summary({ env: 'SIT', user: undefined, accounts: [], statementsOnly: false }).map((i) => i && i[1])).toEqual([false, false, true, true, null, false, true]);
    expect(summary({ env: undefined, user: undefined, accounts: [], statementsOnly: false }).map((i) => i && i[1])).toEqual([false, false, false, true, null, false, true]);
    const [selected, userItem, envItem, all] = generateMenu({ env: 'SIT', user: 'ann', accounts: ['B/1'], statementsOnly: true });
    expect(selected?.action).toEqual({ kind: 'run', selection: { environment: 'SIT', user: 'ann', accounts: ['B/1'], statementsOnly: true }, label: '1 accounts' });
    expect(userItem?.hint).toBe('ann');
    expect(envItem?.action).toMatchObject({ selection: { environment: 'SIT', statementsOnly: true } });
    expect(all?.action).toEqual({ kind: 'run', selection: { statementsOnly: true }, label: 'all environments' });
    expect(generateMenu({ env: 'SIT', user: 'ann', accounts: ['B/1'], statementsOnly: false })[5]).toMatchObject({ enabled: true, action: { kind: 'open', key: 'B/1' } });
  });

  it.each<[string, { env?: string; user?: string }, string[]]>([
    ['the selected user', { env: 'SIT', user: 'ann' }, ['1', '2']],
    ['every user of an environment', { env: 'SIT' }, ['1', '2', '9']],
    ['everything with nothing selected', {}, ['1', '2', '9', '5']],
  ])('reset generated marks of %s', (_name, selection, numbers) => {
    expect(accountsToReset(workspace(), { env: selection.env, user: selection.user }).map((a) => a.number)).toEqual(numbers);
  });
});

describe('CSV', () => {
  it('imports each new key once, checking against the accounts as they grow', () => {
    const user = ann(workspace());
    const added = mergeAccounts(user, [account('KAVRGB20XXX', '1'), account('NEWBGB22', '7'), account('NEWBGB22', '7', 'EUR'), account('NEWBGB22', '8')]);
    expect(added).toBe(2);
    expect(user.accounts.map((a) => `${a.bic}/${a.number}:${a.currency}`)).toEqual(['KAVRGB20XXX/1:GBP', 'KAVRGB20XXX/2:EUR', 'NEWBGB22/7:GBP', 'NEWBGB22/8:GBP']);
  });

  function steps(ws: Workspace, overrides: Partial<ImportSteps> = {}): ImportSteps {
    return {
      pickFile: async () => '/in.csv',
      readText: async () => 'csv',
      importAccounts: async () => [account('KAVRGB20XXX', '1'), account('NEWBGB22', '7')],
      importDataset: async () => ({ environments: [{ name: 'Only', users: [] }], added: 3 }),
      user: () => ann(ws),
      userName: 'ann',
      replaceEnvironments: (environments) => (ws.environments = environments),
      ...overrides,
    };
  }

  it('reports the rows read, skipped ones included, and the dataset the engine merged', async () => {
    const ws = workspace();
    expect(await runImport('accounts', steps(ws))).toBe('Imported 2 accounts into ann');
    expect(ann(ws).accounts).toHaveLength(3);
    expect(await runImport('dataset', steps(ws))).toBe('Imported 3 accounts');
    expect(ws.environments.map((e) => e.name)).toEqual(['Only']);
  });

  it.each<[string, ('accounts' | 'dataset')[], Partial<ImportSteps>, string | undefined]>([
    ['cancelled file choice', ['accounts', 'dataset'], { pickFile: async () => undefined }, undefined],
    ['unreadable file', ['accounts', 'dataset'], { readText: () => Promise.reject('cannot read /in.csv: No such file or directory') }, 'Import failed: cannot read /in.csv: No such file or directory'],
    ['bad row', ['accounts'], { importAccounts: () => Promise.reject('line 2: expected 4 fields, found 3') }, 'Import failed: line 2: expected 4 fields, found 3'],
    ['bad row', ['dataset'], { importDataset: () => Promise.reject('line 2: expected 6 fields, found 3') }, 'Import failed: line 2: expected 6 fields, found 3'],
    ['user removed meanwhile', ['accounts'], { user: () => undefined }, 'Import failed: the user "ann" no longer exists'],
  ])('changes nothing on a %s (%s)', async (_name, kinds, overrides, want) => {
    for (const kind of kinds) {
      const ws = workspace();
      const before = structuredClone(ws);
      expect(await runImport(kind, steps(ws, overrides))).toBe(want);
      expect(ws).toEqual(before);
    }
  });

  it('exports to the chosen path and reports a failure with its text', async () => {
    const written: [string, string][] = [];
    const ok = { pickSavePath: async (_t: string, name: string) => `/out/${name}`, csv: async () => 'a,b', writeText: async (p: string, t: string) => written.push([p, t]) };
    expect(await runExport('dataset', undefined, ok)).toBe('Exported to /out/quorvane-dataset.csv');
    expect(await runExport('accounts', 'ann', ok)).toBe('Exported to /out/ann.csv');
    expect(written).toEqual([['/out/quorvane-dataset.csv', 'a,b'], ['/out/ann.csv', 'a,b']]);
    expect(await runExport('dataset', undefined, { ...ok, pickSavePath: async () => undefined })).toBeUndefined();
    expect(await runExport('dataset', undefined, { ...ok, writeText: () => Promise.reject('cannot write /out/x.csv: Permission denied') })).toBe(
      'Export failed: cannot write /out/x.csv: Permission denied',
    );
  });
});

describe('the account table columns', () => {
  const account = (bic: string, number: string, currency = 'GBP'): Account => ({ bic, number, currency, history: 'H' });

  it.each([
    // Every column at least as wide as the longest word of its heading: four, nine and ten characters.
    ['no accounts', [], ['max(round(down, 22cqw, 1px), calc(4ch + 18px))', 'max(round(down, 30cqw, 1px), calc(9ch + 18px))', 'max(round(down, 12cqw, 1px), calc(10ch + 18px))', 'auto', '110px']],
    // A longer text than its heading sets the least width: an 11-character BIC, a 36-character IBAN.
    [
      'an 11-character BIC and an IBAN',
      [account('KAVRGB20XXX', '10020031'), account('ALPNCHZ0XXX', 'CH9300762011623852957000000000000000', 'CHF')],
      ['max(round(down, 22cqw, 1px), calc(11ch + 18px))', 'max(round(down, 30cqw, 1px), calc(36ch + 18px))', 'max(round(down, 12cqw, 1px), calc(10ch + 18px))', 'auto', '110px'],
    ],
    // Characters, not UTF-16 units: ten characters outside the basic plane and a digit are 11.
    [
      'a number of characters outside the basic plane',
      [account('KAVRGB20', '\u{1D7D8}\u{1D7D9}\u{1D7DA}\u{1D7DB}\u{1D7DC}\u{1D7DD}\u{1D7DE}\u{1D7DF}\u{1D7E0}\u{1D7E1}1')],
      ['max(round(down, 22cqw, 1px), calc(8ch + 18px))', 'max(round(down, 30cqw, 1px), calc(11ch + 18px))', 'max(round(down, 12cqw, 1px), calc(10ch + 18px))', 'auto', '110px'],
    ],
  ])('%s', (_name, accounts, columns) => {
    const layout = accountLayout(indexAccounts(accounts).longest);
    expect(layout.columns).toEqual(columns);
    expect(layout.minWidth).toBe(`calc(${columns[0]} + ${columns[1]} + ${columns[2]} + 110px + calc(9ch + 18px))`);
  });
});

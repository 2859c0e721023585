import { describe, expect, it } from 'vitest';
import type { Issue, Workspace } from '../../lib/types';
import {
  chooseAccount,
  chooseEnvironment,
  chooseUser,
  emptyTableText,
  generationRequest,
  previewBadges,
  previewEntry,
  repairTarget,
} from './generator';
import { emptySelection, pressRow } from '../../widgets/selection';

function workspace(): Workspace {
  const account = (bic: string, number: string) => ({ bic, number, currency: 'GBP', history: 'H' });
  return {
    format: 1,
    environments: [
      { name: 'Empty', users: [] },
      {
        name: 'UAT',
        users: [
          { name: 'nobody', accounts: [] },
          { name: 'ann', accounts: [account('B1', '1'), account('B1', '2')] },
        ],
      },
      { name: 'SIT', users: [{ name: 'cy', accounts: [account('B2', '9')] }] },
    ],
    histories: [],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

const ann2 = { environment: 'UAT', user: 'ann', account: 'B1/2' };
const firstAccount = { environment: 'UAT', user: 'ann', account: 'B1/1' };

describe('target', () => {
  it.each([
    ['no target becomes the first account of the workspace', undefined, firstAccount],
    ['a target naming an account stays', ann2, ann2],
    ['a vanished account becomes the first account', { ...ann2, account: 'B1/7' }, firstAccount],
    ['a vanished user becomes the first account', { ...ann2, user: 'bob' }, firstAccount],
  ])('%s', (_name, target, want) => {
    expect(repairTarget(workspace(), target)).toEqual(want);
  });

  it('is left alone when the workspace has no account', () => {
    const ws = { ...workspace(), environments: [{ name: 'Empty', users: [] }] };
    const stale = { environment: 'X', user: 'y', account: 'B/1' };
    expect(repairTarget(ws, stale)).toBe(stale);
    expect(repairTarget(ws, undefined)).toBeUndefined();
  });

  it.each([
    ['an environment: the first account of its first user', () => chooseEnvironment(workspace(), 'SIT'), { environment: 'SIT', user: 'cy', account: 'B2/9' }],
    ['an environment whose first user has no account clears the target', () => chooseEnvironment(workspace(), 'UAT'), undefined],
    ['an environment without users clears the target', () => chooseEnvironment(workspace(), 'Empty'), undefined],
    ['a user: their first account', () => chooseUser(workspace(), 'UAT', 'ann'), firstAccount],
    ['a user without accounts clears the target', () => chooseUser(workspace(), 'UAT', 'nobody'), undefined],
    ['an account replaces only the account', () => chooseAccount(firstAccount, 'B1/2'), ann2],
  ])('choosing %s', (_name, choose, want) => {
    expect(choose()).toEqual(want);
  });
});

describe('preview entry', () => {
  const rows = [10, 11, 12, 13, 14].map((id) => ({ id }));
  const order = rows.map((row) => row.id);
  const ctrl = { shift: false, toggle: true };

  it('is the first row while nothing is selected, none without rows', () => {
    expect(previewEntry([], rows)).toBe(10);
    expect(previewEntry([], [])).toBeUndefined();
  });

  it('follows Ctrl toggles: the id chosen last that is still selected', () => {
    let selection = emptySelection<number>();
    selection = pressRow(selection, order, 1, ctrl);
    selection = pressRow(selection, order, 4, ctrl);
    expect(previewEntry(selection.keys, rows)).toBe(14);
    selection = pressRow(selection, order, 4, ctrl);
    expect(previewEntry(selection.keys, rows)).toBe(11);
  });

  it('is the bottom row of a Shift range, whichever way it was drawn', () => {
    let selection = pressRow(emptySelection<number>(), order, 3, { shift: false, toggle: false });
    selection = pressRow(selection, order, 1, { shift: true, toggle: false });
    expect(previewEntry(selection.keys, rows)).toBe(13);
  });
});

describe('labels', () => {
  it('names a generation run by its entries or by the account', () => {
    expect(generationRequest(ann2)).toEqual({ selection: { environment: 'UAT', user: 'ann', accounts: ['B1/2'] }, label: 'B1/2' });
    expect(generationRequest(ann2, [4, 2])).toEqual({
      selection: { environment: 'UAT', user: 'ann', accounts: ['B1/2'], transactions: [4, 2] },
      label: '2 messages',
    });
  });

  it('says why the table is empty', () => {
    expect(emptyTableText(true, 'H')).toBe('The account history is empty.');
    expect(emptyTableText(false, 'Gone')).toBe('Account history "Gone" does not exist.');
  });

  const issue = (severity: Issue['severity']): Issue => ({ severity, field: null, tag: '20', message: 'm' });
  it.each([
    [[], [['ok', 'valid']]],
    [[issue('warning')], [['ok', 'valid'], ['warn', '1 warning']]],
    [[issue('error'), issue('warning'), issue('warning')], [['err', '1 error'], ['warn', '2 warnings']]],
    [[issue('error'), issue('error')], [['err', '2 errors']]],
  ])('preview badges of %j', (issues, want) => {
    expect(previewBadges(issues).map((badge) => [badge.kind, badge.text])).toEqual(want);
  });
});

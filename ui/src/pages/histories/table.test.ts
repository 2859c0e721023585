import { describe, expect, it } from 'vitest';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { contextMenuState } from './histories';
import { entryLayout, entryMenuItems, sameBalances, widestFigures, type EntryActions } from './table';
import { entry } from './histories.testkit';

describe('balances requests', () => {
  const key = { history: '{"name":"H","days":[]}', templates: '[]', statementStart: '1' };
  it.each([
    ['the same history and templates', { ...key }, true],
    ['a changed history', { ...key, history: '{"name":"H","days":[{}]}' }, false],
    ['changed templates', { ...key, templates: '[1]' }, false],
    ['another first statement number', { ...key, statementStart: '2' }, false],
  ])('%s: same request is %s', (_name, next, same) => {
    expect(sameBalances(key, next)).toBe(same);
  });

  it('always asks the first time', () => {
    expect(sameBalances(undefined, key)).toBe(false);
  });
});

describe('the entry context menu', () => {
  it('runs what each item names, and enables items as the selection allows', () => {
    const ran: string[] = [];
    const note = (name: string) => () => ran.push(name);
    const actions: EntryActions = {
      open: (mt) => ran.push(mt),
      basicEdit: note('edit'),
      advancedEdit: note('advanced'),
      copy: note('copy'),
      paste: note('paste'),
      moveToDay: note('to day'),
      move: (step) => ran.push(`move ${step}`),
      remove: note('remove'),
    };
    const items = entryMenuItems(TEST_SPEC, contextMenuState(TEST_SPEC, [entry(0), entry(1)], 0), actions).filter((item) => item !== null);
    for (const item of items) item.run();
    expect(items.slice(0, 2).map((item) => item.label)).toEqual(['Debit (MT900)', 'Credit (MT910)']);
    expect(ran).toEqual(['MT900', 'MT910', 'MT942', 'MT950', 'MT940', 'edit', 'advanced', 'copy', 'paste', 'to day', 'move -1', 'move 1', 'remove']);
    expect(items.filter((item) => item.disabled).map((item) => item.label)).toEqual(['Basic edit', 'Advanced edit', 'Paste']);
  });
});

describe('the entry table columns', () => {
  const figures = (amount: string, balance: string) => ({
    amount,
    closingLedger: balance,
    closingAvailable: balance,
    latestLedger: balance,
    latestAvailable: balance,
    uncleared: '0',
  });

  it('takes the widest figure of every row of the day, drawn or not', () => {
    expect(widestFigures([figures('5', '1002512.06'), undefined, figures('-999999999.99', '12')])).toEqual([15, 12, 12, 12, 12, 4]);
    expect(widestFigures([])).toEqual([0, 0, 0, 0, 0, 0]);
  });

  it('gives each figure column its 10.5 % share or its widest figure, whichever is more, and keeps room for the template', () => {
    const layout = entryLayout(1000, [15, 12, 0, 0, 0, 4]);
    expect(layout.columns).toEqual([
      '58px',
      '66px',
      'auto',
      'max(105px, calc(15ch + 18px))',
      'max(105px, calc(12ch + 18px))',
      '105px',
      '105px',
      '105px',
      'max(105px, calc(4ch + 18px))',
    ]);
    expect(layout.minWidth).toBe(`max(820px, calc(284px + ${layout.columns.slice(3).join(' + ')}))`);
    // A pane narrower than the table's least width shares that width.
    expect(entryLayout(0, [0, 0, 0, 0, 0, 0]).columns.slice(3)).toEqual(Array(6).fill('86px'));
  });
});

import { describe, expect, it } from 'vitest';
import { BalancesHistory, withoutFields } from './balances';
import { parseJson, stringifyJson } from './json';
import type { HistoryDay, Transaction } from './types';

const tricky = {
  '86': { text: 'a "quoted" } ] { [ text with "fields":{} inside' },
  '61': { text: 'ends in a backslash \\' },
  '20': { expr: '<!Param:Date>' },
};

const statement: Transaction = {
  id: 18446744073709551615n,
  mt: 'MT940',
  template: 'S',
  initial: true,
  items: [1, 2],
  ledgerAdjustment: '-1.5',
  uncleared: '2',
  forward: ['0', '3'],
  fields: tricky,
};

const without = ({ fields: _fields, ...rest }: Transaction) => rest;

describe('a day without its field values', () => {
  it.each<[string, Transaction]>([
    ['fields in the middle', { id: 1, mt: 'MT900', template: 'D', fields: tricky, amount: '1.00' }],
    ['fields last', { amount: '1.00', id: 1, mt: 'MT900', template: 'D', fields: tricky }],
    ['fields first', { fields: tricky, id: 1, mt: 'MT900', template: 'D' }],
    ['fields alone', { fields: {}, id: 1 } as Transaction],
    ['no fields', { id: 1, mt: 'MT900', template: 'D' }],
    ['every member and a large id', statement],
    ['a "fields" key inside the fields', { id: 1, fields: { fields: { text: 'x' } } } as Transaction],
  ])('%s', (_name, entry) => {
    const day: HistoryDay = { date: '2025-01-01', transactions: [entry, { ...entry, id: 2 }], fields: 'a day member stays' };
    const cut = withoutFields(stringifyJson(day));
    expect(parseJson(cut)).toEqual({ ...day, transactions: day.transactions.map(without) });
  });

  it('keeps a large id digit for digit', () => {
    expect(withoutFields(stringifyJson({ date: '2025-01-01', transactions: [statement] }))).toContain('18446744073709551615');
  });
});

describe('the history of a balances request', () => {
  const day = (amount: string, fields = tricky) =>
    stringifyJson({ date: '2025-01-01', transactions: [{ id: 1, mt: 'MT900', template: 'D', amount, fields }] });
  const read = (request: BalancesHistory, days: string[]) => parseJson(request.arg('H "q"', days).text) as { name: string; days: HistoryDay[] };

  it('names the history and carries its days in order without field values', () => {
    const sent = read(new BalancesHistory(), [day('1.00'), day('2.00')]);
    expect(sent.name).toBe('H "q"');
    expect(sent.days.map((d) => d.transactions[0])).toEqual([
      { id: 1, mt: 'MT900', template: 'D', amount: '1.00' },
      { id: 1, mt: 'MT900', template: 'D', amount: '2.00' },
    ]);
  });

  it('follows every changed day, and asks the same when only field values changed', () => {
    const request = new BalancesHistory();
    const first = request.arg('H', [day('1.00'), day('2.00')]).text;
    expect(request.arg('H', [day('1.00', {}), day('2.00')]).text).toBe(first);
    const moved = read(request, [day('1.00'), day('5.00'), day('6.00')]);
    expect(moved.days.map((d) => d.transactions[0].amount)).toEqual(['1.00', '5.00', '6.00']);
  });
});

import { describe, expect, it } from 'vitest';
import { BalancesHistory } from './balances';
import { parseJson, stringifyJson } from './json';
import type { AccountHistory, Transaction } from './types';

const field = { '32A': { text: '250101GBP1,00' } };

function history(): AccountHistory {
  const statement: Transaction = {
    id: 18446744073709551615n,
    mt: 'MT940',
    template: 'S',
    initial: true,
    items: [1, 2],
    ledgerAdjustment: '-1.5',
    uncleared: '2',
    forward: ['0', '3'],
    fields: field,
  };
  return {
    name: 'H "quoted"',
    description: 'not needed',
    days: [
      { date: '2025-01-02', transactions: [statement] },
      { date: '2025-01-01', transactions: [{ id: 1, mt: 'MT900', template: 'D', amount: '1.00', fields: field }] },
    ],
  };
}

const texts = (h: AccountHistory) => h.days.map((day) => stringifyJson(day));
const read = (text: string) => parseJson(text) as AccountHistory;

describe('the history of a balances request', () => {
  it('carries every entry without its field values, large ids digit for digit', () => {
    const h = history();
    const sent = new BalancesHistory().arg(h, texts(h)).text;
    expect(sent).toContain('18446744073709551615');
    const { fields: _a, ...statement } = h.days[0].transactions[0];
    const { fields: _b, ...debit } = h.days[1].transactions[0];
    expect(read(sent)).toEqual({
      name: 'H "quoted"',
      days: [
        { date: '2025-01-02', transactions: [statement] },
        { date: '2025-01-01', transactions: [debit] },
      ],
    });
  });

  it('rebuilds the days whose text changed and only those', () => {
    const h = history();
    const request = new BalancesHistory();
    const before = texts(h);
    request.arg(h, before);
    // A change the texts do not show yet is not looked for; a day whose text moved is rebuilt.
    h.days[0].transactions[0].uncleared = '9';
    h.days[1].transactions[0].amount = '7.00';
    const after = [before[0], stringifyJson(h.days[1])];
    const days = read(request.arg(h, after).text).days;
    expect(days[0].transactions[0].uncleared).toBe('2');
    expect(days[1].transactions[0].amount).toBe('7.00');
  });

  it('gives the same text when only field values changed', () => {
    const h = history();
    const request = new BalancesHistory();
    const first = request.arg(h, texts(h)).text;
    h.days[1].transactions[0].fields = {};
    expect(request.arg(h, texts(h)).text).toBe(first);
  });

  it('builds every day afresh when the texts do not match the days', () => {
    const h = history();
    const request = new BalancesHistory();
    request.arg(h, texts(h));
    h.days.push({ date: '2025-01-03', transactions: [] });
    h.days[0].transactions[0].uncleared = '9';
    const days = read(request.arg(h, texts(h).slice(0, 2)).text).days;
    expect(days.map((day) => day.date)).toEqual(['2025-01-02', '2025-01-01', '2025-01-03']);
    expect(days[0].transactions[0].uncleared).toBe('9');
  });
});

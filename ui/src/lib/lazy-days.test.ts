import { describe, expect, it } from 'vitest';
import { parseJson, stringifyJson } from './json';
import { dayEntryCount, readLoadAnswer } from './lazy-days';

type Loaded = { workspace: { histories: Array<{ name: string; days?: Array<{ date: string; transactions: unknown[] }> }> } };

// Texts that a scanner of JSON structure must step over: quotes, escapes, brackets and a key's
// own text inside strings.
const tricky = 'a "quoted" \\ back}slash ] {"days":[1]} \u00e9\u4e2d';

function answer(workspace: unknown, indent?: number): string {
  return stringifyJson({ path: '/d/workspace.json', warning: null, workspace }, indent);
}

const workspaces: Array<[string, unknown]> = [
  [
    'two histories, one without days',
    {
      environments: [{ name: 'E', users: [{ name: tricky, accounts: [] }] }],
      histories: [
        { name: 'H1', days: [{ date: '2024-01-02', transactions: [{ id: 7, fields: { '61': tricky } }, { id: 3 }] }, { date: '2024-01-03', transactions: [] }] },
        { name: 'H2' },
        { name: 'H3', days: [] },
      ],
      settings: { seed: 1 },
    },
  ],
  ['no histories', { environments: [], histories: [] }],
  ['days before the name', { histories: [{ days: [{ date: '2024-02-01', transactions: [{ id: 1, narrative: '[{]}' }] }], name: tricky }] }],
];

describe('readLoadAnswer', () => {
  it.each(workspaces)('reads %s as the whole text reads, compact or indented', (_, workspace) => {
    for (const indent of [undefined, 2]) {
      const text = answer(workspace, indent);
      const lazy = readLoadAnswer(text);
      expect(lazy).toBeDefined();
      expect(stringifyJson(lazy)).toBe(stringifyJson(parseJson(text)));
    }
  });

  it('keeps integers beyond 2^53 exact in days read later', () => {
    const text = `{"workspace":{"histories":[{"name":"H","days":[{"date":"d","transactions":[{"id":9300762011623852957}]}]}]}}`;
    const lazy = readLoadAnswer(text) as Loaded;
    expect(lazy.workspace.histories[0].days![0].transactions[0]).toEqual({ id: 9300762011623852957n });
  });

  it('leaves a text of another shape to the whole read', () => {
    for (const text of ['null', '{"workspace":{"histories":{}}}', '{"error":"no"}', '{"path":"p"}', '{"workspace":{"histories":[{"days":[]},']) {
      expect(readLoadAnswer(text)).toBeUndefined();
    }
  });
});

describe('a day read when first read', () => {
  function loadedDays() {
    const [, workspace] = workspaces[0];
    return (readLoadAnswer(answer(workspace)) as Loaded).workspace.histories[0].days!;
  }

  it('counts its entries unread, and once read counts what it holds', () => {
    const days = loadedDays();
    expect(days.map(dayEntryCount)).toEqual([2, 0]);
    expect(days[0].date).toBe('2024-01-02');
    expect(dayEntryCount(days[0])).toBe(2);
  });

  it('behaves as the plain object it stands for: keys, members, copies', () => {
    const days = loadedDays();
    const day = days[0] as Record<string, unknown> & { transactions: Array<{ id: number }> };
    expect(Object.keys(day)).toEqual(['date', 'transactions']);
    expect('date' in day).toBe(true);
    expect(JSON.parse(JSON.stringify(day))).toEqual({ date: '2024-01-02', transactions: [{ id: 7, fields: { '61': tricky } }, { id: 3 }] });
    expect({ ...day }.date).toBe('2024-01-02');
    expect(Object.getPrototypeOf(day)).toBe(Object.prototype);
  });

  // Held days are frozen: a change goes through the store, which copies the day.
  it.each<[string, (day: Record<string, unknown> & { transactions: Array<{ id: number }> }) => unknown]>([
    ['a member written', (day) => (day.date = '2024-01-05')],
    ['a member added', (day) => (day.note = 'n')],
    ['a member removed', (day) => delete day.date],
    ['its entries reordered', (day) => day.transactions.reverse()],
    ['an entry written', (day) => (day.transactions[0].id = 1)],
  ])('refuses %s, read or unread', (_name, write) => {
    for (const read of [false, true]) {
      const day = loadedDays()[0] as Record<string, unknown> & { transactions: Array<{ id: number }> };
      if (read) void day.date;
      expect(() => write(day)).toThrow(TypeError);
      expect(JSON.parse(JSON.stringify(day))).toEqual({ date: '2024-01-02', transactions: [{ id: 7, fields: { '61': tricky } }, { id: 3 }] });
    }
  });
});

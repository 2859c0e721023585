import { describe, expect, it, vi } from 'vitest';
import { BalancesAnswers, BalancesByDay, HistoryRequestArgs, balancesAnswers, cutDay, historyRequestArgs } from './balances';
import { parseJson, RawJson, stringifyJson } from './json';
import type { HistoryDay, Integer, StatementRow, Transaction } from './types';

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
    const cut = cutDay(stringifyJson(day)).text;
    expect(parseJson(cut)).toEqual({ ...day, transactions: day.transactions.map(without) });
  });

  it('keeps a large id digit for digit', () => {
    expect(cutDay(stringifyJson({ date: '2025-01-01', transactions: [statement] })).text).toContain('18446744073709551615');
  });
});

describe('the history of a balances request', () => {
  const day = (amount: string, fields: Record<string, unknown> = tricky) =>
    stringifyJson({ date: '2025-01-01', transactions: [{ id: 1, mt: 'MT900', template: 'D', amount, fields }] });
  const read = (request: HistoryRequestArgs, days: string[]) => parseJson(request.balances('H "q"', days).text) as { name: string; days: HistoryDay[] };

  it('names the history and carries its days in order without field values', () => {
    const sent = read(new HistoryRequestArgs(), [day('1.00'), day('2.00')]);
    expect(sent.name).toBe('H "q"');
    expect(sent.days.map((d) => d.transactions[0])).toEqual([
      { id: 1, mt: 'MT900', template: 'D', amount: '1.00' },
      { id: 1, mt: 'MT900', template: 'D', amount: '2.00' },
    ]);
  });

  it('follows every changed day, and asks the same when only field values changed', () => {
    const request = new HistoryRequestArgs();
    const first = request.balances('H', [day('1.00'), day('2.00')]).text;
    expect(request.balances('H', [day('1.00', {}), day('2.00')]).text).toBe(first);
    const moved = read(request, [day('1.00'), day('5.00'), day('6.00')]);
    expect(moved.days.map((d) => d.transactions[0].amount)).toEqual(['1.00', '5.00', '6.00']);
  });
});

describe('days cut ahead', () => {
  const day = (amount: string) => stringifyJson({ date: '2025-01-01', transactions: [{ id: 1, mt: 'MT900', amount, fields: tricky }] });
  const days = ['1.00', '2.00', '3.00', '4.00'].map(day);
  // One day per slice: each call of `schedule` waits in `queue` until the test runs it.
  const stepwise = () => {
    const queue: Array<() => void> = [];
    return { queue, schedule: (next: () => void) => void queue.push(next), run: () => queue.shift()?.() };
  };

  it('cut a slice at a time give the request a cold cut gives, and follow a day changed meanwhile', async () => {
    const cuts = new HistoryRequestArgs();
    const { queue, schedule, run } = stepwise();
    // Texts of the same days written again, as cutting ahead writes them for itself.
    const done = cuts.ahead(days.length, (i) => stringifyJson(parseJson(days[i])), () => false, schedule, -1);
    run();
    expect(queue).toHaveLength(1);
    while (queue.length > 0) run();
    expect(await done).toBe(true);
    expect(cuts.balances('H', days).text).toBe(new HistoryRequestArgs().balances('H', days).text);
    const changed = [days[0], day('9.00'), days[2], days[3]];
    expect(cuts.balances('H', changed).text).toBe(new HistoryRequestArgs().balances('H', changed).text);
  });

  it('stop when the days are no longer current, and what the page cut meanwhile stands', async () => {
    const cuts = new HistoryRequestArgs();
    const { schedule, run } = stepwise();
    let stale = false;
    const done = cuts.ahead(days.length, (i) => days[i], () => stale, schedule, -1);
    run();
    // The page asks meanwhile with other days; then cutting ahead is told to stop.
    const current = [day('7.00'), days[1], day('8.00')];
    const asked = cuts.balances('H', current).text;
    stale = true;
    run();
    expect(await done).toBe(false);
    expect(asked).toBe(new HistoryRequestArgs().balances('H', current).text);
    expect(cuts.balances('H', days).text).toBe(new HistoryRequestArgs().balances('H', days).text);
  });
});

describe('the history of a render of one entry', () => {
  const entry = (id: Integer, mt: string, extra: Partial<Transaction> = {}): Transaction => ({ id, mt, template: 'T', fields: { '20': { text: `REF${id}` } }, ...extra });
  const days = [
    stringifyJson({ date: '2025-01-01', transactions: [entry(1, 'MT900'), entry(2, 'MT910')] }),
    stringifyJson({ date: '2025-01-02', transactions: [entry(3, 'MT900')] }),
    stringifyJson({ date: '2025-01-03', transactions: [entry(4, 'MT940', { items: [3, 9] }), entry(18446744073709551615n, 'MT950', { items: [1] })] }),
    stringifyJson({ date: '2025-01-04', transactions: [entry(5, 'MT900')] }),
  ];
  const withFields = (id: Integer) => {
    const sent = parseJson(new HistoryRequestArgs().preview('H', days, id).text) as { days: HistoryDay[] };
    return sent.days.flatMap((day) => day.transactions).filter((e) => e.fields !== undefined).map((e) => String(e.id));
  };

  it.each<[string, Integer, string[]]>([
    ['a confirmation: its own day', 3, ['3']],
    ['a statement: its day and the days of what it reports', 4, ['3', '4', '18446744073709551615']],
    ['a large id', 18446744073709551615n, ['1', '2', '4', '18446744073709551615']],
    ['an id no entry has: nothing', 7, []],
  ])('%s', (_name, id, kept) => {
    expect(withFields(id)).toEqual(kept);
  });

  it('notes the ids of a day in order', () => {
    expect(cutDay(days[2]).ids).toEqual(['4', '18446744073709551615']);
  });
});

describe('request arguments kept for a store', () => {
  it('keeps one per history and store, for the four histories asked last', () => {
    const store = {};
    const a = historyRequestArgs(store, 'A');
    const b = historyRequestArgs(store, 'B');
    expect(historyRequestArgs(store, 'A')).toBe(a);
    expect(historyRequestArgs({}, 'A')).not.toBe(a);
    for (const name of ['C', 'D', 'E']) historyRequestArgs(store, name);
    // B was asked before A again, so it went first.
    expect(historyRequestArgs(store, 'A')).toBe(a);
    expect(historyRequestArgs(store, 'B')).not.toBe(b);
  });
});

describe('a balances answer read by day', () => {
  const row = (date: string, id: Integer, more: Record<string, unknown> = {}) => ({ amount: '1', date, id, template: 'T', ...more });
  const answer = [
    row('2020-01-01', 0),
    row('2020-01-01', 1, { template: 'a "date":"2020-01-02" } ] [ {"date":"x"} \\' }),
    row('2020-01-02', 0, { statementNumber: 9007199254740993n }),
    row('2020-01-01', 1, { amount: 'the later row of a repeated id' }),
    { id: 5, template: 'the date last', amount: '2', date: '2020-01-03' },
    row('2020-01-04', 18446744073709551615n, { problems: ['x'] }),
  ] as unknown as StatementRow[];
  const dates = ['2020-01-01', '2020-01-02', '2020-01-03', '2020-01-04', '2020-01-09'];
  const spaced = (text: string) => text.replace(/,"/g, ' ,\n "').replace(/^\[/, ' [ ').replace(/\]$/, ' ] ');

  it.each<[string, string]>([
    ['compact', stringifyJson(answer)],
    ['with white space', spaced(stringifyJson(answer))],
    ['a date written with escapes', stringifyJson(answer).replace('"date":"2020-01-03"', '"date":"2020\\u002d01-03"')],
  ])('%s: each day holds the rows the whole read has for it', (_name, text) => {
    const whole = BalancesByDay.ofRows(parseJson(text) as StatementRow[]);
    const byDay = BalancesByDay.ofText(text);
    for (const date of dates) expect([...byDay.day(date)]).toEqual([...whole.day(date)]);
    expect(byDay.day('2020-01-01').get('1')?.amount).toBe('the later row of a repeated id');
    expect(byDay.day('2020-01-02').get('0')?.statementNumber).toBe(9007199254740993n);
    expect(byDay.day('2020-01-04').has('18446744073709551615')).toBe(true);
    expect(byDay.day('2020-01-01')).toBe(byDay.day('2020-01-01'));
  });

  it('reads only the day asked for', () => {
    const parse = vi.spyOn(JSON, 'parse');
    try {
      const byDay = BalancesByDay.ofText(stringifyJson(answer));
      byDay.day('2020-01-03');
      expect(parse.mock.calls.map(([text]) => text)).toEqual([`[${stringifyJson(answer[4])}]`]);
    } finally {
      parse.mockRestore();
    }
  });

  it.each<[string, string, number]>([
    ['a date member spaced', '[{"id":1,"date" : "2020-01-01"}]', 1],
    ['a "date" deeper in a row, and its own date twice', '[{"x":{"date":"2020-01-02"},"date":"2020-01-02","id":1,"date":"2020-01-01"}]', 1],
    ['a row without a date', '[{"id":1},{"id":2,"date":"2020-01-01"}]', 1],
    ['a date that is no text', '[{"id":1,"date":20200101},{"id":2,"date":"2020-01-01"}]', 1],
    ['an empty list', ' [ ] ', 0],
  ])('%s: %s', (_name, text, rows) => {
    expect(BalancesByDay.ofText(text).day('2020-01-01').size).toBe(rows);
  });

  it('says why a day that does not read shows no figures, and reads the other days', () => {
    const byDay = BalancesByDay.ofText('[{"id":1,"date":"2020-01-01","amount":tru},{"id":2,"date":"2020-01-02"}]');
    expect(byDay.failure('2020-01-01')).toBeUndefined();
    expect(byDay.day('2020-01-01').size).toBe(0);
    expect(byDay.failure('2020-01-01')).toMatch(/^The balances of 2020-01-01 could not be read: ./);
    expect(byDay.day('2020-01-02').get('2')?.id).toBe(2);
    expect(byDay.failure('2020-01-02')).toBeUndefined();
  });

  it.each(['not JSON', '[{"date":"2020-01-01"', '{"date":"2020-01-01"}', '[{"date":"2020-01-01"}] and more'])('%s does not read', (text) => {
    expect(() => BalancesByDay.ofText(text)).toThrow();
  });
});

describe('balances answers kept against their requests', () => {
  const rest = { templates: [{ name: 'S', mt: 'MT940' }], statementStart: 1, currency: 'GBP' };
  const history = (text = '{"name":"H","days":[]}') => new RawJson(text);
  const rows = (label: string) => [{ id: 0, template: label }] as unknown as StatementRow[];

  // A request asked after the first: whether the engine is asked again.
  it.each<[string, RawJson, typeof rest, boolean]>([
    ['the same request', history(), { ...rest }, false],
    ['another history text', history('{"name":"H","days":[{"date":"2020-01-01","transactions":[]}]}'), rest, true],
    ['other templates', history(), { ...rest, templates: [{ name: 'T', mt: 'MT940' }] }, true],
    ['another first statement number', history(), { ...rest, statementStart: 2 }, true],
    ['another currency', history(), { ...rest, currency: 'EUR' }, true],
  ])('%s asks again: %s', async (_name, second, secondRest, asksAgain) => {
    const answers = new BalancesAnswers();
    const sent: string[] = [];
    const send = (label: string) => () => (sent.push(label), Promise.resolve(rows(label)));
    expect(await answers.ask(history(), rest, send('first'))).toEqual(rows('first'));
    const answer = await answers.ask(second, secondRest, send('second'));
    expect(sent).toEqual(asksAgain ? ['first', 'second'] : ['first']);
    expect(answer).toEqual(rows(asksAgain ? 'second' : 'first'));
  });

  it('shares a request on its way, keeps no failure, and keeps the latest two', async () => {
    const answers = new BalancesAnswers();
    let sends = 0;
    let fail = true;
    const send = () => {
      sends++;
      return fail ? Promise.reject('the engine failed') : Promise.resolve(rows(String(sends)));
    };
    const first = answers.ask(history(), rest, send);
    await expect(answers.ask(history(), rest, send)).rejects.toBe('the engine failed');
    await expect(first).rejects.toBe('the engine failed');
    expect(sends).toBe(1);
    fail = false;
    expect(await answers.ask(history(), rest, send)).toEqual(rows('2'));
    await answers.ask(history(), { ...rest, currency: 'EUR' }, send);
    await answers.ask(history(), rest, send); // kept: now the latest asked
    await answers.ask(history(), { ...rest, currency: 'USD' }, send); // the EUR answer goes
    expect(sends).toBe(4);
    await answers.ask(history(), rest, send);
    await answers.ask(history(), { ...rest, currency: 'EUR' }, send);
    expect(sends).toBe(5);
  });

  it('asks ahead of its reader: the text is read once, when first asked for, and a failure is not kept', async () => {
    const answers = new BalancesAnswers();
    let sends = 0;
    const text = (answer: string) => () => (sends++, Promise.resolve(answer));
    const parse = vi.spyOn(JSON, 'parse');
    const asked = parse.mock.calls.length;
    await answers.ahead(history(), rest, text(JSON.stringify(rows('ahead'))));
    expect(parse.mock.calls.length).toBe(asked);
    // Kept: asked ahead again, or asked by a page, the engine is not asked again.
    await answers.ahead(history(), rest, text('[]'));
    expect(await answers.ask(history(), rest, () => Promise.reject('not asked'))).toEqual(rows('ahead'));
    expect(await answers.ask(history(), rest, () => Promise.reject('not asked'))).toEqual(rows('ahead'));
    expect(sends).toBe(1);
    parse.mockRestore();

    // A request that failed is asked anew; an answer that cannot be read fails its reader once.
    const other = { ...rest, currency: 'EUR' };
    await answers.ahead(history(), other, () => Promise.reject('the engine failed'));
    expect(await answers.ask(history(), other, () => Promise.resolve(rows('anew')))).toEqual(rows('anew'));
    const third = { ...rest, currency: 'USD' };
    await answers.ahead(history(), third, () => Promise.resolve('not JSON'));
    await expect(answers.ask(history(), third, () => Promise.reject('not asked'))).rejects.toBeInstanceOf(SyntaxError);
    expect(await answers.ask(history(), third, () => Promise.resolve(rows('anew')))).toEqual(rows('anew'));
  });

  it('answers by day and whole from one request, whichever page asks first', async () => {
    const answers = new BalancesAnswers();
    const full = [{ id: 1, date: '2020-01-01', template: 'A' }] as unknown as StatementRow[];
    const notAsked = () => Promise.reject('not asked');
    // Asked by day first: the page that lists every row reads the same answer whole.
    const byDay = await answers.askByDay(history(), rest, () => Promise.resolve(stringifyJson(full)));
    expect(byDay.day('2020-01-01').get('1')).toEqual(full[0]);
    expect(await answers.ask(history(), rest, notAsked)).toEqual(full);
    expect(await answers.askByDay(history(), rest, notAsked)).toBe(byDay);
    // Asked whole first, or ahead.
    const other = { ...rest, currency: 'EUR' };
    await answers.ask(history(), other, () => Promise.resolve(full));
    expect((await answers.askByDay(history(), other, notAsked)).day('2020-01-01').get('1')).toEqual(full[0]);
    const third = { ...rest, currency: 'USD' };
    await answers.ahead(history(), third, () => Promise.resolve(stringifyJson(full)));
    expect((await answers.askByDay(history(), third, notAsked)).day('2020-01-01').size).toBe(1);
  });

  it('keeps no answer by day that failed or does not read', async () => {
    const answers = new BalancesAnswers();
    await expect(answers.askByDay(history(), rest, () => Promise.reject('the engine failed'))).rejects.toBe('the engine failed');
    await expect(answers.askByDay(history(), rest, () => Promise.resolve('not JSON'))).rejects.toBeInstanceOf(SyntaxError);
    const answer = await answers.askByDay(history(), rest, () => Promise.resolve('[{"id":1,"date":"2020-01-01"}]'));
    expect(answer.day('2020-01-01').size).toBe(1);
  });

  it('keeps one set per store', () => {
    const store = {};
    expect(balancesAnswers(store)).toBe(balancesAnswers(store));
    expect(balancesAnswers({})).not.toBe(balancesAnswers(store));
  });
});

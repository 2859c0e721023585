import { describe, expect, it } from 'vitest';
import type { AccountHistory } from '../../lib/types';
import { FreshIds } from '../../lib/generation';
import {
  addDay,
  addDayDefault,
  moveEntries,
  moveToDay,
  parseShift,
  pasteEntries,
  removeDay,
  removeDayQuestion,
  removeSelectedEntries,
  shiftDays,
  shiftStatus,
  type Clipboard,
} from './days';
import { changeIn, entry, history, ids, inPlace } from './histories.testkit';

describe('days', () => {
  it.each([
    ['no days: today', { name: 'E', days: [] }, '14/12/2026'],
    ['the day after the latest, whichever is stored first', history(), '08/03/2025'],
    ['across a month end', { name: 'E', days: [{ date: '2024-02-28', transactions: [] }, { date: '2024-02-29', transactions: [] }] }, '01/03/2024'],
    ['the last storable day itself after it', { name: 'E', days: [{ date: '9999-12-31', transactions: [] }] }, '31/12/9999'],
  ])('the add prompt proposes %s', (_name, h, want) => {
    expect(addDayDefault(h, '2026-12-14')).toBe(want);
  });

  it('adds a day only for a new real date, and answers the date to make current', () => {
    const h = history();
    expect(addDay(inPlace(h), '31/02/2025')).toBeUndefined();
    expect(addDay(inPlace(h), '1/3/2025')).toBe('2025-03-01');
    expect(addDay(inPlace(h), '07/03/2025')).toBe('2025-03-07');
    expect(h.days.map((d) => d.date)).toEqual(['2025-03-07', '2025-03-05', '2025-03-01']);
  });

  it.each([
    ['', 0],
    ['-1', -1],
    [' 3 ', 3],
    ['abc', undefined],
    ['1.5', undefined],
    ['100000000', undefined],
    ['-100000000', undefined],
    ['1e300', undefined],
  ])('a shift of %j is %s', (text, want) => {
    expect(parseShift(history(), text)).toBe(want);
  });

  // The history runs from 2025-03-05 to 2025-03-07: 0000-01-01 lies 739,680 days before the
  // first day, 9999-12-31 2,912,742 days after the last.
  it.each([
    ['to the first storable day', '-739680', true],
    ['one day before it', '-739681', false],
    ['to the last storable day', '2912742', true],
    ['one day after it', '2912743', false],
  ])('a shift %s is allowed: %s', (_name, text, ok) => {
    expect(parseShift(history(), text) !== undefined).toBe(ok);
  });

  it('writes the bounds as the workspace stores dates', () => {
    const h = history();
    shiftDays(inPlace(h), -739680, undefined);
    expect(h.days.map((d) => d.date)).toEqual(['0000-01-03', '0000-01-01']);
    const g = history();
    shiftDays(inPlace(g), 2912742, undefined);
    expect(g.days.map((d) => d.date)).toEqual(['9999-12-31', '9999-12-29']);
  });

  it('shifts every day and the current day, with the status text', () => {
    const h = history();
    expect(shiftDays(inPlace(h), -1, '2025-03-07')).toBe('2025-03-06');
    expect(h.days.map((d) => d.date)).toEqual(['2025-03-06', '2025-03-04']);
    expect([shiftStatus(-1), shiftStatus(1), shiftStatus(2), shiftStatus(0)]).toEqual([
      'Moved every day by -1 day',
      'Moved every day by 1 day',
      'Moved every day by 2 days',
      'Moved every day by 0 days',
    ]);
  });

  it('asks before removing a day only when it has entries', () => {
    expect(removeDayQuestion({ date: '2025-03-05', transactions: [] })).toBeUndefined();
    expect(removeDayQuestion({ date: '2025-03-05', transactions: [entry(1), entry(2)] })).toBe('Remove 05 March 2025 and its 2 entries?');
  });

  it.each([
    ['a day with entries, answered yes', 0, true, ['Remove 07 March 2025 and its 3 entries?'], ['2025-03-05']],
    ['a day with entries, answered no', 0, false, ['Remove 07 March 2025 and its 3 entries?'], ['2025-03-07', '2025-03-05']],
    ['an empty day, without asking', 1, false, [], ['2025-03-07']],
  ])('removes %s', async (_name, at, answer, questions, left) => {
    const h = history();
    if (at === 1) h.days[1].transactions = [];
    const day = h.days[at];
    const asked: string[] = [];
    const gone = await removeDay(day, async (question) => (asked.push(question), answer), changeIn(h));
    expect([gone, asked, h.days.map((d) => d.date)]).toEqual([left.length < 2 ? day : undefined, questions, left]);
  });

  it('removes a day that went while its question was open without touching the others', async () => {
    const h = history();
    const day = h.days[0];
    const gone = await removeDay(day, async () => (h.days.splice(0, 1), true), changeIn(h));
    expect([gone, h.days.map((d) => d.date)]).toEqual([day, ['2025-03-05']]);
  });

  // A change puts a copy in place of each day it changes.
  it('removes a day, or entries of it, that a change copied while the question was open', async () => {
    const h = history();
    const day = h.days[0];
    const copyFirst = async () => ((h.days[0] = { ...h.days[0], transactions: [...h.days[0].transactions] }), true);
    expect(await removeSelectedEntries(day, [0, 2], copyFirst, changeIn(h))).toBe(true);
    expect(ids(h.days[0].transactions)).toEqual([1]);
    expect(await removeDay(day, copyFirst, changeIn(h))).toBe(day);
    expect(h.days.map((d) => d.date)).toEqual(['2025-03-05']);
  });

  it.each([
    ['one entry, without asking', [1], false, [], [0, 2]],
    ['two entries, answered yes', [2, 0], true, ['Remove 2 entries?'], [1]],
    ['two entries, answered no', [2, 0], false, ['Remove 2 entries?'], [0, 1, 2]],
  ])('removes %s', async (_name, selected, answer, questions, left) => {
    const h = history();
    const asked: string[] = [];
    const removed = await removeSelectedEntries(h.days[0], selected, async (question) => (asked.push(question), answer), changeIn(h));
    expect([removed, asked, ids(h.days[0].transactions)]).toEqual([left.length < 3, questions, left]);
  });

  it('moves entries to another day, adding it, in day order at its end', () => {
    const h = history();
    expect(moveToDay(inPlace(h), '2025-03-07', '32/01/2025', [0])).toBe(false);
    expect(moveToDay(inPlace(h), '2025-03-07', '05/03/2025', [2, 0])).toBe(true);
    expect(ids(h.days[0].transactions)).toEqual([1]);
    expect(ids(h.days[1].transactions)).toEqual([3, 0, 2]);
    expect(moveToDay(inPlace(h), '2025-03-07', '09/03/2025', [1])).toBe(true);
    expect(h.days.map((d) => [d.date, ids(d.transactions)])).toEqual([
      ['2025-03-07', []],
      ['2025-03-05', [3, 0, 2]],
      ['2025-03-09', [1]],
    ]);
    // The current day itself: nothing moves.
    expect(moveToDay(inPlace(h), '2025-03-05', '05/03/2025', [3])).toBe(true);
    expect(ids(h.days[1].transactions)).toEqual([3, 0, 2]);
  });

  // Older files may hold an id on two days: moving one onto the other's day keeps ids unique there.
  it('gives a moved entry a fresh id when the target day holds its id', () => {
    const h: AccountHistory = {
      name: 'R',
      days: [
        { date: '2025-03-03', transactions: [entry(0), entry(1), entry(2), entry(3)] },
        { date: '2025-03-04', transactions: [entry(0), entry(7)] },
      ],
    };
    expect(moveToDay(inPlace(h), '2025-03-04', '03/03/2025', [0, 7])).toBe(true);
    expect(ids(h.days[0].transactions)).toEqual([0, 1, 2, 3, 8, 7]);
    expect(ids(h.days[1].transactions)).toEqual([]);
  });
});

describe('moving entries', () => {
  it.each([
    ['adjacent up', [1, 2], -1, [1, 2, 0, 3, 4]],
    ['adjacent down', [1, 2], 1, [0, 3, 1, 2, 4]],
    ['non-adjacent down', [0, 2], 1, [1, 0, 3, 2, 4]],
    ['non-adjacent up', [1, 4], -1, [1, 0, 2, 4, 3]],
    ['the top one up: nothing', [0, 3], -1, [0, 1, 2, 3, 4]],
    ['the bottom one down: nothing', [2, 4], 1, [0, 1, 2, 3, 4]],
    ['a selection in any order', [3, 1], 1, [0, 2, 1, 4, 3]],
  ])('%s', (_name, selected, step, want) => {
    const list = [0, 1, 2, 3, 4].map((id) => entry(id));
    const moved = moveEntries(list, selected, step as -1 | 1);
    expect(ids(list)).toEqual(want);
    expect(moved).toBe(JSON.stringify(want) !== '[0,1,2,3,4]');
  });
});

describe('paste', () => {
  const copied: Clipboard = {
    history: 'H',
    entries: [entry(4, 'MT900'), entry(9, 'MT940', { items: [4, 7, 9] })],
  };

  it('gives fresh ids from nextId and makes a pasted statement report the pasted entries', () => {
    const pasted = pasteEntries(copied, 'H', 12);
    expect(pasted.map((e) => [e.id, e.items])).toEqual([
      [12, undefined],
      [13, [12, 7, 13]],
    ]);
    // The clipboard keeps its own copies.
    expect(copied.entries[1].items).toEqual([4, 7, 9]);
  });

  it('drops items that name entries not copied when pasting into another history', () => {
    expect(pasteEntries(copied, 'Other', 0)[1].items).toEqual([0, 1]);
  });

  it('counts beyond 2^53 − 1 without losing digits', () => {
    const pasted = pasteEntries(copied, 'H', 9007199254740991);
    expect(pasted.map((e) => e.id)).toEqual([9007199254740991, 9007199254740992n]);
  });

  // An id above 2^64 − 1 would make every later save fail: past it, the lowest free ids.
  it.each<[string, (number | bigint)[], (number | bigint)[]]>([
    ['below the limit, counting up from the highest', [3, 18446744073709551613n], [18446744073709551614n, 18446744073709551615n]],
    ['at the limit, the lowest free ids', [0, 2, 18446744073709551615n], [1, 3]],
  ])('pastes %s', (_name, held, want) => {
    const pasted = pasteEntries(copied, 'H', new FreshIds(held));
    expect(pasted.map((e) => e.id)).toEqual(want);
    expect(pasted[1].items).toEqual([want[0], 7, want[1]]);
  });
});

import { describe, expect, it } from 'vitest';
import type { AccountHistory } from '../../lib/types';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { applyEntryResult, confirmPrompt, editEntryDialog, newEntryDialog, promptTitle, startPrompt } from './prompts';
import { entry, history, ids, inPlace } from './histories.testkit';

describe('the day prompts', () => {
  it.each([
    ['add', '08/03/2025', 'History date'],
    ['shift', '1', 'Move dates'],
    ['move', '07/03/2025', 'Move 2 entries'],
  ] as const)('%s opens with %j, titled %j', (kind, text, title) => {
    const prompt = startPrompt(kind, history(), '2025-03-07', '2026-12-14');
    expect(prompt).toEqual({ kind, text });
    expect(promptTitle(prompt, 2)).toBe(title);
  });

  const at = (h: AccountHistory, selected: number[]) => ({ date: h.days[0].date, selected });

  const WHOLE = 'The number of days must be a whole number, such as 7 or -7.';
  const lastDay = (): AccountHistory => ({ name: 'L', description: '', days: [{ date: '9999-12-30', transactions: [] }, { date: '9999-12-31', transactions: [entry(0)] }] });
  const firstDay = (): AccountHistory => ({ name: 'F', description: '', days: [{ date: '0000-01-01', transactions: [] }] });

  it.each([
    ['add', history, 'not a date', '"not a date" is not a date: type the day as dd/mm/yyyy, between 01/01/0000 and 31/12/9999.'],
    ['move', history, ' 31/02/2025 ', '"31/02/2025" is not a date: type the day as dd/mm/yyyy, between 01/01/0000 and 31/12/9999.'],
    ['shift', history, 'x', WHOLE],
    ['shift', history, '1.5', WHOLE],
    ['shift', history, '0x10', WHOLE],
    ['shift', history, '1e3', WHOLE],
    ['shift', lastDay, '1', 'Moving 31/12/9999 by 1 day would leave the calendar, which ends on 31/12/9999.'],
    ['shift', lastDay, '+2', 'Moving 31/12/9999 by 2 days would leave the calendar, which ends on 31/12/9999.'],
    ['shift', firstDay, '-1', 'Moving 01/01/0000 by -1 day would leave the calendar, which starts on 01/01/0000.'],
    ['shift', history, '-739681', 'Moving 05/03/2025 by -739681 days would leave the calendar, which starts on 01/01/0000.'],
    ['shift', history, '99999999999999999999', 'Moving 07/03/2025 by 99999999999999999999 days would leave the calendar, which ends on 31/12/9999.'],
  ] as const)('refuses %s of %s with %j, says why and changes nothing', (kind, make, text, reason) => {
    const h = make();
    expect(confirmPrompt(h, { kind, text }, at(h, [0]), inPlace(h))).toEqual({ refused: reason });
    expect(h).toEqual(make());
  });

  it('adding adds the day and makes it current', () => {
    const h = history();
    const done = confirmPrompt(h, { kind: 'add', text: '01/03/2025' }, at(h, []), inPlace(h));
    expect(done).toEqual({ current: { date: '2025-03-01' } });
    expect(h.days.map((d) => d.date)).toEqual(['2025-03-07', '2025-03-05', '2025-03-01']);
  });

  it('shifting moves every day and the current day, and says how far', () => {
    const h = history();
    const done = confirmPrompt(h, { kind: 'shift', text: '-2' }, at(h, []), inPlace(h));
    expect(done).toEqual({ current: { date: '2025-03-05' }, status: 'Moved every day by -2 days' });
    expect(h.days.map((d) => d.date)).toEqual(['2025-03-05', '2025-03-03']);
  });

  it('moving empties the selection, the current day staying', () => {
    const h = history();
    const done = confirmPrompt(h, { kind: 'move', text: '05/03/2025' }, at(h, [1]), inPlace(h));
    expect(done).toEqual({ unselect: true });
    expect(ids(h.days[1].transactions)).toEqual([3, 1]);
  });
});

describe('the entry dialogs', () => {
  const result = { mt: 'MT910', template: 'u', amount: '5', initial: false };

  it.each([
    ['a debit', 'MT900', [entry(0), entry(1, 'MT910')], 'transaction', []],
    ['a statement of selected confirmations', 'MT940', [entry(0), entry(1, 'MT910')], 'statement', [0, 1]],
    ['a statement of a selection with a statement', 'MT950', [entry(0), entry(2, 'MT940')], 'statement', []],
  ])('a new entry: %s', (_name, mt, chosen, kind, preset) => {
    const h = history();
    expect(newEntryDialog(TEST_SPEC, mt, h, '2025-03-07', chosen)).toEqual({ kind, mt, preset, history: h, day: '2025-03-07' });
  });

  it('adds a new entry with the next id at the end of its day, and says where', () => {
    const h = history();
    const open = newEntryDialog(TEST_SPEC, 'MT910', h, '2025-03-07', []);
    const done = applyEntryResult(open, result, h, { history: h, day: '2025-03-07' }, () => 9, inPlace(h));
    expect(done?.day).toBe(h.days[0]);
    expect(done?.added?.at).toBe(3);
    expect(ids(h.days[0].transactions)).toEqual([0, 1, 2, 9]);
    expect(h.days[0].transactions[3]).toMatchObject({ id: 9, mt: 'MT910', template: 'u', amount: '5' });
  });

  it('changes the edited entry in place', () => {
    const h = history();
    const open = editEntryDialog(TEST_SPEC, h.days[0].transactions[0], h, '2025-03-07');
    expect(open.kind).toBe('transaction');
    const done = applyEntryResult(open, result, h, { history: h, day: '2025-03-07' }, () => 9, inPlace(h));
    expect(done).toEqual({ day: h.days[0] });
    expect(h.days[0].transactions[0]).toMatchObject({ id: 0, mt: 'MT910', template: 'u', amount: '5' });
  });

  it.each([
    ['the history is gone', undefined, '2025-03-07', '2025-03-07'],
    ['another day is shown', 'same', '2025-03-05', '2025-03-07'],
    ['the day is gone', 'same', '2025-03-01', '2025-03-01'],
  ])('changes nothing when %s', (_name, found, shown, openedOn) => {
    const h = history();
    const open = newEntryDialog(TEST_SPEC, 'MT900', h, openedOn, []);
    expect(applyEntryResult(open, result, found ? h : undefined, { history: h, day: shown }, () => 9, inPlace(h))).toBeUndefined();
    expect(h).toEqual(history());
  });
});

import { describe, expect, it } from 'vitest';
import type { DaysChange, DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, Transaction, Workspace } from '../../lib/types';
import { FreshIds } from '../../lib/generation';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { emptySelection } from '../../widgets/selection';
import {
  addDay,
  addDayDefault,
  applyEntryResult,
  contextMenuState,
  editEntryDialog,
  entryMenuItems,
  exportCsv,
  importCsv,
  currentDay,
  historyOptionLabel,
  keyAction,
  moveEntries,
  moveToDay,
  newEntryDialog,
  parseShift,
  pasteEntries,
  presetItems,
  pressEntry,
  pressKey,
  promptTitle,
  removeDay,
  removeDayQuestion,
  removeSelectedEntries,
  removeHistory,
  renameHistory,
  sameBalances,
  settleImportedIds,
  shiftDays,
  shiftStatus,
  startPrompt,
  confirmPrompt,
  entryLayout,
  widestFigures,
  type Clipboard,
  type EntryActions,
  type ExportCsvSteps,
  type ImportCsvSteps,
  type KeyAction,
  type KeyState,
  type PageKey,
} from './histories';

const entry = (id: number, mt = 'MT900', extra: Partial<Transaction> = {}): Transaction => ({ id, mt, template: 't', amount: '1', fields: {}, ...extra });

function history(): AccountHistory {
  return {
    name: 'H',
    description: '',
    days: [
      { date: '2025-03-07', transactions: [entry(0), entry(1, 'MT910'), entry(2, 'MT940', { items: [0, 1] })] },
      { date: '2025-03-05', transactions: [entry(3)] },
    ],
  };
}

function workspace(): Workspace {
  const account = (number: string, h: string) => ({ bic: 'B', number, currency: 'GBP', history: h });
  return {
    format: 1,
    environments: [{ name: 'E', users: [{ name: 'u', accounts: [account('1', 'H'), account('2', 'H'), account('3', 'Other')] }] }],
    histories: [history(), { name: 'Other', days: [] }],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

const ids = (list: readonly Transaction[]) => list.map((e) => e.id);

// The rules write a test's plain days in place, where the store writes copies of held days.
const inPlace = (h: AccountHistory): DaysEdit => ({ days: h.days, day: (d) => d, entry: (_d, e) => e });
const changeIn = (h: AccountHistory): DaysChange => (change) => change(inPlace(h));

describe('labels and the current day', () => {
  it.each([
    [1, 0, 'H (1 day, 0 accounts)'],
    [2, 1, 'H (2 days, 1 accounts)'],
  ])('%i days and %i accounts read "%s"', (days, accounts, want) => {
    const h = { name: 'H', days: Array.from({ length: days }, (_, i) => ({ date: `2025-01-0${i + 1}`, transactions: [] })) };
    expect(historyOptionLabel(h, accounts)).toBe(want);
  });

  it.each([
    ['a day of the history stays', '2025-03-07', '2025-03-07'],
    ['no day: the earliest by date, not the first stored', undefined, '2025-03-05'],
    ['a day the history lacks: the earliest', '2024-01-01', '2025-03-05'],
  ])('%s', (_name, day, want) => {
    expect(currentDay(history(), day)).toBe(want);
  });

  it('has no current day without a history or without days', () => {
    expect(currentDay(undefined, '2025-03-07')).toBeUndefined();
    expect(currentDay({ name: 'E', days: [] }, '2025-03-07')).toBeUndefined();
  });
});

describe('entry selection', () => {
  const order = [10, 11, 12, 13];
  const plain = { shift: false, toggle: false, secondary: false };
  const three = { keys: [10, 11, 12], anchor: 0 };

  it.each([
    ['a secondary press on a selected entry keeps the selection', three, 1, { ...plain, secondary: true }, three],
    ['a secondary press on an unselected entry selects it alone', three, 3, { ...plain, secondary: true }, { keys: [13], anchor: 3 }],
    ['a plain press selects one entry and anchors it', three, 1, plain, { keys: [11], anchor: 1 }],
    ['Shift selects from the anchor in table order', { keys: [12], anchor: 2 }, 0, { ...plain, shift: true }, { keys: [10, 11, 12], anchor: 2 }],
    ['Shift with the secondary button still ranges', { keys: [12], anchor: 2 }, 3, { ...plain, shift: true, secondary: true }, { keys: [12, 13], anchor: 2 }],
    ['Ctrl toggles an entry off and moves the anchor', three, 1, { ...plain, toggle: true }, { keys: [10, 12], anchor: 1 }],
  ])('%s', (_name, before, index, press, want) => {
    expect(pressEntry(before, order, index, press)).toEqual(want);
  });

  it('keeps the selection itself on a secondary press (nothing to redraw)', () => {
    const before = { keys: [11], anchor: 1 };
    expect(pressEntry(before, order, 1, { ...plain, secondary: true })).toBe(before);
    expect(pressEntry(emptySelection<number>(), order, 9, plain)).toEqual(emptySelection());
  });
});

describe('menus and keys', () => {
  it.each([
    ['two debits and a credit', [entry(0), entry(1, 'MT910')], [0, 1]],
    ['debits with a statement', [entry(0), entry(1), entry(2, 'MT940')], []],
    ['nothing', [], []],
  ])('a statement from %s presets %j', (_name, selected, want) => {
    expect(presetItems(TEST_SPEC, selected)).toEqual(want);
    expect(contextMenuState(TEST_SPEC, selected, 0).statements).toBe(want.length > 0);
  });

  it.each([
    [{ key: 'Backspace', ctrl: false, target: 'field' as const }, 1, true, undefined],
    [{ key: 'Backspace', ctrl: false, target: 'other' as const }, 1, true, 'remove'],
    [{ key: 'Delete', ctrl: false, target: 'other' as const }, 0, true, undefined],
    [{ key: 'Enter', ctrl: false, target: 'other' as const }, 1, true, 'edit'],
    [{ key: 'Enter', ctrl: false, target: 'other' as const }, 2, true, undefined],
    [{ key: 'Enter', ctrl: false, target: 'button' as const }, 1, true, undefined],
    [{ key: 'c', ctrl: true, target: 'button' as const }, 1, true, 'copy'],
    [{ key: 'C', ctrl: true, target: 'other' as const }, 0, true, undefined],
    [{ key: 'v', ctrl: true, target: 'other' as const }, 0, false, 'paste'],
    [{ key: 'a', ctrl: true, target: 'other' as const }, 0, true, 'selectAll'],
    [{ key: 'a', ctrl: true, target: 'other' as const }, 0, false, undefined],
    [{ key: 'a', ctrl: true, target: 'field' as const }, 0, true, undefined],
  ])('%j with %i selected (day %s) → %s', (press, selected, hasDay, want) => {
    expect(keyAction(press, selected, hasDay)).toBe(want);
  });
});

describe('the keyboard', () => {
  const on = (tagName: string, extra: object = {}) => ({ tagName, ...extra });
  const page: KeyState = { covered: false, selected: 1, hasDay: true };
  const row = on('TR');

  it.each<[string, Partial<PageKey>, Partial<KeyState>, KeyAction | undefined]>([
    ['Delete on a row removes the selection', { key: 'Delete', target: row }, { selected: 2 }, 'remove'],
    ['Backspace with the focus nowhere removes', { key: 'Backspace', target: null }, {}, 'remove'],
    ['Backspace with nothing selected does nothing', { key: 'Backspace', target: row }, { selected: 0 }, undefined],
    ['Backspace typed in the name field is the field’s', { key: 'Backspace', target: on('INPUT') }, {}, undefined],
    ['Delete in a text area is the text area’s', { key: 'Delete', target: on('TEXTAREA') }, {}, undefined],
    ['Delete in editable text is the text’s', { key: 'Delete', target: on('DIV', { isContentEditable: true }) }, {}, undefined],
    ['Ctrl+A on the history picker is the picker’s', { key: 'a', ctrlKey: true, target: on('SELECT') }, {}, undefined],
    ['Enter on a row edits the one selected entry', { key: 'Enter', target: row }, {}, 'edit'],
    ['Enter with two selected does nothing', { key: 'Enter', target: row }, { selected: 2 }, undefined],
    ['Enter on a button is the button’s press', { key: 'Enter', target: on('BUTTON') }, {}, undefined],
    ['Ctrl+C copies, even from a button', { key: 'c', ctrlKey: true, target: on('BUTTON') }, {}, 'copy'],
    ['Ctrl+C with nothing selected does nothing', { key: 'c', ctrlKey: true, target: row }, { selected: 0 }, undefined],
    ['Meta+V pastes, with Caps Lock on', { key: 'V', metaKey: true, target: row }, { selected: 0 }, 'paste'],
    ['Ctrl+A selects the day’s entries', { key: 'a', ctrlKey: true, target: row }, { selected: 0 }, 'selectAll'],
    ['Ctrl+A without a day does nothing', { key: 'a', ctrlKey: true, target: row }, { hasDay: false }, undefined],
    ['a plain letter does nothing', { key: 'a', target: row }, {}, undefined],
    ['Ctrl+Backspace does nothing', { key: 'Backspace', ctrlKey: true, target: row }, {}, undefined],
    ['Ctrl+Enter does nothing', { key: 'Enter', ctrlKey: true, target: row }, {}, undefined],
    ['Ctrl+X does nothing', { key: 'x', ctrlKey: true, target: row }, {}, undefined],
    ['Control pressed alone does nothing', { key: 'Control', ctrlKey: true, target: row }, {}, undefined],
    ['Delete under an open menu or dialog is theirs', { key: 'Delete', target: row }, { covered: true }, undefined],
    ['Ctrl+C under an open menu or dialog is theirs', { key: 'c', ctrlKey: true, target: row }, { covered: true }, undefined],
  ])('%s', (_name, key, state, want) => {
    const ran: string[] = [];
    let prevented = false;
    const event: PageKey = { key: '', ctrlKey: false, metaKey: false, target: null, preventDefault: () => (prevented = true), ...key };
    const note = (name: string) => () => void ran.push(name);
    const run = { remove: note('remove'), edit: note('edit'), copy: note('copy'), paste: note('paste'), selectAll: note('selectAll') };
    expect(pressKey(event, { ...page, ...state }, run)).toBe(want);
    // The browser's own default is kept from the keys the page acts on, and only from them.
    expect([ran, prevented]).toEqual([want ? [want] : [], want !== undefined]);
  });
});

describe('removing a history', () => {
  it.each([
    ['declined: nothing changes', false, (_ws: Workspace) => {}, undefined, ['H', 'Other']],
    ['accepted: the first history left shows next', true, (_ws: Workspace) => {}, { next: 'Other' }, ['Other']],
    ['accepted once another history took its place at the top: that one', true, (ws: Workspace) => ws.histories.unshift({ name: 'New', days: [] }), { next: 'New' }, ['New', 'Other']],
    ['accepted after it was removed meanwhile: nothing more', true, (ws: Workspace) => ws.histories.shift(), undefined, ['Other']],
  ])('%s', async (_name, answer, meanwhile, want, left) => {
    const ws = workspace();
    const asked: string[] = [];
    const done = await removeHistory(ws, ws.histories[0], 2, async (question) => (asked.push(question), meanwhile(ws), answer));
    expect(asked).toEqual(['2 accounts use "H". Remove it anyway?']);
    expect(done).toEqual(want);
    expect(ws.histories.map((h) => h.name)).toEqual(left);
  });

  it('removing the last history leaves none to show', async () => {
    const ws = workspace();
    ws.histories.splice(1);
    expect(await removeHistory(ws, ws.histories[0], 0, async () => true)).toEqual({ next: undefined });
  });
});

describe('rename', () => {
  it('renames the history and every account that names it', () => {
    const ws = workspace();
    expect(renameHistory(ws, 'H', '  Main ')).toBe('Main');
    expect(ws.histories[0].name).toBe('Main');
    expect(ws.environments[0].users[0].accounts.map((a) => a.history)).toEqual(['Main', 'Main', 'Other']);
  });

  it.each([[''], ['   '], ['H'], ['Other']])('ignores %j', (text) => {
    const ws = workspace();
    expect(renameHistory(ws, 'H', text)).toBeUndefined();
    expect(ws.histories.map((h) => h.name)).toEqual(['H', 'Other']);
    expect(ws.environments[0].users[0].accounts[0].history).toBe('H');
  });
});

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

describe('imported ids', () => {
  const day = (date: string, transactions: Transaction[]) => ({ date, transactions });
  const before: AccountHistory = { name: 'H', days: [day('2025-03-03', [entry(0), entry(1, 'MT910')])] };

  it.each<[string, AccountHistory['days'], [string, (number | number[])[]][]]>([
    [
      'ids unique over all days stay as they are',
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(2)]), day('2025-03-04', [entry(3), entry(4, 'MT940', { items: [3, 2] })])],
      [['2025-03-03', [0, 1, 2]], ['2025-03-04', [3, 4, [3, 2]]]],
    ],
    [
      "ids of other days (old and imported) take fresh ids; the same day's statement follows its entries",
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(5)]), day('2025-03-04', [entry(0), entry(5, 'MT910'), entry(1, 'MT940', { items: [0, 5] })])],
      [['2025-03-03', [0, 1, 5]], ['2025-03-04', [6, 7, 8, [6, 7]]]],
    ],
    [
      'a statement reports the latest imported debit or credit of an id on or before its day, else the old entry',
      [
        day('2025-03-03', [entry(0), entry(1, 'MT910')]),
        day('2025-03-05', [entry(0, 'MT950', { items: [0, 1] })]),
        day('2025-03-04', [entry(1)]),
      ],
      [['2025-03-03', [0, 1]], ['2025-03-05', [2, [0, 3]]], ['2025-03-04', [3]]],
    ],
    [
      'an item naming a later day or no imported entry is kept',
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(4, 'MT942', { items: [9, 6] })]), day('2025-03-09', [entry(6)])],
      [['2025-03-03', [0, 1, 4, [9, 6]]], ['2025-03-09', [6]]],
    ],
  ])('%s', (_name, days, want) => {
    const settled = settleImportedIds(TEST_SPEC, before, { name: 'H', days });
    const shown = settled.map((d): [string, (number | number[])[]] => [
      d.date,
      d.transactions.flatMap((e) => (Array.isArray(e.items) ? [Number(e.id), (e.items as number[]).map(Number)] : [Number(e.id)])),
    ]);
    expect(shown).toEqual(want);
    const all = settled.flatMap((d) => d.transactions.map((e) => String(e.id)));
    expect(new Set(all).size).toBe(all.length);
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

describe('CSV import and export', () => {
  const day = (date: string, transactions: Transaction[]) => ({ date, transactions });
  const held: AccountHistory = { name: 'H', days: [day('2025-03-03', [entry(0)])] };

  /** Steps that log what they are asked, each replaceable to cancel or fail. */
  function importSteps(steps: Partial<ImportCsvSteps<string>> = {}) {
    const log: string[] = [];
    const all: ImportCsvSteps<string> = {
      pickFile: async (title) => (log.push(`pick ${title}`), '/in.csv'),
      readText: async (path) => (log.push(`read ${path}`), 'rows'),
      piece: () => (log.push('piece'), { arg: 'H as sent', sent: held }),
      // The engine appends a day whose entry repeats id 0 of the held day.
      importCsv: async (arg, text) => (
        log.push(`import ${arg} ${text}`), { history: { name: 'H', days: [...held.days, day('2025-03-04', [entry(0)])] }, added: 1 }
      ),
      exists: () => true,
      setDays: (days) => void log.push(`set ${days.map((d) => d.transactions.map((e) => e.id).join()).join(' | ')}`),
      ...steps,
    };
    return { log, steps: all };
  }

  const picked = 'pick Import entries (Dastrel history CSV)';
  const refused = (text: string) => async () => {
    throw text;
  };

  it.each<[string, Partial<ImportCsvSteps<string>>, string | undefined, string[]]>([
    ['imports with the ids settled, the history taken once the file is read', {}, 'Imported 1 entries', [picked, 'read /in.csv', 'piece', 'import H as sent rows', 'set 0 | 1']],
    ['a cancelled choice asks nothing more', { pickFile: async () => undefined }, undefined, []],
    ['an unreadable file', { readText: refused('no such file') }, 'Import failed: no such file', [picked]],
    ['a history gone before the engine is asked', { piece: () => undefined }, undefined, [picked, 'read /in.csv']],
    ['a refusal of the engine', { importCsv: refused('line 2: bad amount') }, 'Import failed: line 2: bad amount', [picked, 'read /in.csv', 'piece']],
    ['a history gone while the engine read it', { exists: () => false }, 'Import failed: the account history "H" no longer exists', [picked, 'read /in.csv', 'piece', 'import H as sent rows']],
  ])('%s', async (_name, steps, status, log) => {
    const fixture = importSteps(steps);
    expect(await importCsv('H', TEST_SPEC, fixture.steps)).toBe(status);
    expect(fixture.log).toEqual(log);
  });

  function exportSteps(steps: Partial<ExportCsvSteps<string>> = {}) {
    const log: string[] = [];
    let entries = 'entries before';
    const all: ExportCsvSteps<string> = {
      arg: () => (log.push('arg'), entries),
      // Editing goes on while the save dialog is open.
      pickSavePath: async (title, suggested) => (log.push(`pick ${title}: ${suggested}`), (entries = 'entries after'), '/out/H.csv'),
      exportCsv: async (arg) => (log.push(`export ${arg}`), 'csv text'),
      writeText: async (path, text) => log.push(`write ${path} ${text}`),
      ...steps,
    };
    return { log, steps: all };
  }

  it.each<[string, Partial<ExportCsvSteps<string>>, string | undefined, string[]]>([
    ['exports the entries as they stood when it started', {}, 'Exported to /out/H.csv', ['arg', 'pick Export entries: H.csv', 'export entries before', 'write /out/H.csv csv text']],
    ['a history gone asks nothing', { arg: () => undefined }, undefined, []],
    ['a cancelled choice writes nothing', { pickSavePath: async () => undefined }, undefined, ['arg']],
    ['a refusal of the engine', { exportCsv: refused('no entries') }, 'Export failed: no entries', ['arg', 'pick Export entries: H.csv']],
    ['a file that cannot be written', { writeText: refused('disk full') }, 'Export failed: disk full', ['arg', 'pick Export entries: H.csv', 'export entries before']],
  ])('%s', async (_name, steps, status, log) => {
    const fixture = exportSteps(steps);
    expect(await exportCsv('H', fixture.steps)).toBe(status);
    expect(fixture.log).toEqual(log);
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

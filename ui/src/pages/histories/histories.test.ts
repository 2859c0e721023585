import { describe, expect, it } from 'vitest';
import type { Workspace } from '../../lib/types';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { emptySelection } from '../../widgets/selection';
import {
  contextMenuState,
  currentDay,
  historyOptionLabel,
  keyAction,
  presetItems,
  pressEntry,
  pressKey,
  removeHistory,
  renameHistory,
  type KeyAction,
  type KeyState,
  type PageKey,
} from './histories';
import { entry, history, workspace } from './histories.testkit';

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

import { describe, expect, it } from 'vitest';
import type { ComponentSpec, Issue } from '../../lib/types';
import { choiceEntries, componentRows, drawnBlocks, flaggedComponents, inputChars, inputState, isFlagged, isLocked, isRaw, rawPlacement } from './fields';

const amount: ComponentSpec = {
  key: '61_Amount',
  label: 'Amount',
  format: '15d',
  pattern: '^[0-9]{1,14},[0-9]*$',
  required: true,
  width: 16,
  choices: [],
  source: 'history',
  breakBefore: false,
  role: 'amount',
};

describe('a field input', () => {
  it.each([
    ['its own typed text', { '61_Amount#1': { text: '5,00' } }, undefined, { shown: '5,00', linked: false, inherited: false, bad: false }],
    ["line 1's typed text", { '61_Amount': { text: '1,00' } }, undefined, { shown: '1,00', linked: false, inherited: true, bad: false }],
    ["line 1's expression, showing its own value", { '61_Amount': { expr: '<!RegEx>[1-9],00' } }, '7,00', { shown: '7,00', linked: true, inherited: true, bad: false }],
    ['an empty expression counts as text', { '61_Amount#1': { text: '2,00', expr: '' } }, undefined, { shown: '2,00', linked: false, inherited: false, bad: false }],
    ['text off its pattern', { '61_Amount#1': { text: '2.00' } }, undefined, { shown: '2.00', bad: true }],
    ['required and empty', {}, undefined, { shown: '', bad: true }],
    ['required and linked, empty until rendered', { '61_Amount#1': { expr: '<!Param:X>' } }, undefined, { shown: '', linked: true, bad: false }],
  ])('shows %s', (_name, fields, value, expected) => {
    const state = inputState({ component: amount, key: '61_Amount#1', fallback: '61_Amount', fields, value, locked: false, flagged: false });
    expect(state).toMatchObject(expected);
  });

  it('lists its tooltip lines in order, each only when it applies', () => {
    const state = inputState({
      component: amount,
      key: '61_Amount#1',
      fallback: '61_Amount',
      fields: { '61_Amount': { expr: '<!Param:X>' } },
      value: '',
      error: 'unknown parameter "X"',
      locked: true,
      flagged: false,
    });
    expect(state.tooltip).toBe('Amount (15d)\nWorked out from the account history\nLinked: <!Param:X>\nSame expression as line 1\nunknown parameter "X"');
    expect(state.bad).toBe(true);
    expect(inputState({ component: { ...amount, format: '' }, key: 'k', fields: {}, locked: false, flagged: false }).tooltip).toBe('Amount (text)');
  });

  it('a locked input shows the render value over its typed text', () => {
    const state = inputState({ component: amount, key: '61_Amount', fields: { '61_Amount': { text: '1,00' } }, value: '9,00', locked: true, flagged: false });
    expect(state.shown).toBe('9,00');
  });

  it.each([
    [false, [], '61_Amount', false],
    [true, [], '61_Amount', true],
    [false, ['61_Amount#2'], '61_Amount#2', true],
    [false, ['61_Amount'], '61_Amount#2', false],
  ])('locked (entry mode %s, computed %j, key %s): %s', (entryMode, computed, key, locked) => {
    expect(isLocked(amount, key, entryMode, computed)).toBe(locked);
    expect(isLocked({ source: 'data' }, key, true, [])).toBe(false);
  });

  it.each([
    ['61_Amount', '61_Amount#3', true],
    ['61_Amount#3', '61_Amount#3', true],
    ['61_Amount#1', '61_Amount#3', false],
    [undefined, '61_Amount', false],
  ])('an issue on %s flags %s: %s', (component, key, flagged) => {
    const issue: Issue = { severity: 'error', field: 4, tag: '61', component, message: 'm' };
    const other: Issue = { severity: 'warning', field: 5, tag: '61', component: '61_Mark', message: 'n' };
    expect(isFlagged(flaggedComponents([other, issue]), key)).toBe(flagged);
  });

  const mark = { choices: [{ value: 'C', label: 'C - credit' }, { value: 'D', label: 'D - debit' }] };
  it.each([
    ['C', ['C', 'D']],
    ['X', ['X', 'C', 'D']],
    ['', ['(none)', 'C - credit', 'D - debit']],
  ])('choices for shown text %j', (shown, first) => {
    const entries = choiceEntries(mark, shown);
    expect(shown === '' ? entries.map((e) => e.label) : entries.map((e) => e.value)).toEqual(first);
  });

  it.each([
    [{ width: 30, choices: [] }, 33],
    [{ width: 2, choices: [{ value: 'x', label: 'x'.repeat(20) }] }, 17],
    [{ width: 3, choices: [{ value: 'C', label: 'C - credit' }] }, 13],
    [{ width: 1, choices: [] }, 6],
  ])('width of %j is %i characters plus the button', (component, chars) => {
    expect(inputChars(component)).toBe(chars);
  });
});

describe('a field panel', () => {
  it('starts a row at the first component and at each break', () => {
    const rows = componentRows([{ k: 1, breakBefore: false }, { k: 2, breakBefore: false }, { k: 3, breakBefore: true }, { k: 4, breakBefore: false }]);
    expect(rows.map((row) => row.map((c) => c.k))).toEqual([[1, 2], [3, 4]]);
  });

  it.each([
    [{ '61_Raw': { text: 'x' } }, true],
    [{ '61_Raw': { expr: '<!RegEx>x' } }, true],
    [{ '61_Raw': { text: '' } }, false],
    [{ '61_Raw': {} }, false],
    [{}, false],
  ])('raw state of %j: %s', (fields, raw) => {
    expect(isRaw(fields, '61_Raw')).toBe(raw);
  });

  it.each([
    [1, false, 'tools'],
    [0, false, 'tools'],
    [2, false, 'blocks'],
    [1, true, 'blocks'],
  ])('with %i rows (per row %s) the Raw box sits in the %s', (rows, perRow, place) => {
    expect(rawPlacement(rows, perRow)).toBe(place);
  });
});

describe('drawing long panels', () => {
  it.each([
    [0, 40, 1],
    [3, 40, 3],
    [500, 40, 40],
    [500, 80, 80],
  ])('%i rows with %i drawn show %i blocks', (rows, drawn, blocks) => {
    expect(drawnBlocks(rows, drawn)).toBe(blocks);
  });
});

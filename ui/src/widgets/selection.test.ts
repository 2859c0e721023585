import { describe, expect, it } from 'vitest';
import { emptySelection, pressRow, selectionAt, type RowSelection } from './selection';

const order = ['a', 'b', 'c', 'd', 'e'];
const plain = { shift: false, toggle: false };
const shift = { shift: true, toggle: false };
const ctrl = { shift: false, toggle: true };

function presses(steps: Array<[number, typeof plain]>): RowSelection<string> {
  return steps.reduce((sel, [index, keys]) => pressRow(sel, order, index, keys), emptySelection<string>());
}

describe('pressRow', () => {
  it.each([
    ['a plain press selects one row', [[2, plain]], ['c'], 2],
    ['a second plain press replaces it', [[2, plain], [0, plain]], ['a'], 0],
    ['Shift extends downwards from the anchor', [[1, plain], [3, shift]], ['b', 'c', 'd'], 1],
    ['Shift upwards still lists rows in table order', [[3, plain], [1, shift]], ['b', 'c', 'd'], 3],
    ['Shift again re-ranges from the same anchor', [[1, plain], [4, shift], [2, shift]], ['b', 'c'], 1],
    ['Shift without an anchor selects one row', [[2, shift]], ['c'], 2],
    ['Ctrl adds rows in the order pressed', [[1, ctrl], [4, ctrl]], ['b', 'e'], 4],
    ['Ctrl on a selected row removes it', [[1, ctrl], [4, ctrl], [4, ctrl]], ['b'], 4],
    ['Shift after Ctrl ranges from the toggled row', [[0, plain], [3, ctrl], [4, shift]], ['d', 'e'], 3],
  ] as Array<[string, Array<[number, typeof plain]>, string[], number]>)('%s', (_name, steps, keys, anchor) => {
    const selection = presses(steps);
    expect(selection.keys).toEqual(keys);
    expect(selection.anchor).toBe(anchor);
  });

  it('ignores a press outside the table', () => {
    const selection = presses([[1, plain]]);
    expect(pressRow(selection, order, 9, plain)).toBe(selection);
  });
});

describe('selectionAt', () => {
  it('shows a selection only at its own place', () => {
    const scoped = { place: 'H\u00002025-03-07', selection: { keys: ['b'], anchor: 1 } };
    expect(selectionAt(scoped, 'H\u00002025-03-07')).toBe(scoped.selection);
    expect(selectionAt(scoped, 'H\u00002025-03-08')).toEqual(emptySelection());
    expect(selectionAt(scoped, '')).toEqual(emptySelection());
  });
});

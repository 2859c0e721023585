import { describe, expect, it } from 'vitest';
import { drawnRows, rowWindow, scrollToShow } from './rows';

describe('rowWindow', () => {
  it.each([
    ['top of a long table', 0, 260, 26, 10000, { start: 0, end: 20, before: 0, after: 9980 * 26 }],
    ['scrolled into the middle', 26 * 500, 260, 26, 10000, { start: 490, end: 520, before: 490 * 26, after: 9480 * 26 }],
    ['at the very end', 26 * 9990, 260, 26, 10000, { start: 9980, end: 10000, before: 9980 * 26, after: 0 }],
    ['a table shorter than the view', 0, 800, 26, 5, { start: 0, end: 5, before: 0, after: 0 }],
    ['an empty table', 0, 800, 26, 0, { start: 0, end: 0, before: 0, after: 0 }],
    ['scrolled past the end after rows vanished', 26 * 5000, 260, 26, 10, { start: 10, end: 10, before: 260, after: 0 }],
  ])('%s', (_name, scrollTop, viewport, height, count, want) => {
    expect(rowWindow(scrollTop, viewport, height, count)).toEqual(want);
  });
});

describe('scrollToShow', () => {
  it.each([
    ['a row in view stays', 100, 260, 26, 5, 0, 100],
    ['a row above scrolls up to it', 500, 260, 26, 5, 0, 130],
    ['a row below scrolls until its bottom shows', 0, 260, 26, 20, 0, 21 * 26 - 260],
    ['the sticky header hides the top of the view', 0, 260, 26, 9, 26, 10 * 26 - 260 + 26],
  ])('%s', (_name, scrollTop, viewport, height, index, header, want) => {
    expect(scrollToShow(scrollTop, viewport, height, index, header)).toBe(want);
  });
});

describe('drawnRows', () => {
  const view = rowWindow(26 * 100, 260, 26, 500); // rows 90 to 119
  const window = Array.from({ length: 30 }, (_, i) => 90 + i);
  it.each([
    ['the window alone', undefined, window],
    ['a kept row inside the window adds nothing', 95, window],
    ['a kept row at its edge adds its neighbour', 119, [...window, 120]],
    ['a kept row above comes first, with its neighbours', 3, [2, 3, 4, ...window]],
    ['a kept first row has no row above', 0, [0, 1, ...window]],
    ['a kept row below comes last', 400, [...window, 399, 400, 401]],
    ['a kept last row has no row below', 499, [...window, 498, 499]],
    ['a kept row past the end adds only the last row', 500, [...window, 499]],
  ])('%s', (_name, kept, want) => {
    expect(drawnRows(view, 500, kept)).toEqual(want);
  });
});

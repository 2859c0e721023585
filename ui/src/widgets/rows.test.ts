import { describe, expect, it } from 'vitest';
import { rowWindow, scrollToShow } from './rows';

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

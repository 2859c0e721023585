import { describe, expect, it } from 'vitest';
import { displayAmount } from '../lib/format';
import { columnWidth, figureLength, widestFigure } from './figures';

describe('figure widths', () => {
  // Exact, but for a sign that rounding drops.
  it.each([
    ['0', 4],
    ['', 4],
    ['0.001', 4],
    ['0.995', 4],
    ['-0.5', 5],
    ['-0.004', 5],
    ['12.5', 5],
    ['999.99', 6],
    ['999.995', 8],
    ['1000', 8],
    ['1002512.06', 12],
    ['-123456789.12', 15],
    ['999999999.99', 14],
    ['876543210.987654321', 14],
    ['0000123.40', 6],
    ['79228162514264337593543950335', 41],
    ['+5', 4],
    ['not a figure', 12],
  ])('%j takes %i characters', (amount, chars) => {
    expect(figureLength(amount)).toBe(chars);
  });

  it('never takes fewer characters than the text shown', () => {
    const amounts = ['0.004', '-0.004', '9.995', '-99999.995', '123456.785', '1e5', '-', '.5', '5.', '0009', '-999999999999999.999'];
    for (let digits = 1; digits <= 22; digits++) amounts.push('9'.repeat(digits) + '.995', '-' + '1'.repeat(digits) + '.5');
    for (const amount of amounts) expect(figureLength(amount), amount).toBeGreaterThanOrEqual(displayAmount(amount, 'GBP').length);
  });

  it('finds the widest figure and sizes a column to it, never below its least width', () => {
    expect(widestFigure(['1.00', '-999,999.99'.replace(/,/g, ''), '123'])).toBe(11);
    expect(widestFigure([])).toBe(0);
    expect(columnWidth(110, 0)).toBe('110px');
    expect(columnWidth(110, 15)).toBe('max(110px, calc(15ch + 18px))');
  });
});

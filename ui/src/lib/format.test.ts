import { describe, expect, it } from 'vitest';
import {
  addDays,
  dateInput,
  countLabel,
  decimalsOf,
  displayAmount,
  displayDate,
  isNegativeAmount,
  newHistoryName,
  normaliseAmountInput,
  parseInputDate,
  toInputDate,
  todayDate,
  uniqueName,
} from './format';
import { TEST_SPEC } from './spec.testkit';

describe('dates', () => {
  it('shows, parses and moves dates', () => {
    expect(displayDate('2026-03-05')).toBe('05 March 2026');
    expect(toInputDate('2024-02-01')).toBe('01/02/2024');
    expect(addDays('2024-02-28', 1)).toBe('2024-02-29');
    expect(addDays('2024-03-01', -1)).toBe('2024-02-29');
    expect(addDays('2024-12-31', 1)).toBe('2025-01-01');
    expect(todayDate(new Date(2025, 0, 9, 23, 59))).toBe('2025-01-09');
  });

  it.each([
    ['1/2/2024', '2024-02-01'],
    [' 29/02/2024 ', '2024-02-29'],
    ['31/04/2025', undefined],
    ['29/02/2023', undefined],
    ['1/2/24', undefined],
    ['2024-02-01', undefined],
    ['00/01/2024', undefined],
  ])('parseInputDate(%j) = %j', (text, expected) => {
    expect(parseInputDate(text)).toBe(expected);
  });
});

describe('amounts', () => {
  it.each([
    ['1234.5', 'GBP', '1,234.50'],
    ['1234.5', 'JPY', '1,235'],
    ['1234.5', 'BHD', '1,234.500'],
    ['abc', 'GBP', 'abc'],
    [undefined, 'GBP', '0.00'],
    ['-0.005', 'GBP', '-0.01'],
    ['-0.004', 'GBP', '0.00'],
    ['999999.995', 'GBP', '1,000,000.00'],
    ['12345678901234567890.125', 'GBP', '12,345,678,901,234,567,890.13'],
    ['7', 'CLF', '7.0000'],
  ])('displayAmount(%j, %s) = %s', (amount, currency, expected) => {
    expect(displayAmount(amount, currency, TEST_SPEC)).toBe(expected);
  });

  it('knows the decimals and signs', () => {
    expect([decimalsOf(TEST_SPEC, 'KWD'), decimalsOf(TEST_SPEC, 'XYZ'), decimalsOf(TEST_SPEC, 'toString'), decimalsOf(undefined, 'JPY')]).toEqual([3, 2, 2, 2]);
    expect(isNegativeAmount('-1.5')).toBe(true);
    expect(isNegativeAmount('-0')).toBe(false);
    expect(isNegativeAmount('1')).toBe(false);
    expect(isNegativeAmount('abc')).toBe(false);
  });

  it.each([
    ['1,234.56', '1234.56'],
    ['1,234', '1234'],
    ['12,5', '12.5'],
    ['12,', '12'],
    ['- 7', '-7'],
    ['12.', '12'],
    ['.5', undefined],
    ['+3', undefined],
    ['1.234,56', undefined],
    ['abc', undefined],
    ['   ', undefined],
  ])('normaliseAmountInput(%j) = %j', (text, expected) => {
    expect(normaliseAmountInput(text)).toBe(expected);
  });
});

describe('labels and names', () => {
  it('counts and names', () => {
    expect(countLabel(1, 'message')).toBe('1 message');
    expect(countLabel(0, 'message')).toBe('0 messages');
    expect(countLabel(1234, 'message')).toBe((1234).toLocaleString() + ' messages');
    expect(countLabel(2, 'entry', 'entries')).toBe('2 entries');
    expect(uniqueName('Param', ['Param', 'Param 2'])).toBe('Param 3');
    expect(uniqueName('Param', [])).toBe('Param');
    expect(newHistoryName([{ name: 'New history' }, { name: 'Other' }])).toBe('New history 2');
  });
});

describe('dates a user picks', () => {
  it.each([
    ['2024-02-29', '2024-02-29'],
    ['0000-01-01', '0000-01-01'],
    ['9999-12-31', '9999-12-31'],
    ['2023-02-29', undefined],
    ['2025-04-31', undefined],
    ['2025-13-01', undefined],
    ['2025-00-10', undefined],
    ['', undefined],
    ['+10000-01-01', undefined],
    ['01/02/2025', undefined],
  ])('%s', (text, want) => {
    expect(dateInput(text)).toBe(want);
  });
});

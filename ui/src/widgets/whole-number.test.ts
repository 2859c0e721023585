import { describe, expect, it } from 'vitest';
import { MAX_WHOLE, readWholeNumber, steppedWhole, type WholeRange } from './whole-number';

// Two ranges as the Settings page gives them: a five-digit one and every unsigned 64-bit value.
const statementStartRange: WholeRange = { min: 1n, max: 99999n };
const seedRange: WholeRange = { min: 0n, max: 2n ** 64n - 1n };
const padRange: WholeRange = { min: 0n, max: 20n };

describe('whole numbers a user types', () => {
  const start = (text: string) => readWholeNumber(text, 'First statement number', statementStartRange);
  const seed = (text: string) => readWholeNumber(text, 'Value seed', seedRange);
  it.each([
    ['a plain number', start('42'), { value: 42 }],
    ['surrounding space', start(' 7 '), { value: 7 }],
    ['a sign and leading zeros', start('+0012'), { value: 12 }],
    ['the top of the statement range', start('99999'), { value: 99999 }],
    ['above it: never the 10000 typed on the way', start('100000'), { reason: 'First statement number: at most 99,999.' }],
    ['zero below the statement range', start('0'), { reason: 'First statement number: at least 1.' }],
    ['a negative number', start('-1'), { reason: 'First statement number: at least 1.' }],
    ['an emptied field', start(''), { reason: 'First statement number: type a whole number from 1 to 99,999.' }],
    ['a fraction: never the 1 before its point', start('1.5'), { reason: 'First statement number: not a whole number; type digits only, from 1 to 99,999.' }],
    ['a lone minus sign', start('-'), { reason: 'First statement number: not a whole number; type digits only, from 1 to 99,999.' }],
    ['an exponent', start('1e3'), { reason: 'First statement number: not a whole number; type digits only, from 1 to 99,999.' }],
    ['grouped digits', start('1,000'), { reason: 'First statement number: not a whole number; type digits only, from 1 to 99,999.' }],
    ['Arabic-Indic digits', start('١٢'), { reason: 'First statement number: not a whole number; type digits only, from 1 to 99,999.' }],
    ['a seed of 0', seed('0'), { value: 0 }],
    ['a seed of 2^53 − 1, a number', seed('9007199254740991'), { value: MAX_WHOLE }],
    ['a seed of 2^53, a BigInt', seed('9007199254740992'), { value: 9007199254740992n }],
    ['the largest seed, 2^64 − 1', seed('18446744073709551615'), { value: 18446744073709551615n }],
    ['a seed of 2^64', seed('18446744073709551616'), { reason: 'Value seed: at most 18,446,744,073,709,551,615.' }],
    ['a negative seed', seed('-1'), { reason: 'Value seed: at least 0.' }],
  ])('%s', (_name, reading, want) => {
    expect(reading).toEqual(want);
  });
});

describe('an arrow key steps from the text the field shows', () => {
  it.each<[string, string, boolean, WholeRange, string | undefined]>([
    ['a typed seed, not the stored one', '5000', true, seedRange, '5001'],
    ['a typed padding', '7', true, padRange, '8'],
    ['down, from text with a sign and space', ' +0012 ', false, padRange, '11'],
    ['up to the top of the range', '19', true, padRange, '20'],
    ['past the top: no step', '20', true, padRange, undefined],
    ['below the bottom: no step', '0', false, padRange, undefined],
    ['a text above the range keeps its reason', '21', false, padRange, undefined],
    ['a fraction keeps its reason', '1.5', true, padRange, undefined],
    ['an emptied field keeps its reason', '', true, padRange, undefined],
    ['past 2^53, exact', '9007199254740991', true, seedRange, '9007199254740992'],
    ['to the largest seed', '18446744073709551614', true, seedRange, '18446744073709551615'],
  ])('%s', (_name, shown, up, range, want) => {
    expect(steppedWhole(shown, up, 'Field', range)).toBe(want);
  });
});

import { describe, expect, it } from 'vitest';
import { readWholeNumber } from '../../widgets/whole-number';
import {
  firstValues,
  freshParameter,
  listText,
  listValues,
  newParameter,
  numberRanges,
  positionAfterRemove,
  withType,
  type Parameter,
  type ParameterType,
} from './parameters';

const today = '2026-12-14';

describe('fresh keys per type', () => {
  it.each<[ParameterType, Parameter]>([
    ['number', { name: 'P', type: 'number', start: 1, increment: 1, pad: 0 }],
    ['date', { name: 'P', type: 'date', start: today, increment: 1, format: 'yyMMdd' }],
    ['list', { name: 'P', type: 'list', values: ['A', 'B'], onEnd: 'repeat' }],
    ['file', { name: 'P', type: 'file', path: '', column: '', onEnd: 'repeat' }],
  ])('%s', (type, want) => {
    const made = freshParameter('P', type, today);
    expect(made).toEqual(want);
    // Key order is the one the workspace file keeps.
    expect(Object.keys(made)).toEqual(Object.keys(want));
  });

  it('a change of type keeps the name and position but none of the old keys', () => {
    const typed: Parameter = { name: 'Days', type: 'list', values: ['x', 'y', 'z'], onEnd: 'stop' };
    const number = withType(typed, 'number', today);
    expect(number).toEqual({ name: 'Days', type: 'number', start: 1, increment: 1, pad: 0 });
    expect(withType(number, 'list', today)).toEqual({ name: 'Days', type: 'list', values: ['A', 'B'], onEnd: 'repeat' });
  });

  it('choosing the current type changes nothing', () => {
    const typed: Parameter = { name: 'Days', type: 'list', values: ['x'], onEnd: 'stop' };
    expect(withType(typed, 'list', today)).toBe(typed);
  });
});

describe('New and Remove', () => {
  const named = (...names: string[]) => names.map((name) => freshParameter(name, 'number', today));
  it.each([
    [[], 'Param'],
    [['Param'], 'Param 2'],
    [['Param', 'Param 2'], 'Param 3'],
    [['Param', 'Param 3'], 'Param 2'],
  ])('with %j New adds %s, a number sequence from 1', (names, want) => {
    expect(newParameter(named(...names), today)).toEqual({ name: want, type: 'number', start: 1, increment: 1, pad: 0 });
  });

  it.each([
    [0, 0],
    [1, 0],
    [3, 2],
  ])('removing position %i selects position %i', (index, want) => {
    expect(positionAfterRemove(index)).toBe(want);
  });
});

describe('list text ↔ values', () => {
  it.each([
    ['A\nB', ['A', 'B']],
    ['A\n\nB\n', ['A', '', 'B', '']],
    ['', ['']],
    ['one value', ['one value']],
  ])('%j', (text, values) => {
    expect(listValues(text)).toEqual(values);
    expect(listText(values)).toBe(text);
  });

  it('shows no values as an empty area', () => {
    expect(listText(undefined)).toBe('');
  });
});

describe('whole numbers typed into a parameter', () => {
  // Each field takes what the engine keeps: the sequence's numbers are signed 64-bit.
  const cases: Array<[keyof typeof numberRanges, string, number | bigint | string]> = [
    ['start', '42', 42],
    ['start', '-7', -7],
    ['start', '1.5', 'Start: not a whole number; type digits only, from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807.'],
    ['start', '-', 'Start: not a whole number; type digits only, from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807.'],
    ['start', '', 'Start: type a whole number from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807.'],
    ['start', '9007199254740991', 9007199254740991],
    ['start', '9007199254740992', 9007199254740992n],
    ['start', '9223372036854775807', 9223372036854775807n],
    ['start', '9223372036854775808', 'Start: at most 9,223,372,036,854,775,807.'],
    ['increment', '-9223372036854775808', -9223372036854775808n],
    ['increment', '-9223372036854775809', 'Start: at least -9,223,372,036,854,775,808.'],
    ['pad', '0', 0],
    ['pad', '20', 20],
    ['pad', '21', 'Start: at most 20.'],
    ['pad', '2', 2],
    ['pad', '-1', 'Start: at least 0.'],
    ['dayIncrement', '-30', -30],
    ['dayIncrement', '2.5', 'Start: not a whole number; type digits only, from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807.'],
  ];
  it.each(cases)('%s: %j → %s', (input, text, want) => {
    const reading = readWholeNumber(text, 'Start', numberRanges[input]);
    expect(typeof want === 'string' ? { reason: want } : { value: want }).toEqual(reading);
  });
});

describe('first values', () => {
  const answering = (answers: Array<{ value?: string; error?: string }>) => {
    const rows: number[] = [];
    const evaluate = async (row: number) => {
      rows.push(row);
      return answers[row];
    };
    return { rows, evaluate };
  };

  it('asks for rows 0 to 5, one after another', async () => {
    const { rows, evaluate } = answering(['1', '2', '3', '4', '5', '6'].map((value) => ({ value })));
    expect(await firstValues(evaluate)).toEqual({ values: ['1', '2', '3', '4', '5', '6'] });
    expect(rows).toEqual([0, 1, 2, 3, 4, 5]);
  });

  it('ends at the first error, after the values it did yield', async () => {
    const { rows, evaluate } = answering([{ value: 'A' }, { value: 'B' }, { error: 'no more data for parameter "P"' }]);
    expect(await firstValues(evaluate)).toEqual({ values: ['A', 'B'], error: 'no more data for parameter "P"' });
    expect(rows).toEqual([0, 1, 2]);
  });

  it('takes an answer without a value as the empty text', async () => {
    const { evaluate } = answering(Array.from({ length: 6 }, () => ({})));
    expect((await firstValues(evaluate)).values).toEqual(['', '', '', '', '', '']);
  });
});

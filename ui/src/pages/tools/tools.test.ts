import { describe, expect, it } from 'vitest';
import { canOpenInEditor, countArgument, countProblem, COUNT_REASON, modeOf } from './tools';

describe('tools page', () => {
  it.each([
    ['regex', 'regex'],
    ['converter', 'converter'],
  ])('view %s shows mode %s', (view, mode) => {
    expect(modeOf(view)).toBe(mode);
  });

  it.each([
    ['10', 10],
    ['3', 3],
    [' 7 ', 7],
    ['1000', 1000],
    ['5000', 1000],
    ['99999999999999999999', 1000],
    ['0', undefined],
    ['', undefined],
    ['-3', undefined],
    ['2.5', undefined],
  ])('Count %j sends %j', (text, want) => {
    expect(countArgument(text)).toBe(want);
  });

  it.each([
    ['10', undefined],
    ['', undefined],
    ['5000', undefined],
    ['0', COUNT_REASON],
    ['-5', COUNT_REASON],
    ['2.5', COUNT_REASON],
    ['e', COUNT_REASON],
  ])('Count %j is refused with %j', (text, want) => {
    expect(countProblem(text)).toBe(want);
  });

  it.each([
    ['', false],
    ['{1:F01}', true],
  ])('"Open in editor" with FIN %j enabled: %s', (fin, want) => {
    expect(canOpenInEditor(fin)).toBe(want);
  });
});

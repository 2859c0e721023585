import { describe, expect, it } from 'vitest';
import { canOpenInEditor, countArgument, modeOf } from './tools';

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
    ['0', 0],
    ['', undefined],
    ['-3', undefined],
    ['2.5', undefined],
  ])('Count %j sends %j', (text, want) => {
    expect(countArgument(text)).toBe(want);
  });

  it.each([
    ['', false],
    ['{1:F01}', true],
  ])('"Open in editor" with FIN %j enabled: %s', (fin, want) => {
    expect(canOpenInEditor(fin)).toBe(want);
  });
});

import { describe, expect, it } from 'vitest';
import {
  aboutText,
  dateInput,
  folderToReveal,
  isMissingPathError,
  outputFolderProblem,
  MAX_WHOLE,
  parentFolder,
  seedRange,
  statementStartRange,
  wholeNumberInput,
  workspaceCopyText,
  workspaceLine,
} from './settings';
import { emptyWorkspace } from '../../lib/types';

describe('whole numbers a user types', () => {
  const { min: sMin, max: sMax } = statementStartRange;
  const { min: seedMin, max: seedMax } = seedRange;
  it.each([
    ['a plain number', '42', sMin, sMax, 42],
    ['surrounding space', ' 7 ', sMin, sMax, 7],
    ['the top of the statement range', '99999', sMin, sMax, 99999],
    ['above the statement range', '100000', sMin, sMax, undefined],
    ['zero below the statement range', '0', sMin, sMax, undefined],
    ['an empty input', '', sMin, sMax, undefined],
    ['a lone minus sign', '-', sMin, sMax, undefined],
    ['a fraction', '1.5', sMin, sMax, undefined],
    ['an exponent', '1e3', sMin, sMax, undefined],
    ['a seed of 0', '0', seedMin, seedMax, 0],
    ['the largest seed, 2^53 − 1', '9007199254740991', seedMin, seedMax, MAX_WHOLE],
    ['a seed of 2^53', '9007199254740992', seedMin, seedMax, undefined],
    ['twenty nines', '99999999999999999999', seedMin, seedMax, undefined],
    ['a negative seed', '-1', seedMin, seedMax, undefined],
    ['a negative start within ±(2^53 − 1)', '-9007199254740991', -Infinity, Infinity, -MAX_WHOLE],
    ['a negative start beyond it', '-9007199254740992', -Infinity, Infinity, undefined],
  ])('%s', (_name, text, min, max, want) => {
    expect(wholeNumberInput(text, min, max)).toBe(want);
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

describe('the folder "Show in Folder" reveals', () => {
  it.each([
    ['/a/b/c', '/a/b'],
    ['/a/b/', '/a'],
    ['/a', '/'],
    ['/', undefined],
    ['out', undefined],
  ])('the parent of %s is %s', (path, want) => {
    expect(parentFolder(path)).toBe(want);
  });

  const existing = (paths: string[]) => async (path: string) => paths.includes(path);
  it.each([
    ['the setting when it exists', '/data/out', ['/data/out', '/data', '/'], '/data/out'],
    ['the nearest existing parent of a folder not made yet', '/data/out/x/y', ['/data', '/'], '/data'],
    ['the default folder when the setting is blank', '  ', ['/home/u/Documents/Quorvane/Generated', '/'], '/home/u/Documents/Quorvane/Generated'],
    ['the default folder’s nearest parent when it does not exist yet', '', ['/home/u', '/'], '/home/u'],
    ['a relative folder that does not exist, as it stands', 'out', [], 'out'],
  ])('%s', async (_name, setting, paths, want) => {
    expect(await folderToReveal(setting, '/home/u/Documents/Quorvane/Generated', existing(paths))).toBe(want);
  });

  it('is never empty', async () => {
    expect(await folderToReveal('', '', existing([]))).toBe('/');
  });

  it.each([
    ['cannot read /x/y: No such file or directory', true],
    ['cannot read /x/f.csv/y: Not a directory', true],
    ['cannot read /x: Is a directory', false],
    ['cannot read /x: Permission denied', false],
    ['cannot read /dev/null: not a regular file', false],
  ])('%s counts as missing: %s', (error, want) => {
    expect(isMissingPathError(error)).toBe(want);
  });
});

describe('texts', () => {
  it('names the data folder once it is known', () => {
    expect(workspaceLine('/d')).toBe('Everything here saves automatically to /d. A workspace file moves it between machines.');
    expect(workspaceLine(undefined)).toBe('Everything here saves automatically. A workspace file moves it between machines.');
  });

  it('shows the version after the product name', () => {
    expect(aboutText('0.1.0').startsWith(' 0.1.0: SWIFT MT900')).toBe(true);
    expect(aboutText(undefined).startsWith(' : SWIFT')).toBe(true);
  });

  it('writes a workspace copy indented by two spaces, large seeds intact, no final line break', () => {
    const ws = { ...structuredClone(emptyWorkspace), settings: { ...emptyWorkspace.settings, seed: 18446744073709551615n } };
    const text = workspaceCopyText(ws);
    expect(text).toContain('\n  "environments": []');
    expect(text).toContain('"seed": 18446744073709551615');
    expect(text.endsWith('}')).toBe(true);
  });
});

describe('the output folder as typed', () => {
  const FULL = 'give a full path, starting with /. A relative one would land wherever the application was started.';
  const cannot = { folder: '/proc/cannot-write-here', problem: 'cannot write to /proc/cannot-write-here: No such file or directory' };
  it.each([
    ['a relative folder, at once', 'out', undefined, FULL],
    ['a relative folder, whatever an earlier check said', 'out', cannot, FULL],
    ['the folder the host could not write', '/proc/cannot-write-here', cannot, cannot.problem],
    ['a folder the host found writable', '/tmp/out', { folder: '/tmp/out', problem: undefined }, undefined],
    ['a folder typed on since the check', '/proc/cannot-write-her', cannot, undefined],
    ['a folder not checked yet', '/tmp/out', undefined, undefined],
    ['the default folder (blank)', '  ', undefined, undefined],
  ] as const)('%s', (_name, folder, checked, want) => {
    expect(outputFolderProblem(folder, checked)).toBe(want);
  });
});

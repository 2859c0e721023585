import { describe, expect, it } from 'vitest';
import { batchFiles, canGenerate, folderProblem, readCount, RELATIVE_FOLDER_REASON, resultSummary, startingFolder, startingName, type BatchResult } from './batch';

const batch = (n: number, errors = 0): BatchResult => ({
  messages: Array.from({ length: n }, (_, i) => ({ name: `m${i + 1}`, fin: `F${i + 1}`, errors: i < errors ? 1 : 0 })),
  notes: [],
});

describe('the message generator dialog', () => {
  it('starts the file name from the message type', () => {
    expect(startingName('MT950')).toBe('MT950_<!Param:Date>_<!RegEx>[0-9]{6}');
  });

  it.each([
    ['/out', '/home/u/Generated', 'MT950', '/out/MT950'],
    ['/out/', '/home/u/Generated', 'MT940', '/out/MT940'],
    ['', '/home/u/Generated', 'MT940', '/home/u/Generated/MT940'],
    ['  ', '/home/u/Generated', 'MT900', '/home/u/Generated/MT900'],
  ])('starts the folder from setting %j', (setting, fallback, mt, folder) => {
    expect(startingFolder(setting, fallback, mt)).toBe(folder);
  });

  it.each([
    ['10', 10],
    ['250000', 250000],
    ['0', undefined],
    ['', undefined],
    ['2.5', undefined],
    ['1e3', undefined],
    ['-3', undefined],
    ['99999999999999999999', undefined],
  ])('reads the count %j as %s', (text, count) => {
    expect(readCount(text)).toBe(count);
  });

  it.each([
    [10, '/out', false, true],
    [undefined, '/out', false, false],
    [10, ' ', false, false],
    [10, '/out', true, false],
    [10, 'relative-out', false, false],
    [10, '~/out', false, false],
  ])('count %s, folder %j, running %s: may generate %s', (count, folder, running, may) => {
    expect(canGenerate(count, folder, running)).toBe(may);
  });

  it.each([
    ['/out/MT940', undefined],
    [' /out ', undefined],
    ['', undefined],
    ['relative-out', RELATIVE_FOLDER_REASON],
    ['./out', RELATIVE_FOLDER_REASON],
    ['~/out', RELATIVE_FOLDER_REASON],
  ])('folder %j is refused with %j', (folder, want) => {
    expect(folderProblem(folder)).toBe(want);
  });

  it('names the files by format and converts each message for XML', async () => {
    expect(await batchFiles(batch(2), 'txt', async () => 'never')).toEqual([
      { path: 'm1.txt', text: 'F1' },
      { path: 'm2.txt', text: 'F2' },
    ]);
    expect(await batchFiles(batch(1), 'xml', async (fin) => `<x>${fin}</x>`)).toEqual([{ path: 'm1.xml', text: '<x>F1</x>' }]);
  });

  it.each([
    [8, 0, ['m1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7', 'm8'], undefined],
    [9, 2, ['m1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7', 'm8', '…'], '2 of them do not pass validation (open one in the editor to see why).'],
  ])('a batch of %i lists its names', (n, errors, names, invalid) => {
    expect(resultSummary(batch(n, errors))).toEqual({ count: n, names, invalid });
  });
});

import { describe, expect, it } from 'vitest';
import {
  aboutText,
  folderToReveal,
  isMissingPathError,
  outputFolderProblem,
  parentFolder,
  seedRange,
  statementStartRange,
  workspaceCopyText,
  workspaceLine,
} from './settings';
import { engineDriverPath, runEngineLines } from '../../lib/engine.testkit.mjs';
import { parseJson, stringifyJson } from '../../lib/json';
import { emptyWorkspace, type Integer, type Workspace } from '../../lib/types';
import { numberRanges } from '../parameters/parameters';
import { readWholeNumber, type WholeRange } from '../../widgets/whole-number';

// Every whole-number field against the engine itself: typed texts at the edges of each range,
// with many digits, signs, separators and other scripts' digits. What a field accepts goes into
// a workspace that the engine saves and loads back equal; what it refuses carries a reason.
describe('what the whole-number fields accept, the workspace keeps', () => {
  interface Field {
    name: string;
    range: WholeRange;
    put(ws: Workspace, value: Integer): void;
    get(ws: Workspace): unknown;
  }
  const parameter = (ws: Workspace) => ws.parameters[0] as Record<string, unknown>;
  const dateParameter = (ws: Workspace) => ws.parameters[1] as Record<string, unknown>;
  const fields: Field[] = [
    { name: 'First statement number', range: statementStartRange, put: (ws, v) => (ws.settings.statementStart = v), get: (ws) => ws.settings.statementStart },
    { name: 'Value seed', range: seedRange, put: (ws, v) => (ws.settings.seed = v), get: (ws) => ws.settings.seed },
    { name: 'Start number', range: numberRanges.start, put: (ws, v) => (parameter(ws).start = v), get: (ws) => parameter(ws).start },
    { name: 'Increment', range: numberRanges.increment, put: (ws, v) => (parameter(ws).increment = v), get: (ws) => parameter(ws).increment },
    { name: 'Pad to digits', range: numberRanges.pad, put: (ws, v) => (parameter(ws).pad = v), get: (ws) => parameter(ws).pad },
    { name: 'Day increment', range: numberRanges.dayIncrement, put: (ws, v) => (dateParameter(ws).increment = v), get: (ws) => dateParameter(ws).increment },
  ];
  const texts = (range: WholeRange) => {
    const edges = [range.min - 1n, range.min, range.min + 1n, range.max - 1n, range.max, range.max + 1n, 0n, -1n, 1n, 2n ** 53n, 2n ** 64n - 1n, 2n ** 64n, -(2n ** 63n) - 1n];
    return [
      ...edges.map(String),
      '', ' ', '-', '+', '+7', ' 12 ', '007', '-0', '1.5', '2.0', '1e3', '1,000', '1 000', '1_000', '0x10', '١٢', '１２', '१२', '12\u00a0', '9'.repeat(40), '-' + '9'.repeat(40),
    ];
  };

  it.skipIf(engineDriverPath() === undefined)('every accepted text comes back equal; every refusal says why', () => {
    const accepted: { field: Field; text: string; ws: Workspace }[] = [];
    const silent: string[] = [];
    for (const field of fields) {
      for (const text of texts(field.range)) {
        const reading = readWholeNumber(text, field.name, field.range);
        if ('reason' in reading) {
          if (!reading.reason.startsWith(`${field.name}: `)) silent.push(`${field.name} ${text}`);
          continue;
        }
        const ws = structuredClone({
          ...emptyWorkspace,
          parameters: [
            { name: 'N', type: 'number', start: 1, increment: 1, pad: 0 },
            { name: 'D', type: 'date', start: '2025-03-07', increment: 1, format: 'yyMMdd' },
          ],
        }) as Workspace;
        field.put(ws, reading.value);
        accepted.push({ field, text, ws });
      }
    }
    expect(silent).toEqual([]);
    const answers = runEngineLines(accepted.flatMap(({ ws }) => [`{"host":"saveWorkspace","args":{"workspace":${stringifyJson(ws)}}}`, '{"host":"loadWorkspace","args":null}']));
    const changed: string[] = [];
    accepted.forEach(({ field, text, ws }, i) => {
      const [save, load] = [parseJson(answers[2 * i]) as { ok?: unknown; error?: string }, parseJson(answers[2 * i + 1]) as { ok?: { workspace: Workspace } }];
      if (!('ok' in save)) return changed.push(`${field.name} ${text}: ${save.error}`);
      const back = field.get(load.ok?.workspace as Workspace);
      if (String(back) !== String(field.get(ws)) || BigInt(String(back)) !== BigInt(text.trim())) changed.push(`${field.name} ${text}: stored ${String(field.get(ws))}, loaded ${String(back)}`);
    });
    expect(changed).toEqual([]);
    expect(accepted.length).toBeGreaterThan(40);
  }, 120_000);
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

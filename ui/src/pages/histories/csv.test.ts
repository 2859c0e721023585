import { describe, expect, it } from 'vitest';
import type { AccountHistory, Transaction } from '../../lib/types';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { exportCsv, importCsv, settleImportedIds, type ExportCsvSteps, type ImportCsvSteps } from './csv';
import { entry } from './histories.testkit';

describe('imported ids', () => {
  const day = (date: string, transactions: Transaction[]) => ({ date, transactions });
  const before: AccountHistory = { name: 'H', days: [day('2025-03-03', [entry(0), entry(1, 'MT910')])] };

  it.each<[string, AccountHistory['days'], [string, (number | number[])[]][]]>([
    [
      'ids unique over all days stay as they are',
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(2)]), day('2025-03-04', [entry(3), entry(4, 'MT940', { items: [3, 2] })])],
      [['2025-03-03', [0, 1, 2]], ['2025-03-04', [3, 4, [3, 2]]]],
    ],
    [
      "ids of other days (old and imported) take fresh ids; the same day's statement follows its entries",
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(5)]), day('2025-03-04', [entry(0), entry(5, 'MT910'), entry(1, 'MT940', { items: [0, 5] })])],
      [['2025-03-03', [0, 1, 5]], ['2025-03-04', [6, 7, 8, [6, 7]]]],
    ],
    [
      'a statement reports the latest imported debit or credit of an id on or before its day, else the old entry',
      [
        day('2025-03-03', [entry(0), entry(1, 'MT910')]),
        day('2025-03-05', [entry(0, 'MT950', { items: [0, 1] })]),
        day('2025-03-04', [entry(1)]),
      ],
      [['2025-03-03', [0, 1]], ['2025-03-05', [2, [0, 3]]], ['2025-03-04', [3]]],
    ],
    [
      'an item naming a later day or no imported entry is kept',
      [day('2025-03-03', [entry(0), entry(1, 'MT910'), entry(4, 'MT942', { items: [9, 6] })]), day('2025-03-09', [entry(6)])],
      [['2025-03-03', [0, 1, 4, [9, 6]]], ['2025-03-09', [6]]],
    ],
  ])('%s', (_name, days, want) => {
    const settled = settleImportedIds(TEST_SPEC, before, { name: 'H', days });
    const shown = settled.map((d): [string, (number | number[])[]] => [
      d.date,
      d.transactions.flatMap((e) => (Array.isArray(e.items) ? [Number(e.id), (e.items as number[]).map(Number)] : [Number(e.id)])),
    ]);
    expect(shown).toEqual(want);
    const all = settled.flatMap((d) => d.transactions.map((e) => String(e.id)));
    expect(new Set(all).size).toBe(all.length);
  });
});

describe('CSV import and export', () => {
  const day = (date: string, transactions: Transaction[]) => ({ date, transactions });
  const held: AccountHistory = { name: 'H', days: [day('2025-03-03', [entry(0)])] };

  /** Steps that log what they are asked, each replaceable to cancel or fail. */
  function importSteps(steps: Partial<ImportCsvSteps<string>> = {}) {
    const log: string[] = [];
    const all: ImportCsvSteps<string> = {
      pickFile: async (title) => (log.push(`pick ${title}`), '/in.csv'),
      readText: async (path) => (log.push(`read ${path}`), 'rows'),
      piece: () => (log.push('piece'), { arg: 'H as sent', sent: held }),
      // The engine appends a day whose entry repeats id 0 of the held day.
      importCsv: async (arg, text) => (
        log.push(`import ${arg} ${text}`), { history: { name: 'H', days: [...held.days, day('2025-03-04', [entry(0)])] }, added: 1 }
      ),
      exists: () => true,
      setDays: (days) => void log.push(`set ${days.map((d) => d.transactions.map((e) => e.id).join()).join(' | ')}`),
      ...steps,
    };
    return { log, steps: all };
  }

  const picked = 'pick Import entries (Dastrel history CSV)';
  const refused = (text: string) => async () => {
    throw text;
  };

  it.each<[string, Partial<ImportCsvSteps<string>>, string | undefined, string[]]>([
    ['imports with the ids settled, the history taken once the file is read', {}, 'Imported 1 entries', [picked, 'read /in.csv', 'piece', 'import H as sent rows', 'set 0 | 1']],
    ['a cancelled choice asks nothing more', { pickFile: async () => undefined }, undefined, []],
    ['an unreadable file', { readText: refused('no such file') }, 'Import failed: no such file', [picked]],
    ['a history gone before the engine is asked', { piece: () => undefined }, undefined, [picked, 'read /in.csv']],
    ['a refusal of the engine', { importCsv: refused('line 2: bad amount') }, 'Import failed: line 2: bad amount', [picked, 'read /in.csv', 'piece']],
    ['a history gone while the engine read it', { exists: () => false }, 'Import failed: the account history "H" no longer exists', [picked, 'read /in.csv', 'piece', 'import H as sent rows']],
  ])('%s', async (_name, steps, status, log) => {
    const fixture = importSteps(steps);
    expect(await importCsv('H', TEST_SPEC, fixture.steps)).toBe(status);
    expect(fixture.log).toEqual(log);
  });

  function exportSteps(steps: Partial<ExportCsvSteps<string>> = {}) {
    const log: string[] = [];
    let entries = 'entries before';
    const all: ExportCsvSteps<string> = {
      arg: () => (log.push('arg'), entries),
      // Editing goes on while the save dialog is open.
      pickSavePath: async (title, suggested) => (log.push(`pick ${title}: ${suggested}`), (entries = 'entries after'), '/out/H.csv'),
      exportCsv: async (arg) => (log.push(`export ${arg}`), 'csv text'),
      writeText: async (path, text) => log.push(`write ${path} ${text}`),
      ...steps,
    };
    return { log, steps: all };
  }

  it.each<[string, Partial<ExportCsvSteps<string>>, string | undefined, string[]]>([
    ['exports the entries as they stood when it started', {}, 'Exported to /out/H.csv', ['arg', 'pick Export entries: H.csv', 'export entries before', 'write /out/H.csv csv text']],
    ['a history gone asks nothing', { arg: () => undefined }, undefined, []],
    ['a cancelled choice writes nothing', { pickSavePath: async () => undefined }, undefined, ['arg']],
    ['a refusal of the engine', { exportCsv: refused('no entries') }, 'Export failed: no entries', ['arg', 'pick Export entries: H.csv']],
    ['a file that cannot be written', { writeText: refused('disk full') }, 'Export failed: disk full', ['arg', 'pick Export entries: H.csv', 'export entries before']],
  ])('%s', async (_name, steps, status, log) => {
    const fixture = exportSteps(steps);
    expect(await exportCsv('H', fixture.steps)).toBe(status);
    expect(fixture.log).toEqual(log);
  });
});

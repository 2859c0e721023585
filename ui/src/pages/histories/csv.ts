// The Account Histories page's CSV import and export: the steps over the dialogs, files and
// engine calls the page passes in, and the ids of imported entries settled so that they are
// unique over the whole history and statements still name the entries they report.
import { errorText } from '../../lib/bridge';
import { plainCopy } from '../../lib/drafts';
import { FreshIds, historyIds } from '../../lib/generation';
import type { TypeTable } from '../../lib/standard';
import type { AccountHistory, HistoryDay, Integer, Transaction } from '../../lib/types';
import { idKey, isConfirmation } from './histories';

// ---- CSV ----------------------------------------------------------------------------------

/** The history as the engine reads it, taken once when a CSV flow needs it. */
export interface HistoryPiece<A> {
  arg: A;
  /** A plain copy of the history the argument was made from. */
  sent: AccountHistory;
}

/** The dialogs, files and engine calls of importing entries into one history. */
export interface ImportCsvSteps<A> {
  pickFile(title: string): Promise<string | undefined>;
  readText(path: string): Promise<string>;
  /** The history as it stands now; none when it no longer exists. */
  piece(): HistoryPiece<A> | undefined;
  importCsv(arg: A, text: string): Promise<{ history: AccountHistory; added: number }>;
  /** Whether the workspace still holds the history. */
  exists(): boolean;
  setDays(days: HistoryDay[]): void;
}

/**
 * "Import CSV…": the entries of the chosen file appended to the history, as the engine reads
 * them, with their ids settled. Answers the status text, or nothing when the choice was cancelled.
 */
export async function importCsv<A>(name: string, types: TypeTable, steps: ImportCsvSteps<A>): Promise<string | undefined> {
  try {
    const path = await steps.pickFile('Import entries (Dastrel history CSV)');
    if (path === undefined) return undefined;
    const text = await steps.readText(path);
    // Taken after the file is read: the entries the history holds before the imported ones.
    const piece = steps.piece();
    if (!piece) return undefined;
    const answer = await steps.importCsv(piece.arg, text);
    if (!steps.exists()) return `Import failed: the account history "${name}" no longer exists`;
    steps.setDays(settleImportedIds(types, piece.sent, answer.history));
    return `Imported ${answer.added} entries`;
  } catch (error) {
    return `Import failed: ${errorText(error)}`;
  }
}

/** The dialogs, files and engine calls of exporting one history's entries. */
export interface ExportCsvSteps<A> {
  /** The history as the engine reads it, as it stands now; none when it no longer exists. */
  arg(): A | undefined;
  pickSavePath(title: string, suggested: string): Promise<string | undefined>;
  exportCsv(arg: A): Promise<string>;
  writeText(path: string, text: string): Promise<unknown>;
}

/**
 * "Export CSV…": the history's entries as they stood when the export started, whatever changes
 * while the save dialog is open. Answers the status text, or nothing when the choice was cancelled.
 */
export async function exportCsv<A>(name: string, steps: ExportCsvSteps<A>): Promise<string | undefined> {
  const arg = steps.arg();
  if (arg === undefined) return undefined;
  try {
    const path = await steps.pickSavePath('Export entries', `${name}.csv`);
    if (path === undefined) return undefined;
    const text = await steps.exportCsv(arg);
    await steps.writeText(path, text);
    return `Exported to ${path}`;
  } catch (error) {
    return `Export failed: ${errorText(error)}`;
  }
}

// ---- Imported ids ---------------------------------------------------------------------------

/**
 * The days of an imported history with ids unique over all days. A history CSV needs ids unique
 * per day only, so an imported row may repeat the id of an entry on another day (one already in
 * the history or one imported before it): such a row gets a fresh id above every id of the
 * history, in import order. The imported statements' `items` follow their entries: an id there
 * names the imported entry of that id on the statement's own day, else on the latest day before
 * it, and takes that entry's new id. Entries that were in the history before keep their ids and
 * items. `before` holds as many entries per day as the history held before the import; the
 * engine appends imported entries after them and new days after the old ones.
 */
export function settleImportedIds(types: TypeTable, before: AccountHistory, after: AccountHistory): HistoryDay[] {
  const days = plainCopy(after.days ?? []);
  const oldCount = (i: number) => (i < before.days.length ? before.days[i].transactions.length : 0);
  // Fresh ids go above every id of the answer (imported ones included), so none is taken later.
  const fresh = new FreshIds(historyIds({ days }));
  const taken = new Set<string>();
  days.forEach((day, i) => day.transactions.slice(0, oldCount(i)).forEach((entry) => taken.add(idKey(entry.id))));

  // Every imported entry, by its id in the text: the day it stands on and the id it ends with.
  const imported = new Map<string, { date: string; id: Integer }[]>();
  const statements: { date: string; entry: Transaction }[] = [];
  days.forEach((day, i) => {
    for (const entry of day.transactions.slice(oldCount(i))) {
      const original = idKey(entry.id);
      if (taken.has(original)) entry.id = fresh.next();
      taken.add(idKey(entry.id));
      if (isConfirmation(types, entry)) {
        const list = imported.get(original) ?? [];
        list.push({ date: day.date, id: entry.id });
        imported.set(original, list);
      }
      if (Array.isArray(entry.items)) statements.push({ date: day.date, entry });
    }
  });

  for (const { date, entry } of statements) {
    entry.items = (entry.items as Integer[]).map((id) => {
      let named: { date: string; id: Integer } | undefined;
      for (const candidate of imported.get(idKey(id)) ?? []) {
        if (candidate.date > date) continue;
        if (!named || candidate.date >= named.date) named = candidate;
      }
      return named ? named.id : id;
    });
  }
  return days;
}

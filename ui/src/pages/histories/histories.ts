// The Account Histories page's rules: the picker's labels, which day is current, the day
// prompts (add, shift, move), their bounds and what each changes, the entry selection with the
// secondary button, copy and paste with new ids, moving and removing entries, renaming a
// history, the entry table's columns, the menus and their enabled items, the keyboard and what
// each key runs, what the quick dialogs open on and change, and the steps of removing a history
// and of its CSV import and export over the dialogs and calls the page passes in. Everything
// changes the workspace in place, one day at a time, so that the change tracking of automatic
// saving re-serialises only the days it touched.
import { applyEdit, newEntry, type EntryResult } from '../../dialogs/quick';
import { addDays, displayDate, newHistoryName, parseInputDate, toInputDate, uniqueName } from '../../lib/format';
import { confirmationTypes, isStatementType, typeLabel, typeSpec, type TypeTable } from '../../lib/standard';
import { errorText } from '../../lib/bridge';
import { plainCopy } from '../../lib/drafts';
import { FreshIds, historyIds } from '../../lib/generation';
import { isToggleClick, platformTexts } from '../../lib/platform';
import type { DaysChange, DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, HistoryDay, Integer, StatementRow, Transaction, Workspace } from '../../lib/types';
import type { MenuItem } from '../../widgets/Menu.svelte';
import { columnWidth, widestFigure } from '../../widgets/figures';
import { pressRow, type PressKeys, type RowSelection } from '../../widgets/selection';

/** How long the balances wait for a pause in changes to the history before they are asked again. */
export const BALANCES_PAUSE_MS = 60;

export const FIRST_DATE = '0000-01-01';
export const LAST_DATE = '9999-12-31';

const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);

const idKey = (id: Integer) => String(id);

/** "Main (3 days, 2 accounts)": days counted with "day" or "days", accounts always plural. */
export function historyOptionLabel(history: Pick<AccountHistory, 'name' | 'days'>, accounts: number): string {
  const days = history.days.length;
  return `${history.name} (${days} ${days === 1 ? 'day' : 'days'}, ${accounts} accounts)`;
}

/** The days sorted by date; days of one date keep their stored order. */
export function sortedDays(history: AccountHistory | undefined): HistoryDay[] {
  return [...(history?.days ?? [])].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** The current day as the page shows it: the given one while the history has it, else the earliest. */
export function currentDay(history: AccountHistory | undefined, day: string | undefined): string | undefined {
  if (!history) return undefined;
  if (day !== undefined && history.days.some((d) => d.date === day)) return day;
  return sortedDays(history)[0]?.date;
}

export function isConfirmation(types: TypeTable, entry: Transaction): boolean {
  const direction = typeSpec(types, String(entry.mt))?.direction;
  return direction !== undefined && direction !== null;
}

/** The table's title: "Transactions", and " on " with the day when one is current. */
export function transactionsTitle(day: string | undefined): string {
  return day === undefined ? 'Transactions' : `Transactions on ${displayDate(day)}`;
}

export function emptyTableText(day: string | undefined): string {
  return day === undefined ? 'Add a day to start.' : 'No entries on this day. Use New message to add a debit, a credit or a statement.';
}

/** The statement cell's count: "· 3 entries" (0 when it reports none). */
export function reportedLabel(entry: Transaction): string {
  return `· ${Array.isArray(entry.items) ? entry.items.length : 0} entries`;
}

// ---- Entry selection ----------------------------------------------------------------------

export interface EntryPress extends PressKeys {
  /** The secondary (context-menu) button. */
  secondary: boolean;
}

/**
 * Pressing a button on a row: Shift ranges and Ctrl toggles as every table does; the secondary
 * button on a row already selected keeps the selection (so the context menu acts on it);
 * otherwise the row alone is selected.
 */
export function pressEntry<K>(selection: RowSelection<K>, order: readonly K[], index: number, press: EntryPress): RowSelection<K> {
  const key = order[index];
  if (key === undefined) return selection;
  const shiftRange = press.shift && selection.anchor !== undefined && selection.anchor < order.length;
  if (!shiftRange && !press.toggle && press.secondary && selection.keys.map(String).includes(String(key))) return selection;
  return pressRow(selection, order, index, press);
}

/** The selected entries of a day, in day order. */
export function selectedEntries(day: HistoryDay | undefined, selected: readonly Integer[]): Transaction[] {
  const wanted = new Set(selected.map(idKey));
  return (day?.transactions ?? []).filter((entry) => wanted.has(idKey(entry.id)));
}

/** The ids a new statement reports at first: the selection when it holds only debits and credits. */
export function presetItems(types: TypeTable, entries: readonly Transaction[]): Integer[] {
  return entries.length > 0 && entries.every((entry) => isConfirmation(types, entry)) ? entries.map((entry) => entry.id) : [];
}

export interface ContextMenuState {
  statements: boolean;
  one: boolean;
  any: boolean;
  paste: boolean;
}

/** Which items of the entry context menu are enabled. */
export function contextMenuState(types: TypeTable, entries: readonly Transaction[], clipboard: number): ContextMenuState {
  return {
    statements: presetItems(types, entries).length > 0,
    one: entries.length === 1,
    any: entries.length > 0,
    paste: clipboard > 0,
  };
}

// ---- Keyboard -----------------------------------------------------------------------------

export type KeyAction = 'remove' | 'edit' | 'copy' | 'paste' | 'selectAll';

export interface KeyPress {
  key: string;
  ctrl: boolean;
  /** What the key goes to: an input, a choice or a text area, a button, or anything else. */
  target: 'field' | 'button' | 'other';
}

/**
 * The page's action for a key, or none. Keys going to a field are the field's own; Enter on a
 * button is the button's own press.
 */
export function keyAction(press: KeyPress, selected: number, hasDay: boolean): KeyAction | undefined {
  if (press.target === 'field') return undefined;
  const key = press.key;
  if (press.ctrl) {
    const letter = key.toLowerCase();
    if (letter === 'c') return selected > 0 ? 'copy' : undefined;
    if (letter === 'v') return 'paste';
    if (letter === 'a') return hasDay ? 'selectAll' : undefined;
    return undefined;
  }
  if (key === 'Backspace' || key === 'Delete') return selected > 0 ? 'remove' : undefined;
  if (key === 'Enter' && press.target !== 'button') return selected === 1 ? 'edit' : undefined;
  return undefined;
}

/** The element a key goes to, as far as the keyboard rule looks at it. */
export interface KeyElement {
  tagName?: string;
  isContentEditable?: boolean;
}

/** What a key goes to, for the page's keyboard rule. */
export function keyTarget(element: KeyElement | null): KeyPress['target'] {
  const tag = element?.tagName?.toLowerCase();
  if (tag === 'input' || tag === 'select' || tag === 'textarea' || element?.isContentEditable) return 'field';
  if (tag === 'button') return 'button';
  return 'other';
}

/** What the page's keys run. */
export interface KeyActions {
  remove(): void;
  edit(): void;
  copy(): void;
  paste(): void;
  selectAll(): void;
}

/** What a key press needs to know of the page. */
export interface KeyState {
  /** A menu, a day prompt or an entry dialog is open: the keys are its own. */
  covered: boolean;
  selected: number;
  hasDay: boolean;
}

/** A key press as the window hands it over. */
export interface PageKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  target: unknown;
  preventDefault(): void;
}

/**
 * A key pressed anywhere in the window while the page shows: runs the page's action for it, if
 * any, and keeps the browser from acting on the key as well (Ctrl+A would select the page's
 * text). Answers the action run.
 */
export function pressKey(event: PageKey, state: KeyState, run: KeyActions): KeyAction | undefined {
  if (state.covered) return undefined;
  const target = keyTarget(event.target as KeyElement | null);
  const action = keyAction({ key: event.key, ctrl: isToggleClick(event), target }, state.selected, state.hasDay);
  if (!action) return undefined;
  event.preventDefault();
  run[action]();
  return action;
}

// ---- History operations -------------------------------------------------------------------

/** A new empty history, appended; answers its name. */
export function addHistory(ws: Workspace): string {
  const name = newHistoryName(ws.histories);
  ws.histories.push({ name, description: '', days: [] });
  return name;
}

function uniqueOf(base: string, ws: Workspace): string {
  return uniqueName(base, ws.histories.map((h) => h.name));
}

/** A deep copy of a history named "{name} copy" (made unique), appended; answers its name. */
export function duplicateHistory(ws: Workspace, history: AccountHistory): string {
  const copy = plainCopy(history);
  copy.name = uniqueOf(`${history.name} copy`, ws);
  ws.histories.push(copy);
  return copy.name;
}

export function removeHistoryQuestion(name: string, accounts: number): string {
  return accounts > 0 ? `${accounts} accounts use "${name}". Remove it anyway?` : `Remove the account history "${name}"?`;
}

/**
 * Removes a history once the question is answered yes, while the workspace still holds it.
 * Answers the history to show next (the first one left, or none), or nothing when none was
 * removed.
 */
export async function removeHistory(
  ws: Workspace,
  gone: AccountHistory,
  accounts: number,
  ask: (question: string) => Promise<boolean>,
): Promise<{ next: string | undefined } | undefined> {
  if (!(await ask(removeHistoryQuestion(gone.name, accounts)))) return undefined;
  // The list may have changed while the question was open: the history is found again.
  const at = ws.histories.indexOf(gone);
  if (at < 0) return undefined;
  ws.histories.splice(at, 1);
  return { next: ws.histories[0]?.name };
}

/**
 * Renames a history and every account that names it. The text is trimmed; an empty name, the
 * same name or another history's name changes nothing. Answers the new name when renamed.
 */
export function renameHistory(ws: Workspace, oldName: string, text: string): string | undefined {
  const name = text.trim();
  if (name === '' || name === oldName || ws.histories.some((h) => h.name === name)) return undefined;
  const history = ws.histories.find((h) => h.name === oldName);
  if (!history) return undefined;
  for (const env of ws.environments) {
    for (const user of env.users) {
      for (const account of user.accounts) if (account.history === oldName) account.history = name;
    }
  }
  history.name = name;
  return name;
}

// ---- Days ---------------------------------------------------------------------------------

/** The add prompt's first text: the day after the latest day, else today (UTC), as dd/mm/yyyy. */
export function addDayDefault(history: AccountHistory, todayUtc: string): string {
  const latest = sortedDays(history).at(-1)?.date;
  if (latest === undefined) return toInputDate(todayUtc);
  // No day comes after the last date a workspace holds: the prompt proposes that date itself.
  return toInputDate(latest >= LAST_DATE ? LAST_DATE : addDays(latest, 1));
}

/** The current UTC calendar date. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** Adds a day of the typed date when the history has none; answers the date, or none for bad text. */
export function addDay(edit: DaysEdit, text: string): string | undefined {
  const date = parseInputDate(text);
  if (date === undefined) return undefined;
  if (!edit.days.some((d) => d.date === date)) edit.days.push({ date, transactions: [] });
  return date;
}

export function removeDayQuestion(day: HistoryDay): string | undefined {
  const n = day.transactions.length;
  return n === 0 ? undefined : `Remove ${displayDate(day.date)} and its ${n} entries?`;
}

/**
 * Removes a day from its history, once the question (for a day with entries) is answered yes.
 * Answers the day, for the page to announce, or nothing when the user kept it.
 */
export async function removeDay(day: HistoryDay, ask: (question: string) => Promise<boolean>, change: DaysChange): Promise<HistoryDay | undefined> {
  const question = removeDayQuestion(day);
  if (question !== undefined && !(await ask(question))) return undefined;
  change((edit) => {
    const now = dayNow(edit.days, day);
    if (now === undefined) return false;
    edit.days.splice(edit.days.indexOf(now), 1);
  });
  return day;
}

/**
 * A day as the list holds it after a question was open: the days may have changed meanwhile (a
 * change puts a copy in place of a day it changes), so it is the day itself or the day of its
 * date; none when it went.
 */
function dayNow(days: readonly HistoryDay[], day: HistoryDay): HistoryDay | undefined {
  return days.includes(day) ? day : days.find((d) => d.date === day.date);
}

/** Days since 0000-01-01 of a yyyy-mm-dd date, counted in UTC. */
function dayNumber(date: string): number {
  return Math.round((new Date(`${date}T00:00:00Z`).getTime() - new Date(`${FIRST_DATE}T00:00:00Z`).getTime()) / 86_400_000);
}

/** A typed day count: an optional sign and digits (an empty text is 0); none for anything else. */
function wholeDays(text: string): bigint | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return 0n;
  return /^[+-]?\d+$/.test(trimmed) ? BigInt(trimmed) : undefined;
}

/**
 * Why a typed shift is refused: it is not a whole number, or it would move a day of the history
 * out of 0000-01-01 … 9999-12-31 (the first day when moving back, else the last), which the
 * workspace cannot store. None when the shift is taken.
 */
export function shiftRefusal(history: AccountHistory, text: string): string | undefined {
  const n = wholeDays(text);
  if (n === undefined) return 'The number of days must be a whole number, such as 7 or -7.';
  const days = sortedDays(history);
  if (days.length === 0) return undefined;
  const first = BigInt(dayNumber(days[0].date)) + n;
  const last = BigInt(dayNumber(days[days.length - 1].date)) + n;
  const moved = (date: string) => `Moving ${toInputDate(date)} by ${n} ${n === 1n || n === -1n ? 'day' : 'days'} would leave the calendar`;
  if (first < 0n) return `${moved(days[0].date)}, which starts on ${toInputDate(FIRST_DATE)}.`;
  if (last > BigInt(dayNumber(LAST_DATE))) return `${moved(days[days.length - 1].date)}, which ends on ${toInputDate(LAST_DATE)}.`;
  return undefined;
}

/**
 * The shift a typed text asks for: a whole number (an empty text is 0) that keeps every day of
 * the history within 0000-01-01 … 9999-12-31; otherwise none (`shiftRefusal` says why).
 */
export function parseShift(history: AccountHistory, text: string): number | undefined {
  if (shiftRefusal(history, text) !== undefined) return undefined;
  return Number(wholeDays(text));
}

/** Moves every day (and answers the moved current day); the shift must come from `parseShift`. */
export function shiftDays(edit: DaysEdit, n: number, current: string | undefined): string | undefined {
  if (n === 0) return current;
  for (const held of [...edit.days]) {
    const day = edit.day(held);
    day.date = addDays(day.date, n);
  }
  return current === undefined ? undefined : addDays(current, n);
}

export function shiftStatus(n: number): string {
  return `Moved every day by ${n} day${n === 1 || n === -1 ? '' : 's'}`;
}

/**
 * Moves the selected entries of one day to the day of the typed date (appended there in day
 * order; the day is added when missing). Answers false for a bad date.
 */
export function moveToDay(edit: DaysEdit, from: string, text: string, selected: readonly Integer[]): boolean {
  const date = parseInputDate(text);
  if (date === undefined) return false;
  let target = edit.days.find((d) => d.date === date);
  if (!target) {
    target = { date, transactions: [] };
    edit.days.push(target);
  }
  const found = edit.days.find((d) => d.date === from);
  if (!found || found === target) return true;
  const source = edit.day(found);
  target = edit.day(target);
  const fresh = new FreshIds(historyIds(edit));
  // A history whose ids repeat across days (as older files may) must not get the same id twice
  // on one day: a moved entry whose id the target day holds takes a fresh one.
  const there = new Set(target.transactions.map((entry) => idKey(entry.id)));
  const moving = selectedEntries(source, selected).map((entry) => {
    let moved = entry;
    if (there.has(idKey(entry.id))) {
      moved = edit.entry(source, entry);
      moved.id = fresh.next();
    }
    there.add(idKey(moved.id));
    return moved;
  });
  const gone = new Set(moving);
  removeWhere(source.transactions, (entry) => gone.has(entry));
  target.transactions.push(...moving);
  return true;
}

// ---- Entries ------------------------------------------------------------------------------

/** Removes in place the items of a list that match, keeping the list itself. */
function removeWhere<T>(list: T[], drop: (item: T) => boolean): void {
  const kept = list.filter((item) => !drop(item));
  if (kept.length !== list.length) list.splice(0, list.length, ...kept);
}

export function removeEntriesQuestion(count: number): string | undefined {
  return count > 1 ? `Remove ${count} entries?` : undefined;
}

/** Removes the selected entries of a day. Statements keep the ids they reported. */
export function removeEntries(day: HistoryDay, selected: readonly Integer[]): void {
  const wanted = new Set(selected.map(idKey));
  removeWhere(day.transactions, (entry) => wanted.has(idKey(entry.id)));
}

/**
 * Removes the selected entries of a day, once the question (for more than one) is answered yes.
 * True when they were removed.
 */
export async function removeSelectedEntries(
  day: HistoryDay,
  selected: readonly Integer[],
  ask: (question: string) => Promise<boolean>,
  change: DaysChange,
): Promise<boolean> {
  const question = removeEntriesQuestion(selected.length);
  if (question !== undefined && !(await ask(question))) return false;
  change((edit) => {
    const now = dayNow(edit.days, day);
    if (now === undefined) return false;
    removeEntries(edit.day(now), selected);
  });
  return true;
}

/**
 * Moves the selected entries one place up (−1) or down (+1), keeping their order; nothing
 * moves when the first of them is at the top (up) or the last at the bottom (down).
 */
export function moveEntries(list: Transaction[], selected: readonly Integer[], step: -1 | 1): boolean {
  const wanted = new Set(selected.map(idKey));
  const at: number[] = [];
  list.forEach((entry, i) => wanted.has(idKey(entry.id)) && at.push(i));
  if (at.length === 0) return false;
  if (step === -1 ? at[0] === 0 : at[at.length - 1] === list.length - 1) return false;
  const visit = step === -1 ? at : [...at].reverse();
  for (const i of visit) {
    const j = i + step;
    [list[i], list[j]] = [list[j], list[i]];
  }
  return true;
}

export interface Clipboard {
  /** The history the entries were copied from. */
  history: string;
  entries: Transaction[];
}

/** Deep copies of the selected entries in day order. */
export function copyEntries(history: string, day: HistoryDay, selected: readonly Integer[]): Clipboard {
  return { history, entries: selectedEntries(day, selected).map((entry) => plainCopy(entry)) };
}

function addId(id: Integer, n: number): Integer {
  const value = BigInt(id) + BigInt(n);
  return value <= MAX_SAFE ? Number(value) : value;
}

/**
 * The entries to paste: copies with new ids counting up from `nextId`, and in each copy's items
 * every id of a copied entry replaced by that entry's new id. Within the history they came from
 * the other ids stay; into another history those ids would name unrelated entries there, so
 * they are dropped.
 */
export function pasteEntries(clipboard: Clipboard, into: string, nextId: Integer | FreshIds): Transaction[] {
  // From the history's own ids, the new ones never pass the largest id the workspace holds.
  const ids = clipboard.entries.map((_entry, i) => (nextId instanceof FreshIds ? nextId.next() : addId(nextId, i)));
  const renamed = new Map<string, Integer>();
  clipboard.entries.forEach((entry, i) => renamed.set(idKey(entry.id), ids[i]));
  const sameHistory = clipboard.history === into;
  return clipboard.entries.map((entry, i) => {
    const copy = plainCopy(entry);
    copy.id = ids[i];
    if (Array.isArray(copy.items)) {
      const items: Integer[] = [];
      for (const id of copy.items as Integer[]) {
        const to = renamed.get(idKey(id));
        if (to !== undefined) items.push(to);
        else if (sameHistory) items.push(id);
      }
      copy.items = items;
    }
    return copy;
  });
}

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

// ---- Balances -----------------------------------------------------------------------------

export interface BalancesKey {
  /** The history as the request carries it. */
  history: string;
  templates: string;
  statementStart: string;
}

/**
 * True when a balances request would ask what the last one asked: typing a history's
 * description, or changing an entry's field values, moves no figure.
 */
export function sameBalances(a: BalancesKey | undefined, b: BalancesKey): boolean {
  return a !== undefined && a.history === b.history && a.templates === b.templates && a.statementStart === b.statementStart;
}

// ---- The entries table --------------------------------------------------------------------

/** The balance figures of each entry, in their columns' order. */
export const FIGURES = ['amount', 'closingLedger', 'closingAvailable', 'latestLedger', 'latestAvailable', 'uncleared'] as const;

/** The figures' headings and their tooltips. */
export const FIGURE_HEADS: [string, string | undefined][] = [
  ['Amount', undefined],
  ['Closing Ledger', 'Closing ledger (booked) balance'],
  ['Closing Available', 'Closing available balance'],
  ['Latest Ledger', 'Latest ledger balance'],
  ['Latest Available', 'Latest available balance'],
  ['Uncleared', 'Uncleared funds'],
];

/** The longest figure of each figure column over the rows (rows without figures count none). */
export function widestFigures(rows: readonly (Pick<StatementRow, (typeof FIGURES)[number]> | undefined)[]): number[] {
  const shown = rows.filter((row) => row !== undefined);
  return FIGURES.map((figure) => widestFigure(shown.map((row) => row[figure])));
}

/** The table is never narrower than this; below it, it scrolls sideways. */
export const ENTRY_TABLE_MIN_PX = 820;
/** What the template column keeps at least when figures widen their columns. */
const TEMPLATE_MIN_PX = 160;

export interface EntryLayout {
  /** Column widths: id, type, template (what is left), then the six figures. */
  columns: string[];
  /** The table's least width: the columns with the template's least width. */
  minWidth: string;
}

/**
 * The entry table's columns for a pane `paneWidth` pixels wide: each figure column takes its
 * 10.5 % share, or as many characters as its widest figure needs, so that no figure is ever cut;
 * the table grows (and scrolls sideways) when the figures need more than the pane has.
 */
export function entryLayout(paneWidth: number, widest: readonly number[]): EntryLayout {
  const share = Math.floor(0.105 * Math.max(paneWidth, ENTRY_TABLE_MIN_PX));
  const figures = widest.map((chars) => columnWidth(share, chars));
  const columns = ['58px', '66px', 'auto', ...figures];
  return { columns, minWidth: `max(${ENTRY_TABLE_MIN_PX}px, calc(${58 + 66 + TEMPLATE_MIN_PX}px + ${figures.join(' + ')}))` };
}

/** Where the entry selection belongs: one day of one history ('' while there is none). */
export function selectionPlace(history: string | undefined, day: string | undefined): string {
  return history !== undefined && day !== undefined ? `${history}\u0000${day}` : '';
}

// ---- Menus --------------------------------------------------------------------------------

const STATEMENT_ITEMS: [string, string][] = [
  ['MT942', 'Add ministatement (MT942)'],
  ['MT950', 'Add statement (MT950)'],
  ['MT940', 'Add customer statement (MT940)'],
];

/** What the entry menus run. */
export interface EntryActions {
  open(mt: string): void;
  basicEdit(): void;
  advancedEdit(): void;
  copy(): void;
  paste(): void;
  moveToDay(): void;
  move(step: -1 | 1): void;
  remove(): void;
}

/** The debits and credits by their labels, as both entry menus offer them first. */
function confirmationItems(types: TypeTable, open: (mt: string) => void): MenuItem[] {
  return confirmationTypes(types).map((mt) => ({ label: typeLabel(types, mt), run: () => open(mt) }));
}

/** The "New message" menu: a debit, a credit, then the statements. */
export function newMessageItems(types: TypeTable, open: (mt: string) => void): (MenuItem | null)[] {
  return [
    ...confirmationItems(types, open),
    null,
    ...STATEMENT_ITEMS.map(([mt, label]) => ({ label, run: () => open(mt) })),
  ];
}

/** The entry context menu, its items enabled as `can` says. */
export function entryMenuItems(types: TypeTable, can: ContextMenuState, run: EntryActions): (MenuItem | null)[] {
  return [
    ...confirmationItems(types, (mt) => run.open(mt)),
    null,
    ...STATEMENT_ITEMS.map(([mt, label]) => ({ label, disabled: !can.statements, run: () => run.open(mt) })),
    null,
    { label: 'Basic edit', hint: '↩', disabled: !can.one, run: () => run.basicEdit() },
    { label: 'Advanced edit', disabled: !can.one, run: () => run.advancedEdit() },
    null,
    { label: 'Copy', hint: platformTexts.copyKey, disabled: !can.any, run: () => run.copy() },
    { label: 'Paste', hint: platformTexts.pasteKey, disabled: !can.paste, run: () => run.paste() },
    { label: 'Move to day…', disabled: !can.any, run: () => run.moveToDay() },
    { label: 'Move up', disabled: !can.any, run: () => run.move(-1) },
    { label: 'Move down', disabled: !can.any, run: () => run.move(1) },
    null,
    { label: 'Remove', hint: '⌫', disabled: !can.any, run: () => run.remove() },
  ];
}

// ---- The day prompts ----------------------------------------------------------------------

export type PromptKind = 'add' | 'shift' | 'move';

export interface DayPrompt {
  kind: PromptKind;
  text: string;
}

export const PROMPTS = {
  add: { title: 'History date', label: 'Date (dd/mm/yyyy):' },
  shift: { title: 'Move dates', label: 'Number of days (negative moves back):' },
  move: { title: 'Move entries', label: 'Date (dd/mm/yyyy):' },
} as const;

/** The prompt's title; moving names how many entries move. */
export function promptTitle(prompt: DayPrompt | undefined, selected: number): string {
  if (!prompt) return '';
  return prompt.kind === 'move' ? `Move ${selected} entries` : PROMPTS[prompt.kind].title;
}

/** A prompt as it opens: adding proposes the day after the latest, shifting 1, moving the current day. */
export function startPrompt(kind: PromptKind, history: AccountHistory, current: string | undefined, today: string): DayPrompt {
  const text = kind === 'add' ? addDayDefault(history, today) : kind === 'shift' ? '1' : toInputDate(current ?? '');
  return { kind, text };
}

/** What the page shows when a prompt is confirmed: the current day and its selected entries. */
export interface PromptPlace {
  date: string | undefined;
  selected: readonly Integer[];
}

export interface PromptOutcome {
  /** The day to make current, when the prompt chooses one. */
  current?: { date: string | undefined };
  status?: string;
  /** The selected entries left the day. */
  unselect?: true;
}

/** A prompt whose text is refused: why, shown in the prompt, which stays open. */
export interface PromptRefusal {
  refused: string;
}

/** Why a typed date is refused. */
export function dateRefusal(text: string): string {
  return `"${text.trim()}" is not a date: type the day as dd/mm/yyyy, between 01/01/0000 and 31/12/9999.`;
}

/**
 * Carries out a confirmed prompt on the history's days through `edit`, or refuses its text and
 * writes nothing.
 */
export function confirmPrompt(history: AccountHistory, prompt: DayPrompt, at: PromptPlace, edit: DaysEdit): PromptOutcome | PromptRefusal {
  if (prompt.kind === 'add') {
    const date = addDay(edit, prompt.text);
    if (date === undefined) return { refused: dateRefusal(prompt.text) };
    return { current: { date } };
  }
  if (prompt.kind === 'shift') {
    const refused = shiftRefusal(history, prompt.text);
    if (refused !== undefined) return { refused };
    const n = Number(parseShift(history, prompt.text));
    return { current: { date: shiftDays(edit, n, at.date) }, status: shiftStatus(n) };
  }
  if (at.date === undefined) return { refused: 'Choose the day whose entries move.' };
  if (!moveToDay(edit, at.date, prompt.text, at.selected)) return { refused: dateRefusal(prompt.text) };
  return { unselect: true };
}

// ---- The entry dialogs --------------------------------------------------------------------

/** A quick dialog as opened: for which history and day, a new entry of a type or an edited one. */
export interface EntryDialog {
  kind: 'transaction' | 'statement';
  mt: string;
  /** The entries a new statement reports at first. */
  preset: Integer[];
  edited?: Transaction;
  history: AccountHistory;
  day: string;
}

/** The dialog for a new entry of a type; a statement reports the selected confirmations at first. */
export function newEntryDialog(types: TypeTable, mt: string, history: AccountHistory, day: string, chosen: readonly Transaction[]): EntryDialog {
  const statement = isStatementType(types, mt);
  return { kind: statement ? 'statement' : 'transaction', mt, preset: statement ? presetItems(types, chosen) : [], history, day };
}

export function editEntryDialog(types: TypeTable, entry: Transaction, history: AccountHistory, day: string): EntryDialog {
  const mt = String(entry.mt);
  return { kind: isStatementType(types, mt) ? 'statement' : 'transaction', mt, preset: [], edited: entry, history, day };
}

export interface AppliedEntry {
  day: HistoryDay;
  /** A new entry and its place in the day. */
  added?: { entry: Transaction; at: number };
}

/**
 * Applies a dialog's result to the entry or day it was opened for, through `edit` (of the days of
 * `target`), while the page still shows that history (`target`, found again by name) and that
 * day; otherwise nothing changes.
 */
export function applyEntryResult(
  open: EntryDialog,
  result: EntryResult,
  target: AccountHistory | undefined,
  shown: { history: AccountHistory | undefined; day: string | undefined },
  nextId: (history: AccountHistory) => Integer,
  edit: DaysEdit,
): AppliedEntry | undefined {
  const found = target?.days.find((d) => d.date === open.day);
  if (!target || !found || target !== shown.history || open.day !== shown.day) return undefined;
  const day = edit.day(found);
  if (open.edited) {
    const entry = day.transactions.find((e) => String(e.id) === String(open.edited?.id));
    if (entry) applyEdit(edit.entry(day, entry), result);
    return { day };
  }
  const entry = newEntry(nextId(target), result);
  day.transactions.push(entry);
  return { day, added: { entry, at: day.transactions.length - 1 } };
}

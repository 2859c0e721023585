// The Account Histories page's rules for choosing and handling histories: the picker's labels,
// which day is current, the entry selection with the secondary button, the keyboard and what each
// key runs, and adding, copying, removing and renaming a history. The days and entries, the CSV
// steps, the entries table and menus, and the prompts and dialogs have modules of their own.
import { displayDate, newHistoryName, uniqueName } from '../../lib/format';
import { typeSpec, type TypeTable } from '../../lib/standard';
import { plainCopy } from '../../lib/drafts';
import { isToggleClick } from '../../lib/platform';
import type { AccountHistory, HistoryDay, Integer, Transaction, Workspace } from '../../lib/types';
import { pressRow, type PressKeys, type RowSelection } from '../../widgets/selection';

/** An id as a key: the same id as a number or a big integer is one key. */
export const idKey = (id: Integer) => String(id);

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

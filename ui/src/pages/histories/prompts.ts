// The Account Histories page's day prompts (add a day, shift every day, move entries to a day):
// how each opens, what its text may be and what confirming it changes; and the quick dialogs
// that add or edit an entry: what each opens on and how its result is applied.
import { applyEdit, newEntry, type EntryResult } from '../../dialogs/quick';
import { toInputDate } from '../../lib/format';
import { isStatementType, type TypeTable } from '../../lib/standard';
import type { DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, HistoryDay, Integer, Transaction } from '../../lib/types';
import { addDay, addDayDefault, moveToDay, parseShift, shiftDays, shiftRefusal, shiftStatus } from './days';
import { presetItems } from './histories';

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

// The Account Histories page's changes to days and entries: adding, removing and shifting days
// and their bounds, moving entries to another day, removing, reordering, copying and pasting
// entries with new ids. Every change is made through the history's `DaysEdit`, one day at a time,
// so that the change tracking of automatic saving re-serialises only the days it touched.
import { addDays, displayDate, parseInputDate, toInputDate } from '../../lib/format';
import { plainCopy } from '../../lib/drafts';
import { FreshIds, historyIds } from '../../lib/generation';
import type { DaysChange, DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, HistoryDay, Integer, Transaction } from '../../lib/types';
import { idKey, selectedEntries, sortedDays } from './histories';

export const FIRST_DATE = '0000-01-01';
export const LAST_DATE = '9999-12-31';

const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);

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

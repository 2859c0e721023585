// Dates, amounts and labels as every page shows and reads them. Dates are texts yyyy-mm-dd;
// amounts are decimal texts as the workspace holds them, never changed by display.

import type { Spec } from './types';

/**
 * A currency of two decimals, for figures that belong to no one account: a history may be used by
 * accounts of several currencies, so its balances are worked out and shown with two decimals.
 */
export const TWO_DECIMAL_CURRENCY = 'GBP';

/** The part of the engine's `spec` answer that gives each currency's decimals; undefined before it has arrived. */
export type CurrencyTable = Pick<Spec, 'minorUnits'> | undefined;

export const monthNames = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
] as const;

const pad2 = (n: number) => String(n).padStart(2, '0');

/** Today's local calendar date. */
export function todayDate(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

/** 2026-03-05 → "05 March 2026". A text that is no such date is shown unchanged. */
export function displayDate(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return date;
  const month = monthNames[Number(match[2]) - 1];
  if (!month) return date;
  return `${match[3]} ${month} ${Number(match[1])}`;
}

/** yyyy-mm-dd → dd/mm/yyyy from the three parts as written. */
export function toInputDate(date: string): string {
  const match = /^(\d+)-(\d+)-(\d+)$/.exec(date);
  return match ? `${match[3]}/${match[2]}/${match[1]}` : date;
}

/** Typed d/m/yyyy → yyyy-mm-dd, or undefined for anything that is not a real calendar date. */
export function parseInputDate(text: string): string | undefined {
  const match = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(text.trim());
  if (!match) return undefined;
  const iso = `${match[3]}-${match[2].padStart(2, '0')}-${match[1].padStart(2, '0')}`;
  const check = new Date(`${iso}T00:00:00Z`);
  if (Number.isNaN(check.getTime()) || check.toISOString().slice(0, 10) !== iso) return undefined;
  return iso;
}

/**
 * A date from a date input (yyyy-mm-dd) when it is a real calendar date within 0000-01-01 …
 * 9999-12-31, else undefined (the field keeps its last valid date).
 */
export function dateInput(text: string): string | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!match) return undefined;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1) return undefined;
  const at = new Date(0);
  at.setUTCFullYear(year, month - 1, day);
  if (at.getUTCFullYear() !== year || at.getUTCMonth() !== month - 1 || at.getUTCDate() !== day) return undefined;
  return `${match[1]}-${match[2]}-${match[3]}`;
}

/** The date that many calendar days later (negative allowed), counted in UTC. */
export function addDays(date: string, days: number): string {
  const at = new Date(`${date}T00:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

/** The currency's decimals as the engine rounds its amounts: its own where it has other than two. */
export function decimalsOf(table: CurrencyTable, currency: string): number {
  return (table && Object.hasOwn(table.minorUnits, currency) ? table.minorUnits[currency] : undefined) ?? 2;
}

/** Rounds a decimal text half away from zero to `decimals` places, working on the digits. */
function roundDecimalText(text: string, decimals: number): { negative: boolean; whole: string; fraction: string } | undefined {
  const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text.trim());
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) return undefined;
  const negative = match[1] === '-';
  let whole = match[2] === '' ? '0' : match[2];
  let fraction = match[3] ?? '';
  const roundUp = fraction.length > decimals && fraction[decimals] >= '5';
  fraction = fraction.slice(0, decimals).padEnd(decimals, '0');
  if (roundUp) {
    const digits = (whole + fraction).split('').map(Number);
    let i = digits.length - 1;
    while (i >= 0) {
      if (digits[i] === 9) {
        digits[i] = 0;
        i--;
      } else {
        digits[i]++;
        break;
      }
    }
    let joined = digits.join('');
    if (i < 0) joined = '1' + joined;
    whole = joined.slice(0, joined.length - decimals);
    fraction = joined.slice(joined.length - decimals);
  }
  whole = whole.replace(/^0+(?=\d)/, '');
  return { negative, whole, fraction };
}

type AmountValue = string | number | null | undefined;

/**
 * The amount with British grouping and exactly the currency's decimals (halves away from zero);
 * a value that is not a number is shown unchanged, a missing one counts as zero. Any currency
 * but the two-decimal one is looked up in the engine's table.
 */
export function displayAmount(amount: AmountValue, currency?: typeof TWO_DECIMAL_CURRENCY): string;
export function displayAmount(amount: AmountValue, currency: string, table: CurrencyTable): string;
export function displayAmount(amount: AmountValue, currency: string = TWO_DECIMAL_CURRENCY, table?: CurrencyTable): string {
  const text = amount === null || amount === undefined || amount === '' ? '0' : String(amount);
  const decimals = decimalsOf(table, currency);
  const rounded = roundDecimalText(text, decimals);
  if (!rounded) return text;
  const grouped = rounded.whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  const isZero = /^0*$/.test(rounded.whole + rounded.fraction);
  const sign = rounded.negative && !isZero ? '-' : '';
  return sign + grouped + (decimals > 0 ? '.' + rounded.fraction : '');
}

export function isNegativeAmount(amount: string | number | null | undefined): boolean {
  if (amount === null || amount === undefined) return false;
  const text = String(amount).trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(text)) return false;
  return text.startsWith('-') && /[1-9]/.test(text);
}

/** Typed amount → canonical decimal text, or undefined. */
export function normaliseAmountInput(text: string): string | undefined {
  let value = text.trim().replace(/\s+/g, '');
  if (value === '') return undefined;
  if (/^-?\d{1,3}(,\d{3})+(\.\d+)?$/.test(value)) value = value.replace(/,/g, '');
  else if (/^-?\d+,\d*$/.test(value)) value = value.replace(',', '.');
  if (!/^-?\d+(\.\d*)?$/.test(value)) return undefined;
  return value.endsWith('.') ? value.slice(0, -1) : value;
}

/** "1 message", "0 messages", "1,234 messages". */
export function countLabel(count: number, noun: string, plural = noun + 's'): string {
  return `${count.toLocaleString()} ${count === 1 ? noun : plural}`;
}

/** The base itself when free, else the first free "base 2", "base 3", … */
export function uniqueName(base: string, taken: readonly string[]): string {
  if (!taken.includes(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base} ${n}`;
    if (!taken.includes(candidate)) return candidate;
  }
}

/** The name a new history takes, on the Data page or the Account Histories page alike. */
export const NEW_HISTORY = 'New history';

/** "New history", or the first free "New history 2", … when that name is taken. */
export function newHistoryName(histories: readonly { name: string }[]): string {
  return uniqueName(NEW_HISTORY, histories.map((history) => history.name));
}

/** A FIN text for display: each CR LF becomes one line break. Copies keep the text itself. */
export function displayFin(text: string): string {
  return text.replace(/\r\n/g, '\n');
}

// The rules of the quick transaction and quick statement dialogs: where their fields start,
// when they can be saved, what they hand back, and how the page applies that to the history.
// A new entry takes the engine's default fields of its type; the dialogs set only the value date
// of a debit or credit, and everything else of the message is worked out when it is rendered.
import { decimalReason, readEngineDecimal } from '../lib/decimal';
import { plainCopy } from '../lib/drafts';
import { normaliseAmountInput, parseInputDate, toInputDate } from '../lib/format';
import { idleMoment, whenIdle, type Idle } from '../lib/idle';
import { booksBalances, componentKey, directions, isDebitType, maxOccurrences, typeSpec, type TypeTable } from '../lib/standard';
import type { AccountHistory, Direction, Integer, MessageTemplate, StructureEntry, TagSpec, Transaction } from '../lib/types';
import { figureLength } from '../widgets/figures';

export type FieldMap = Record<string, { text?: string; expr?: string }>;

export const DATE_EXPRESSION = '<!Param:Date>';

/** The key of the value date a debit or credit carries in 32A; none before the tag tables are known. */
export function valueDateKey(schemas: ReadonlyMap<string, Pick<TagSpec, 'components'>>): string | undefined {
  return componentKey(schemas.get('32A'), 'date');
}

/** The chosen template while the type offers it, else the type's first template (or none). */
export function fitTemplate(chosen: string, offered: readonly Pick<MessageTemplate, 'name'>[]): string {
  return offered.some((t) => t.name === chosen) ? chosen : (offered[0]?.name ?? '');
}

/** A whole number of hundredths from 0 to 99 999, with two decimals: "0.00" … "999.99". */
export function randomAmount(random: () => number = Math.random): string {
  const hundredths = Math.round(random() * 99_999);
  return `${Math.floor(hundredths / 100)}.${String(hundredths % 100).padStart(2, '0')}`;
}

/** True when a normalised amount is zero. */
function isZero(amount: string): boolean {
  return /^-?0*(\.0*)?$/.test(amount);
}

/**
 * A typed amount as the workspace will keep it (the engine's spelling of that very number), or
 * the reason shown beside the form when the workspace cannot keep it.
 */
export function typedAmount(label: string, text: string): { kept: string } | { reason: string } {
  if (text.trim() === '') return { reason: `${label}: type an amount.` };
  const normalised = normaliseAmountInput(text);
  const reading = readEngineDecimal(normalised ?? '');
  return 'kept' in reading ? reading : { reason: decimalReason(label, reading.problem) };
}

/**
 * The value date of a debit or credit: a typed six-digit yyMMdd in 32A, read as the message
 * standard reads a two-digit year (00–79 → 20yy, 80–99 → 19yy); otherwise (an expression, no
 * field, another text, no such calendar day) the current day.
 */
export function valueDateOf(entry: Transaction | undefined, day: string, dateKey: string | undefined): string {
  const field = dateKey === undefined ? undefined : (entry?.fields as FieldMap | undefined)?.[dateKey];
  if (!field || field.expr || !/^\d{6}$/.test(field.text ?? '')) return day;
  const text = field.text as string;
  const yy = Number(text.slice(0, 2));
  const year = (yy < 80 ? 2000 : 1900) + yy;
  return parseInputDate(`${text.slice(4, 6)}/${text.slice(2, 4)}/${year}`) ?? day;
}

/** A value date a message can carry: its two-digit year covers 1980 … 2079. */
function carriedDate(date: string): boolean {
  const year = Number(date.slice(0, 4));
  return year >= 1980 && year <= 2079;
}

// ---- Quick transaction ---------------------------------------------------------------------

export interface TransactionForm {
  mt: string;
  template: string;
  amount: string;
  valueDate: string;
  initial: boolean;
}

export function transactionTitle(edited: Transaction | undefined): string {
  return edited ? `Edit entry ${edited.id}` : 'Quick transaction';
}

export function transactionNote(types: TypeTable, mt: string): string {
  const first = isDebitType(types, mt) ? 'A debit lowers the balance.' : 'A credit raises the balance.';
  return `${first} The value date defaults to the day; a different date is written into 32A as typed.`;
}

/** The dialog's first values: the edited entry's, else the type asked for and a random amount. */
export function startTransaction(
  mt: string,
  edited: Transaction | undefined,
  day: string,
  dateKey: string | undefined,
  templates: (mt: string) => readonly Pick<MessageTemplate, 'name'>[],
  random: () => number = Math.random,
): TransactionForm {
  const type = edited ? String(edited.mt) : mt;
  return {
    mt: type,
    template: fitTemplate(edited ? String(edited.template ?? '') : '', templates(type)),
    amount: edited ? String(edited.amount ?? '') : randomAmount(random),
    valueDate: toInputDate(edited ? valueDateOf(edited, day, dateKey) : day),
    initial: edited ? edited.initial === true : false,
  };
}

export function canSaveTransaction(form: TransactionForm): boolean {
  const date = parseInputDate(form.valueDate);
  return form.template !== '' && transactionProblem(form) === undefined && date !== undefined;
}

export const UNCARRIED_DATE_REASON = "Value date: a message's six-digit date carries only the years 1980 to 2079.";
export const ZERO_AMOUNT_REASON = 'Amount: a debit or credit moves more than zero.';

/**
 * Why a transaction the user has typed cannot be saved: an amount the workspace cannot keep as
 * typed (none, no number, zero, too large, too many digits), a value date the message cannot
 * carry. A date that is no calendar day only keeps the button disabled.
 */
export function transactionProblem(form: TransactionForm): string | undefined {
  const amount = typedAmount('Amount', form.amount);
  if ('reason' in amount) return amount.reason;
  if (isZero(amount.kept)) return ZERO_AMOUNT_REASON;
  const date = parseInputDate(form.valueDate);
  if (date !== undefined && !carriedDate(date)) return UNCARRIED_DATE_REASON;
  return undefined;
}

/** True when saving needs the engine's default fields: a new entry, or one whose type changed. */
export function transactionNeedsDefaults(form: Pick<TransactionForm, 'mt'>, edited: Transaction | undefined): boolean {
  return !edited || String(edited.mt) !== form.mt;
}

export interface EntryResult {
  mt: string;
  template: string;
  initial: boolean;
  amount?: string;
  items?: Integer[];
  ledgerAdjustment?: string;
  uncleared?: string;
  forward?: string[];
  fields?: FieldMap;
}

/**
 * What a saved transaction hands back. `defaults` are the engine's default fields of the type,
 * needed when `transactionNeedsDefaults`; the value date goes into 32A as the date expression
 * when it is the day, else as typed yyMMdd.
 */
export function transactionResult(
  form: TransactionForm,
  day: string,
  dateKey: string | undefined,
  edited: Transaction | undefined,
  defaults: FieldMap | undefined,
): EntryResult {
  const typed = typedAmount('Amount', form.amount);
  const amount = ('kept' in typed ? typed.kept : '').replace(/^-/, '');
  const fields: FieldMap = plainCopy(transactionNeedsDefaults(form, edited) ? (defaults ?? {}) : ((edited?.fields as FieldMap | undefined) ?? {}));
  const date = parseInputDate(form.valueDate) ?? day;
  if (dateKey !== undefined) fields[dateKey] = date === day ? { expr: DATE_EXPRESSION } : { text: date.slice(2, 4) + date.slice(5, 7) + date.slice(8, 10) };
  return { mt: form.mt, template: form.template, amount, initial: form.initial, fields };
}

// ---- Quick statement -----------------------------------------------------------------------

export interface ConfirmationRow {
  id: Integer;
  date: string;
  mt: string;
  /** Whether the entry's type lowers the balance. */
  debit: boolean;
  template: string;
  amount: string;
}

/** Every debit and credit of the history: days in stored order, entries in day order. */
export function confirmationsOf(types: TypeTable, history: AccountHistory | undefined): ConfirmationRow[] {
  const rows: ConfirmationRow[] = [];
  const ways = directions(types);
  for (const day of history?.days ?? []) addConfirmations(rows, ways, day);
  return rows;
}

/** Adds the day's debits and credits to `rows`; answers how many entries it went over. */
function addConfirmations(rows: ConfirmationRow[], ways: ReadonlyMap<string, Direction>, day: AccountHistory['days'][number]): number {
  for (const entry of day.transactions) {
    const way = ways.get(String(entry.mt));
    if (way === undefined) continue;
    rows.push({ id: entry.id, date: day.date, mt: String(entry.mt), debit: way === 'debit', template: String(entry.template ?? ''), amount: String(entry.amount ?? '0') });
  }
  return day.transactions.length;
}

/** An amount as the list of confirmations shows it: a debit with its minus sign, whatever the stored sign. */
export function listedAmount(row: Pick<ConfirmationRow, 'debit' | 'amount'>): string {
  return (row.debit ? '-' : '') + row.amount.replace(/^-/, '');
}

/** A history's confirmations and the widest of their amounts as listed, in characters. */
export interface Confirmations {
  rows: readonly ConfirmationRow[];
  widest: number;
}

// Listing the confirmations of a history of ten thousand entries, and measuring every amount,
// takes a good part of a frame in the real window; a dialog opened again on days that have not
// changed since reuses that work. Each list is kept against the days it was made from.
const listed = new WeakMap<object, { version: number; confirmations: Confirmations }>();

/**
 * The history's confirmations (as `confirmationsOf`) with their widest listed amount, made once
 * per `version` of its days: the number that moves on with every change of them (below zero
 * where nothing follows their changes, and then made every time).
 */
export function listConfirmations(types: TypeTable, history: AccountHistory | undefined, version: number): Confirmations {
  const days = history?.days;
  const known = days && version >= 0 ? listed.get(days) : undefined;
  if (known && known.version === version) return known.confirmations;
  const rows = confirmationsOf(types, history);
  const confirmations = { rows, widest: widestListed(rows) };
  if (days && version >= 0) listed.set(days, { version, confirmations });
  return confirmations;
}

/** The entries gone over between two idle moments as confirmations are listed ahead. */
export const CONFIRMATIONS_SLICE = 2_000;

/**
 * Lists the history's confirmations ahead, as `listConfirmations(types, history, version)` would, in
 * idle moments and `slice` entries at a time, so that the quick statement dialog first opened
 * on days that have not changed since finds them listed: at ten thousand entries listing them
 * was half of that opening's work in the real window. Stops, keeping nothing, as soon as
 * `stale()` says the days have changed meanwhile; answers whether the list is kept.
 */
export async function listConfirmationsAhead(
  types: TypeTable,
  history: AccountHistory,
  version: number,
  stale: () => boolean,
  idle: Idle = whenIdle,
  slice = CONFIRMATIONS_SLICE,
): Promise<boolean> {
  if (version < 0) return false;
  const days = history.days;
  const ways = directions(types);
  const rows: ConfirmationRow[] = [];
  let widest = 0;
  let measured = 0;
  let gone = slice;
  for (const day of days) {
    if (gone >= slice) {
      widest = widestListed(rows, measured, widest);
      measured = rows.length;
      await idleMoment(idle);
      if (stale() || history.days !== days) return false;
      if (listed.get(days)?.version === version) return true;
      gone = 0;
    }
    gone += addConfirmations(rows, ways, day);
  }
  widest = widestListed(rows, measured, widest);
  if (stale() || history.days !== days) return false;
  listed.set(days, { version, confirmations: { rows, widest } });
  return true;
}

/**
 * At least as many characters as `figureLength(text)`, and as many for an amount written plainly
 * (a sign, whole digits without leading zeros, a point and decimals): from the characters before
 * the point, a carried digit only where the first of them is a nine.
 */
function widthBound(text: string): number {
  const point = text.indexOf('.');
  const sign = text.charCodeAt(0) === 45 ? 1 : 0; // '-'
  const carry = text.charCodeAt(sign) === 57 ? 1 : 0; // '9'
  const digits = Math.max(1, (point < 0 ? text.length : point) - sign) + carry;
  return Math.max(text.length, sign + digits + Math.floor((digits - 1) / 3) + 3);
}

/**
 * The widest listed amount, as `widestFigure` finds it, measuring only the amounts that could be
 * wider than the widest so far: most of a long history's amounts are told apart by their length.
 * Rows before `from` were measured already, their widest being `widestSoFar`.
 */
function widestListed(rows: readonly ConfirmationRow[], from = 0, widestSoFar = 0): number {
  let widest = widestSoFar;
  for (let i = from; i < rows.length; i++) {
    const text = listedAmount(rows[i]);
    if (widthBound(text) > widest) widest = Math.max(widest, figureLength(text));
  }
  return widest;
}

/** Exact sum of decimal texts (texts that are no number count as nothing). */
export function sumDecimals(amounts: readonly { text: string; negative: boolean }[]): string {
  let scale = 0;
  const parsed: { sign: bigint; whole: string; fraction: string }[] = [];
  for (const { text, negative } of amounts) {
    const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text.trim());
    if (!match || (match[2] === '' && !match[3])) continue;
    const sign = (match[1] === '-') !== negative ? -1n : 1n;
    parsed.push({ sign, whole: match[2] || '0', fraction: match[3] ?? '' });
    scale = Math.max(scale, (match[3] ?? '').length);
  }
  let total = 0n;
  for (const p of parsed) total += p.sign * BigInt(p.whole + p.fraction.padEnd(scale, '0'));
  const negative = total < 0n;
  const digits = (negative ? -total : total).toString().padStart(scale + 1, '0');
  const whole = digits.slice(0, digits.length - scale);
  const fraction = digits.slice(digits.length - scale);
  return (negative ? '-' : '') + whole + (scale > 0 ? '.' + fraction : '');
}

/** The listed entries that are ticked, in the table's order. */
function tickedRows(rows: readonly ConfirmationRow[], ticked: ReadonlySet<string>): ConfirmationRow[] {
  // A new statement opens with nothing ticked: no need to look through every confirmation then.
  if (ticked.size === 0) return [];
  return rows.filter((row) => ticked.has(String(row.id)));
}

/** The net of the ticked entries: debits negative (whatever the stored sign), credits positive. */
export function netOf(rows: readonly ConfirmationRow[], ticked: ReadonlySet<string>): string {
  return sumDecimals(tickedRows(rows, ticked).map((row) => ({ text: row.amount.replace(/^-/, ''), negative: row.debit })));
}

export interface StatementForm {
  mt: string;
  template: string;
  /** Ticked ids, by their digits. */
  ticked: string[];
  adjustment: string;
  uncleared: string;
  forward: [string, string, string];
  initial: boolean;
}

export function statementTitle(edited: Transaction | undefined): string {
  return edited ? `Edit statement ${edited.id}` : 'Quick statement';
}

/** How many forward balances a template carries: its tags 65, at most as many as the type takes. */
export function forwardSlots(structure: readonly StructureEntry[], template: Pick<MessageTemplate, 'tags'> | undefined): number {
  if (!template) return 0;
  return Math.min(maxOccurrences(structure, '65'), template.tags.filter((tag) => tag === '65').length);
}

/**
 * What the dialog asks of a statement: the closing adjustment and uncleared funds of a type that
 * books balances, and as many forward balances as the template carries.
 */
export interface StatementShape {
  books: boolean;
  forward: number;
}

export function statementShape(types: TypeTable, mt: string, template: Pick<MessageTemplate, 'tags'> | undefined): StatementShape {
  return { books: booksBalances(types, mt), forward: forwardSlots(typeSpec(types, mt)?.structure ?? [], template) };
}

const orZero = (value: unknown) => (value === undefined || value === null || value === '' ? '0.00' : String(value));

/**
 * The dialog's first values. Every value the entry leaves out (the workspace file omits a zero
 * adjustment or uncleared amount, and an MT942 has none) starts as "0.00", so Update works.
 */
export function startStatement(
  mt: string,
  edited: Transaction | undefined,
  preset: readonly Integer[],
  templates: (mt: string) => readonly Pick<MessageTemplate, 'name'>[],
): StatementForm {
  const type = edited ? String(edited.mt) : mt;
  const forward = Array.isArray(edited?.forward) ? (edited.forward as unknown[]) : [];
  return {
    mt: type,
    template: fitTemplate(edited ? String(edited.template ?? '') : '', templates(type)),
    ticked: (edited ? (Array.isArray(edited.items) ? (edited.items as Integer[]) : []) : preset).map(String),
    adjustment: orZero(edited?.ledgerAdjustment),
    uncleared: orZero(edited?.uncleared),
    forward: [orZero(forward[0]), orZero(forward[1]), orZero(forward[2])],
    initial: edited ? edited.initial === true : false,
  };
}

/** Ticks or unticks one id. */
export function toggleTick(ticked: readonly string[], id: Integer): string[] {
  const key = String(id);
  return ticked.includes(key) ? ticked.filter((t) => t !== key) : [...ticked, key];
}

/** The ticked ids among the listed entries, in the table's order. */
export function tickedItems(rows: readonly ConfirmationRow[], ticked: readonly string[]): Integer[] {
  return tickedRows(rows, new Set(ticked)).map((row) => row.id);
}

export function reportedTitle(rows: readonly ConfirmationRow[], ticked: readonly string[], net: string): string {
  return `Reported entries (${tickedItems(rows, ticked).length}), net ${net}`;
}

/**
 * The amounts the dialog shows for the statement's type (and the template's `forward` slots), in
 * its order, each with its label: only these are stored, so only these can stand in the way.
 */
function statementAmounts(form: StatementForm, shape: StatementShape): { label: string; text: string }[] {
  if (!shape.books) return [];
  return [
    { label: 'Closing ledger adjustment', text: form.adjustment },
    { label: 'Uncleared funds', text: form.uncleared },
    ...form.forward.slice(0, shape.forward).map((text, i) => ({ label: `Forward balance +${i + 1}`, text })),
  ];
}

/** Why a statement cannot be saved as typed: the first amount shown that the workspace cannot keep. */
export function statementProblem(form: StatementForm, shape: StatementShape): string | undefined {
  for (const { label, text } of statementAmounts(form, shape)) {
    const amount = typedAmount(label, text);
    if ('reason' in amount) return amount.reason;
  }
  return undefined;
}

/** The statement's amounts as the workspace keeps them, in the dialog's order ('' where refused). */
function keptAmounts(form: StatementForm, shape: StatementShape): string[] {
  return statementAmounts(form, shape).map(({ label, text }) => {
    const amount = typedAmount(label, text);
    return 'kept' in amount ? amount.kept : '';
  });
}

export function canSaveStatement(form: StatementForm, rows: readonly ConfirmationRow[], shape: StatementShape): boolean {
  if (form.template === '' || statementProblem(form, shape) !== undefined) return false;
  if (!shape.books) return true;
  return tickedItems(rows, form.ticked).length > 0 || !isZero(keptAmounts(form, shape)[0]);
}

/** What a saved statement hands back; `defaults` (the type's default fields) only for a new one. */
export function statementResult(form: StatementForm, rows: readonly ConfirmationRow[], shape: StatementShape, defaults: FieldMap | undefined): EntryResult {
  const result: EntryResult = { mt: form.mt, template: form.template, items: tickedItems(rows, form.ticked), initial: form.initial };
  const [adjustment, uncleared, ...forwards] = keptAmounts(form, shape);
  if (shape.books) {
    result.ledgerAdjustment = adjustment;
    result.uncleared = uncleared;
  }
  if (shape.books && shape.forward > 0) result.forward = forwards;
  if (defaults) result.fields = plainCopy(defaults);
  return result;
}

// ---- Applying a result ----------------------------------------------------------------------

const STATEMENT_KEYS = ['items', 'ledgerAdjustment', 'uncleared', 'forward'] as const;

/**
 * An edited entry takes the result; for a statement an absent value clears the old one. A debit
 * or credit's result always carries its amount, a statement's never does.
 */
export function applyEdit(entry: Transaction, result: EntryResult): void {
  entry.mt = result.mt;
  entry.template = result.template;
  entry.initial = result.initial;
  if (result.fields) entry.fields = result.fields;
  if (result.amount !== undefined) {
    entry.amount = result.amount;
    return;
  }
  for (const key of STATEMENT_KEYS) {
    if (result[key] === undefined) delete entry[key];
    else entry[key] = result[key];
  }
}

/** A new entry of the result with the given id (fields an empty map when absent). */
export function newEntry(id: Integer, result: EntryResult): Transaction {
  const entry: Transaction = { id, mt: result.mt, template: result.template, initial: result.initial };
  if (result.amount !== undefined) entry.amount = result.amount;
  for (const key of STATEMENT_KEYS) if (result[key] !== undefined) entry[key] = result[key];
  entry.fields = result.fields ?? {};
  return entry;
}

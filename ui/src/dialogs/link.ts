// The link dialog's rules: where it floats, the expression it starts with, the built-in values it
// shows and sends (the same the engine's render computes), how segments read as chips, and what
// saving or unlinking leaves in the draft.
import { addDays } from '../lib/format';
import { currentField, type DataField, type Fields } from '../lib/drafts';
import { patternFinds } from '../lib/standard';
import type { Segment } from '../lib/types';

export const EXPRESSION_PLACEHOLDER = 'text, <!RegEx>pattern or <!Param:name>';

/** How long the dialog waits for a pause in typing before the expression is evaluated again. */
export const EVALUATE_PAUSE_MS = 120;

export interface Point {
  x: number;
  y: number;
}

/** The dialog's left and top edges for an anchor point in a window of the given size. */
export function linkPlace(anchor: Point, width: number, height: number): { left: number; top: number } {
  return { left: Math.max(244, Math.min(anchor.x, width - 470)), top: Math.min(anchor.y, height - 330) };
}

/** The anchor of a link button: 450 pixels left of its right edge, 6 below its bottom. */
export function linkAnchor(button: { right: number; bottom: number }): Point {
  return { x: button.right - 450, y: button.bottom + 6 };
}

/** The expression the dialog starts with: the key's own, else line 1's, else none. */
export function startExpression(fields: Fields, key: string, fallback?: string): string {
  return currentField(fields, key, fallback)?.expr ?? '';
}

/** The field a key gets when the dialog saves: the expression, or the last value as typed text. */
export function savedField(expr: string, renderValue: string | undefined, fields: Fields, key: string, fallback?: string): DataField {
  if (expr !== '') return { expr };
  return { text: renderValue ?? currentField(fields, key, fallback)?.text ?? '' };
}

/** The logical terminal of a BIC: an 8-character BIC gets "AXXX", an 11-character one an "A" inside. */
export function logicalTerminal(bic: string): string {
  const chars = [...bic];
  if (chars.length === 8) return `${bic}AXXX`;
  if (chars.length === 11) return `${chars.slice(0, 8).join('')}A${chars.slice(8).join('')}`;
  return bic;
}

/** A BIC as the engine reads it for a logical terminal: trimmed and upper-cased. */
function terminalOf(bic: string): string {
  return logicalTerminal(bic.trim().toUpperCase());
}

function shortDate(date: string): string {
  return date ? date.slice(2, 4) + date.slice(5, 7) + date.slice(8, 10) : '';
}

function entryDate(date: string): string {
  return date ? date.slice(5, 7) + date.slice(8, 10) : '';
}

export interface ValuesSource {
  date: string;
  accountNumber: string;
  bic: string;
  /** The receiver's BIC (draft mode) or the gateway BIC (entry mode); only spaces count as empty. */
  receiverBic: string;
  currency: string;
  environment: string;
  user: string;
  mt: string;
  transactionId: string;
}

/** The 13 built-in values shown in the Param menu and sent with each evaluation. */
export function builtInValues(source: ValuesSource): Record<string, string> {
  const date = source.date;
  const next = date && /^\d{4}-\d{2}-\d{2}$/.test(date) ? addDays(date, 1) : '';
  const receiver = source.receiverBic.trim() === '' ? source.bic : source.receiverBic;
  return {
    Date: shortDate(date),
    NextDate: shortDate(next),
    EntryDate: entryDate(date),
    OpeningDate: shortDate(date),
    AccountNumber: source.accountNumber,
    BIC: source.bic,
    SenderLT: terminalOf(source.bic),
    ReceiverLT: terminalOf(receiver),
    Currency: source.currency,
    Environment: source.environment,
    User: source.user,
    MessageType: source.mt.startsWith('MT') ? source.mt.slice(2) : source.mt,
    TransactionId: source.transactionId,
  };
}

export type { Segment } from '../lib/types';

/** A segment's chip text; param segments may carry the literal text that follows them. */
export function chipText(segment: Segment): string {
  if (segment.kind === 'regex') return segment.id ? `${segment.id}: ${segment.pattern ?? ''}` : (segment.pattern ?? '');
  if (segment.kind === 'param') return segment.text ? `${segment.name ?? ''} + ${segment.text}` : (segment.name ?? '');
  return segment.text ?? '';
}

/** The warning under the value when it does not fit the component's pattern, else none. */
export function mismatchWarning(value: string, error: string | undefined, pattern: string | undefined, format: string): string | undefined {
  if (error !== undefined || value === '' || !pattern) return undefined;
  return patternFinds(pattern, value) ? undefined : `The value does not match ${format}.`;
}

/** The input's text after inserting at its selection, and where the caret goes. */
export function insertAt(text: string, start: number, end: number, inserted: string): { text: string; caret: number } {
  return { text: text.slice(0, start) + inserted + text.slice(end), caret: start + inserted.length };
}

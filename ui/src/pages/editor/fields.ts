// How one field input and one field panel of the editor's form behave: which field a key edits
// (its own, or line 1's for a later occurrence), whether it is linked, locked, flagged or bad,
// what it shows, how wide it is, and when an occurrence is written verbatim.
import { currentField, type DataField, type Fields } from '../../lib/drafts';
import { patternFinds } from '../../lib/standard';
import type { ComponentSpec, Issue } from '../../lib/types';

/** The key of occurrence n (from 0) of a component key or raw key. */
export function occurrenceKey(key: string, n: number): string {
  return n === 0 ? key : `${key}#${n}`;
}

export function rawKey(tag: string, n: number): string {
  return occurrenceKey(`${tag}_Raw`, n);
}

/** A key without its occurrence suffix. */
export function baseKey(key: string): string {
  const hash = key.indexOf('#');
  return hash < 0 ? key : key.slice(0, hash);
}

export function isInherited(fields: Fields, key: string, fallback?: string): boolean {
  return fallback !== undefined && fields[key] === undefined && fields[fallback] !== undefined;
}

/** A field is linked when it holds an expression (an expression wins over text when not empty). */
export function isLinked(field: DataField | undefined): boolean {
  return !!field?.expr;
}

export interface InputState {
  field: DataField | undefined;
  inherited: boolean;
  linked: boolean;
  locked: boolean;
  flagged: boolean;
  shown: string;
  bad: boolean;
  tooltip: string;
}

export interface InputFacts {
  component: ComponentSpec;
  key: string;
  fallback?: string;
  fields: Fields;
  value?: string;
  error?: string;
  locked: boolean;
  flagged: boolean;
}

export function inputState(facts: InputFacts): InputState {
  const { component, key, fallback, fields, value, error, locked, flagged } = facts;
  const field = currentField(fields, key, fallback);
  const inherited = isInherited(fields, key, fallback);
  const linked = isLinked(field);
  const shown = locked || linked ? (value ?? '') : (field?.text ?? '');
  const bad =
    !!error ||
    flagged ||
    (shown !== '' && !patternFinds(component.pattern, shown)) ||
    (component.required && shown === '' && !linked);
  const lines = [`${component.label} (${component.format || 'text'})`];
  if (locked) lines.push('Worked out from the account history');
  if (linked) lines.push(`Linked: ${field?.expr}`);
  if (inherited) lines.push('Same expression as line 1');
  if (error) lines.push(error);
  return { field, inherited, linked, locked, flagged, shown, bad, tooltip: lines.join('\n') };
}

/** Locked: worked out by the render, or (entry mode) taken from the account history. */
export function isLocked(component: Pick<ComponentSpec, 'source'>, key: string, entryMode: boolean, computed: readonly string[]): boolean {
  return (entryMode && component.source === 'history') || computed.includes(key);
}

/**
 * The component keys a panel's findings name, gathered once per render: a statement of hundreds
 * of lines has hundreds of inputs, each asking whether it is flagged.
 */
export function flaggedComponents(issues: readonly Issue[]): ReadonlySet<string> {
  const keys = new Set<string>();
  for (const issue of issues) if (issue.component !== undefined) keys.add(issue.component);
  return keys;
}

/** Flagged: a finding names the key, or the key without its occurrence (every line's amount). */
export function isFlagged(flagged: ReadonlySet<string>, key: string): boolean {
  return flagged.has(key) || flagged.has(baseKey(key));
}

/** The entries of a choice list; a shown text that is none of the values comes first, selected. */
export function choiceEntries(component: Pick<ComponentSpec, 'choices'>, shown: string): { value: string; label: string }[] {
  const entries = component.choices.map((choice) => ({ value: choice.value, label: choice.label }));
  if (!component.choices.some((choice) => choice.value === shown)) entries.unshift({ value: shown, label: shown === '' ? '(none)' : shown });
  return entries;
}

/** Width of an input's box in characters (the box adds 22 pixels for its link button). */
export function inputChars(component: Pick<ComponentSpec, 'width' | 'choices'>): number {
  let w = component.width;
  if (component.choices.length > 0) {
    const longest = Math.max(0, ...component.choices.map((choice) => choice.label.length));
    w = Math.min(Math.max(component.width, longest), 14);
  }
  return Math.max(w, 3) + 3;
}

/** The components of a field in rows: a new row at the first and at each `breakBefore`. */
export function componentRows<T extends Pick<ComponentSpec, 'breakBefore'>>(components: readonly T[]): T[][] {
  const rows: T[][] = [];
  for (const component of components) {
    if (rows.length === 0 || component.breakBefore) rows.push([]);
    rows[rows.length - 1].push(component);
  }
  return rows;
}

/** An occurrence is in raw state while its raw key holds text or an expression. */
export function isRaw(fields: Fields, key: string): boolean {
  const field = currentField(fields, key);
  return !!field && (!!field.text || !!field.expr);
}

/** Whether a panel shows the "Raw" box in its tools (only one occurrence) or per occurrence. */
export function rawPlacement(rows: number, perRow: boolean): 'tools' | 'blocks' {
  return rows > 1 || perRow ? 'blocks' : 'tools';
}

export function occurrenceHead(tag: string, n: number): string {
  return tag === '61' ? `Statement line ${n + 1}` : `Occurrence ${n + 1}`;
}

/** The lines the minus and plus buttons ask for. */
export function fewerLines(rows: number): number {
  return Math.max(1, rows - 1);
}

/**
 * Occurrences are drawn in steps as the form scrolls to them (lib/draw-ahead), so long
 * statements show at once: a statement line with its narrative is a dozen inputs, and the form
 * shows two or three of them below the other fields. Each step is about a view's height of them;
 * every input drawn costs the page's first show, in the real window above all.
 */
export const DRAW_STEP = 4;

/** The occurrences to draw of a panel: at least one block, at most the drawn count. */
export function drawnBlocks(rows: number, drawn: number): number {
  return Math.min(Math.max(1, rows), drawn);
}

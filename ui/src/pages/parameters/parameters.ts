// The Parameters page's rules: the four kinds of parameter with their fresh keys, what "New",
// "Remove" and a change of type do to the list, the list text of a list parameter, the ranges of
// the numbers a user types, and the preview of a parameter's first values.
import { uniqueName } from '../../lib/format';
import type { Evaluation, Integer } from '../../lib/types';
import type { WholeRange } from '../../widgets/whole-number';

export type ParameterType = 'file' | 'number' | 'date' | 'list';
export type OnEnd = 'repeat' | 'continueWithLast' | 'stop';

export interface Parameter {
  name: string;
  type: ParameterType;
  start?: Integer | string;
  increment?: Integer;
  pad?: Integer;
  format?: string;
  values?: string[];
  path?: string;
  column?: string;
  onEnd?: OnEnd;
  [key: string]: unknown;
}

/** The types in the order the page offers them, with the label of each radio button. */
export const parameterTypes: ReadonlyArray<{ type: ParameterType; label: string; tag: string }> = [
  { type: 'file', label: 'CSV column', tag: 'File' },
  { type: 'number', label: 'Number sequence', tag: 'Number' },
  { type: 'date', label: 'Date sequence', tag: 'Date' },
  { type: 'list', label: 'List', tag: 'List' },
];

export const onEndChoices: ReadonlyArray<{ value: OnEnd; label: string }> = [
  { value: 'repeat', label: 'Continue from beginning' },
  { value: 'continueWithLast', label: 'Continue with last value' },
  { value: 'stop', label: 'End generation' },
];

/** The dimmed tag after a parameter's name in the list. */
export function typeTag(type: unknown): string {
  return parameterTypes.find((entry) => entry.type === type)?.tag ?? String(type);
}

/** A fresh parameter of a type under a name; `today` is the start of a date sequence. */
export function freshParameter(name: string, type: ParameterType, today: string): Parameter {
  switch (type) {
    case 'number':
      return { name, type, start: 1, increment: 1, pad: 0 };
    case 'date':
      return { name, type, start: today, increment: 1, format: 'yyMMdd' };
    case 'list':
      return { name, type, values: ['A', 'B'], onEnd: 'repeat' };
    case 'file':
      return { name, type, path: '', column: '', onEnd: 'repeat' };
  }
}

/** What "New" appends: a number sequence under the first free name of "Param", "Param 2", … */
export function newParameter(existing: readonly Parameter[], today: string): Parameter {
  return freshParameter(
    uniqueName(
      'Param',
      existing.map((p) => p.name),
    ),
    'number',
    today,
  );
}

/**
 * The parameter after choosing a type: itself when the type stays, else a fresh parameter of the
 * new type under the same name (the old kind's keys are dropped).
 */
export function withType(parameter: Parameter, type: ParameterType, today: string): Parameter {
  return parameter.type === type ? parameter : freshParameter(parameter.name, type, today);
}

/** The position selected after removing the one at `index`: the one before it, else the first. */
export function positionAfterRemove(index: number): number {
  return Math.max(0, index - 1);
}

/** A list parameter's values as the text area shows them. */
export function listText(values: readonly string[] | undefined): string {
  return (values ?? []).join('\n');
}

/** The text area's text as values: one per line, empty lines included. */
export function listValues(text: string): string[] {
  return text.split('\n');
}

// The engine keeps a sequence's start and increments as signed 64-bit numbers.
const SIGNED_64: WholeRange = { min: -(2n ** 63n), max: 2n ** 63n - 1n };
/** The ranges of the whole numbers a user types, per input. */
export const numberRanges: Record<'start' | 'increment' | 'pad' | 'dayIncrement', WholeRange> = {
  start: SIGNED_64,
  increment: SIGNED_64,
  pad: { min: 0n, max: 20n },
  dayIncrement: SIGNED_64,
};

/** The expression whose value the preview shows. */
export function previewExpression(name: string): string {
  return `<!Param:${name}>`;
}

export const PREVIEW_ROWS = 6;

/** How long the preview waits for a pause in typing before the values are asked again. */
export const VALUES_PREVIEW_PAUSE_MS = 120;

export type EvaluateAnswer = Pick<Evaluation, 'value' | 'error'>;

/**
 * The first values of a parameter, one row after another, each request waiting for the answer
 * before: the values collected and the error that ended the loop, if any. A rejection of a
 * request rejects the whole.
 */
export async function firstValues(evaluate: (row: number) => Promise<EvaluateAnswer>): Promise<{ values: string[]; error?: string }> {
  const values: string[] = [];
  for (let row = 0; row < PREVIEW_ROWS; row++) {
    const answer = await evaluate(row);
    if (answer.error !== undefined && answer.error !== null) return { values, error: answer.error };
    values.push(answer.value ?? '');
  }
  return { values };
}

/** Whether the column names of the file should be asked for. */
export function wantsColumns(parameter: Parameter | undefined): parameter is Parameter & { path: string } {
  return parameter?.type === 'file' && typeof parameter.path === 'string' && parameter.path !== '';
}

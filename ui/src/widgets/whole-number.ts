// The rule of the whole-number field (WholeNumberInput): which typed texts are whole numbers
// within a field's range, and the reason shown beside the field for any other.
import type { HTMLInputAttributes } from 'svelte/elements';
import type { Integer } from '../lib/types';

/** The largest whole number a number in the interface holds exactly: 2^53 − 1. */
export const MAX_WHOLE = Number.MAX_SAFE_INTEGER;

/** The range of a whole-number field, as BigInts so that 64-bit ends are exact. */
export interface WholeRange {
  min: bigint;
  max: bigint;
}

/** A count from 1 up, where the field itself sets no ceiling. */
export const COUNT_RANGE: WholeRange = { min: 1n, max: BigInt(MAX_WHOLE) };

/**
 * The attributes of a field where a whole number is typed: a text input, so that what was typed
 * is what is judged (a number input hides a text it cannot read behind an empty value), that
 * says it is a number field. Its arrow keys step through `arrowStep`.
 */
export const WHOLE_FIELD: HTMLInputAttributes = {
  type: 'text',
  inputmode: 'numeric',
  role: 'spinbutton',
  spellcheck: false,
  autocomplete: 'off',
};

/** What a typed whole number gives: the value to store, or the reason shown beside the field. */
export type WholeReading = { value: Integer } | { reason: string };

/** Digits grouped by threes: "-9,223,372,036,854,775,808". */
export function groupedWhole(value: bigint): string {
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/**
 * The whole typed text read as one whole number within the range (optional sign, ASCII digits,
 * space around), or why it is not. Nothing shorter is ever taken: "1.5" is no 1 and "100000" is
 * judged whole, never as the 10000 typed on the way. A value within ±(2^53 − 1) is a number,
 * beyond that a BigInt, so that every 64-bit value reaches the workspace digit for digit.
 */
export function readWholeNumber(text: string, name: string, range: WholeRange): WholeReading {
  const trimmed = text.trim();
  const span = `from ${groupedWhole(range.min)} to ${groupedWhole(range.max)}`;
  if (trimmed === '') return { reason: `${name}: type a whole number ${span}.` };
  if (!/^[+-]?[0-9]+$/.test(trimmed)) return { reason: `${name}: not a whole number; type digits only, ${span}.` };
  const value = BigInt(trimmed);
  if (value < range.min) return { reason: `${name}: at least ${groupedWhole(range.min)}.` };
  if (value > range.max) return { reason: `${name}: at most ${groupedWhole(range.max)}.` };
  return { value: value >= BigInt(-MAX_WHOLE) && value <= BigInt(MAX_WHOLE) ? Number(value) : value };
}

/**
 * The text an arrow key puts in the field: the number the field shows, one up or down. A shown
 * text that is no whole number within the range, or a step that would leave the range, gives
 * nothing: the text stays with its reason and nothing is stored.
 */
export function steppedWhole(text: string, up: boolean, name: string, range: WholeRange): string | undefined {
  const reading = readWholeNumber(text, name, range);
  if (!('value' in reading)) return undefined;
  const next = BigInt(reading.value) + (up ? 1n : -1n);
  return next < range.min || next > range.max ? undefined : String(next);
}

/**
 * An arrow key pressed in a typed number field: the text it steps to (`steppedWhole`), the web
 * engine's own handling stopped. Nothing for any other key, nor for a refused text.
 */
export function arrowStep(event: KeyboardEvent, text: string, name: string, range: WholeRange): string | undefined {
  if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return undefined;
  event.preventDefault();
  return steppedWhole(text, event.key === 'ArrowUp', name, range);
}

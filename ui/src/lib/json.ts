// JSON text in and out without losing large integers. Ids and seeds in the workspace are 64-bit
// integers; a JavaScript number holds integers exactly only up to 2^53 - 1, so a larger one
// read with JSON.parse would silently change and then be saved changed. Here such integers are
// read as BigInt and written back digit for digit; every other value reads as JSON.parse reads it.

/**
 * A piece of JSON text that is written out exactly as it stands. A text of megabytes may be
 * given with the parts it was joined from (`parts`, in order): whoever sends it can then cut it
 * into pieces from its parts, where cutting the joined text would first have the web engine lay
 * all of it out in one run of memory.
 */
export class RawJson {
  constructor(
    readonly text: string,
    readonly parts?: readonly string[],
  ) {}

  /** The text of `parts`, joined without copying any of them, and kept with them. */
  static ofParts(parts: readonly string[]): RawJson {
    return new RawJson(joinParts(parts), parts);
  }
}

/**
 * Joins texts by concatenation, as a balanced tree: the web engine keeps the result as a rope
 * and copies nothing until it is read, however many parts there are.
 */
export function joinParts(parts: readonly string[], from = 0, to = parts.length): string {
  if (to - from <= 1) return to > from ? parts[from] : '';
  const middle = (from + to) >> 1;
  return joinParts(parts, from, middle) + joinParts(parts, middle, to);
}

const MAX_DEPTH = 1000;

/**
 * The integer literals of the text (outside strings) beyond the exact range of a number, as
 * [start, end) places. Runs of 16 digits are found by a regular expression first; only when there
 * are any is the text walked for where its strings are.
 */
function unsafeIntegers(text: string): Array<[number, number]> {
  const runs = /\d{16,}/g;
  const found: Array<[number, number]> = [];
  let at = 0;
  let inString = false;
  for (let run = runs.exec(text); run !== null; run = runs.exec(text)) {
    // Walk up to the run, keeping track of whether it stands inside a string.
    for (; at < run.index; at++) {
      const c = text.charCodeAt(at);
      if (inString) {
        if (c === 92) at++; // backslash: the escaped character is part of the string
        else if (c === 34) inString = false;
      } else if (c === 34) inString = true;
    }
    // An escape stepped over the run's first digit: it stands inside a string.
    if (inString || at > run.index) continue;
    let start = run.index;
    const end = start + run[0].length;
    const before = text[start - 1];
    if (before === '-') {
      if (/[eE]/.test(text[start - 2] ?? '')) continue;
      start--;
    } else if (before !== undefined && /[.eE+]/.test(before)) continue;
    // A fraction, an exponent or a leading zero: not an integer literal of JSON.
    if (/[.eE]/.test(text[end] ?? '') || run[0][0] === '0') continue;
    if (!Number.isSafeInteger(Number(text.slice(start, end)))) found.push([start, end]);
  }
  return found;
}

/** Puts BigInts in place of the marker strings the text was given, all through the value. */
function restore(value: unknown, marker: string, depth: number): unknown {
  if (typeof value === 'string') return value.startsWith(marker) ? BigInt(value.slice(marker.length)) : value;
  if (value === null || typeof value !== 'object') return value;
  if (depth > MAX_DEPTH) throw new SyntaxError('nesting too deep in the JSON text');
  const holder = value as Record<string, unknown>;
  for (const key of Object.keys(holder)) {
    const item = holder[key];
    if (item !== null && (typeof item === 'object' || (typeof item === 'string' && item.charCodeAt(0) === 0))) {
      holder[key] = restore(item, marker, depth + 1);
    }
  }
  return value;
}

/**
 * Parses JSON text; integers beyond 2^53 - 1 come back as BigInt, unchanged. The browser's own
 * parser reads the text: each such integer is first turned into a marked string, and the marked
 * strings become BigInts afterwards.
 */
export function parseJson(text: string): unknown {
  const unsafe = unsafeIntegers(text);
  if (unsafe.length === 0) return JSON.parse(text);
  const marker = `\u0000${Math.random().toString(36).slice(2)}:`;
  const pieces: string[] = [];
  let from = 0;
  for (const [start, end] of unsafe) {
    pieces.push(text.slice(from, start), JSON.stringify(marker + text.slice(start, end)));
    from = end;
  }
  pieces.push(text.slice(from));
  return restore(JSON.parse(pieces.join('')), marker, 0);
}

/**
 * Writes a value as JSON text like JSON.stringify (keys in the order the objects hold them),
 * with BigInt written as its digits and RawJson as its text.
 */
export function stringifyJson(value: unknown, indent?: number): string {
  const parts = stringifyJsonParts(value, indent);
  // Put together by concatenation, not by a replace: a raw text of megabytes (a pasted text, say)
  // is then copied once, when the whole is sent, instead of once more here.
  return parts.length === 1 ? parts[0] : joinParts(parts);
}

/**
 * As `stringifyJson`, the text in the parts it is made of: the text around each raw value and
 * BigInt, and each raw value's own parts where it has them (see `RawJson`). Joined, they are
 * `stringifyJson`'s text.
 */
export function stringifyJsonParts(value: unknown, indent?: number): string[] {
  const raw: Array<string | RawJson> = [];
  const nonce = Math.random().toString(36).slice(2);
  const marker = `\u0000${nonce}:`;
  const text = JSON.stringify(
    value,
    function (this: unknown, _key: string, item: unknown) {
      if (typeof item === 'bigint') {
        raw.push(item.toString());
        return marker + (raw.length - 1);
      }
      if (item instanceof RawJson) {
        raw.push(item);
        return marker + (raw.length - 1);
      }
      return item;
    },
    indent,
  );
  if (raw.length === 0) return [text];
  // The marker appears in the text as the escaped string "\u0000<nonce>:<n>".
  const pattern = new RegExp(`"\\\\u0000${nonce}:(\\d+)"`, 'g');
  const parts: string[] = [];
  let last = 0;
  for (const found of text.matchAll(pattern)) {
    parts.push(text.slice(last, found.index));
    const item = raw[Number(found[1])];
    if (typeof item === 'string') parts.push(item);
    else if (item.parts) for (const part of item.parts) parts.push(part);
    else parts.push(item.text);
    last = found.index + found[0].length;
  }
  parts.push(text.slice(last));
  return parts;
}

/** Character codes of JSON's structure, for scanners of JSON text. */
export const QUOTE = 34;
const BACKSLASH = 92;
export const OPEN_OBJECT = 123;
export const CLOSE_OBJECT = 125;
export const OPEN_ARRAY = 91;
export const CLOSE_ARRAY = 93;

/**
 * A character that never stands raw in JSON text (a control character is always escaped): it
 * marks a place in a text, or joins two texts, without being mistaken for any of their own.
 */
export const SLOT = '\u0001';

/** Where the string that opens at `at` closes (the index of its closing quote). */
export function jsonStringEnd(text: string, at: number): number {
  let end = text.indexOf('"', at + 1);
  for (;;) {
    if (end < 0) return text.length;
    let slashes = 0;
    while (text.charCodeAt(end - 1 - slashes) === BACKSLASH) slashes++;
    if (slashes % 2 === 0) return end;
    end = text.indexOf('"', end + 1);
  }
}

/** The index just after the JSON value that starts at `at`. */
export function jsonValueEnd(text: string, at: number): number {
  const first = text.charCodeAt(at);
  if (first === QUOTE) return jsonStringEnd(text, at) + 1;
  if (first !== OPEN_OBJECT && first !== OPEN_ARRAY) {
    let i = at;
    while (i < text.length && !',}] \t\r\n'.includes(text[i])) i++;
    return i;
  }
  return jsonCloseEnd(text, at);
}

/**
 * The index just after the bracket that closes the object or array `depth` levels up from `at`,
 * reading on from `at` (with `depth` 0, the one that opens at `at`).
 */
export function jsonCloseEnd(text: string, at: number, depth = 0): number {
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) i = jsonStringEnd(text, i);
    else if (c === OPEN_OBJECT || c === OPEN_ARRAY) depth++;
    else if ((c === CLOSE_OBJECT || c === CLOSE_ARRAY) && --depth === 0) return i + 1;
  }
  return text.length;
}

/** Where the string whose text goes on at `from` (no escape pending there) ends in `piece`: its closing quote, or -1. */
function closingQuote(piece: string, from: number): number {
  for (let quote = piece.indexOf('"', from); quote >= 0; quote = piece.indexOf('"', quote + 1)) {
    let slashes = 0;
    while (quote - 1 - slashes >= from && piece.charCodeAt(quote - 1 - slashes) === BACKSLASH) slashes++;
    if (slashes % 2 === 0) return quote;
  }
  return -1;
}

/** Whether `piece` ends in an escape that the next piece's first character completes (counted from `from`, no escape pending there). */
function endsInEscape(piece: string, from: number): boolean {
  let slashes = 0;
  while (piece.length - 1 - slashes >= from && piece.charCodeAt(piece.length - 1 - slashes) === BACKSLASH) slashes++;
  return slashes % 2 === 1;
}

const isJsonSpace = (c: number) => c === 32 || c === 10 || c === 13 || c === 9;

/** Where the JSON white space that starts at `at` ends. */
export function jsonSpaceEnd(text: string, at: number): number {
  while (at < text.length && isJsonSpace(text.charCodeAt(at))) at++;
  return at;
}

/**
 * As `jsonArrayItemTexts`, for a JSON array's text that comes in pieces, in order (a large answer
 * as the shell hands it over): each element's text is cut out of the piece that holds it, or put
 * together from the few pieces it spans, and the whole text is never joined, which for tens of
 * megabytes would hold the page's thread in one stretch. The same elements, the same errors.
 */
export function* jsonArrayPieceItems(pieces: readonly string[]): Generator<string> {
  let started = false; // the array's "[" is behind
  let ended = false; // and its "]"
  let wanted = false; // a "," is behind: an element must follow
  let depth = 0; // nesting within the element
  let inString = false;
  let escaped = false; // within a string, the piece before ended in an escape
  let inItem = false;
  let parts: string[] = []; // the element's text in the pieces before
  let at = 0; // where this piece starts in the whole text
  let start = 0; // where the element starts in the whole text
  let end = 0; // just after its last character so far (spaces may follow it)
  const element = (piece: string, from: number) => {
    const text = parts.length === 0 ? piece.slice(from, end - at) : [...parts, piece.slice(from, Math.max(from, end - at))].join('').slice(0, end - start);
    parts = [];
    inItem = false;
    return text;
  };
  for (let index = 0; index < pieces.length; index++) {
    const piece = pieces[index];
    let from = 0; // where the element's text starts in this piece
    let i = 0;
    if (inString) {
      if (escaped) i = 1;
      escaped = false;
      const quote = closingQuote(piece, i);
      if (quote < 0) {
        escaped = endsInEscape(piece, i);
        i = piece.length;
      } else {
        inString = false;
        i = quote + 1;
        end = at + i;
      }
    }
    for (; i < piece.length; i++) {
      const c = piece.charCodeAt(i);
      if (isJsonSpace(c)) continue;
      if (ended) throw new SyntaxError(`text follows the JSON array's end at ${at + i}`);
      if (!started) {
        if (c !== OPEN_ARRAY) throw new SyntaxError('the JSON text is not an array');
        started = true;
        continue;
      }
      if (!inItem) {
        if (c === CLOSE_ARRAY && !wanted) {
          ended = true;
          continue;
        }
        if (c === CLOSE_ARRAY || c === 44) throw new SyntaxError(`the JSON array's text breaks off at ${at + i}`);
        inItem = true;
        wanted = false;
        from = i;
        start = at + i;
      } else if (depth === 0 && (c === 44 || c === CLOSE_ARRAY)) {
        yield element(piece, from);
        if (c === CLOSE_ARRAY) ended = true;
        else wanted = true;
        continue;
      }
      if (c === QUOTE) {
        const quote = closingQuote(piece, i + 1);
        if (quote < 0) {
          inString = true;
          escaped = endsInEscape(piece, i + 1);
          break;
        }
        i = quote;
      } else if (c === OPEN_OBJECT || c === OPEN_ARRAY) depth++;
      else if (c === CLOSE_OBJECT || c === CLOSE_ARRAY) depth--;
      end = at + i + 1;
    }
    if (inItem) parts.push(piece.slice(from));
    at += piece.length;
  }
  if (!ended) throw new SyntaxError(`the JSON array's text breaks off at ${at}`);
}

/**
 * The texts of the elements of a JSON array's text, each unread, one at a time: an answer of
 * megabytes is cut into its elements without building any of them, in slices, and each is read
 * (with `parseJson`) when it is needed. Text that is not an array answers a SyntaxError; an
 * element's own errors show when it is read.
 */
export function* jsonArrayItemTexts(text: string): Generator<string> {
  for (const [start, end] of jsonArrayItemPlaces(text)) yield text.slice(start, end);
}

/**
 * The [start, end) places of the elements of the JSON array that opens at `at` (after any white
 * space), each unread; the generator's own value at its end is the index just after the array.
 * Text that is no array there, or breaks off, answers a SyntaxError. `valueEnd` finds where an
 * element ends: a reader that wants something of each element on the way passes its own.
 */
export function* jsonArrayItemPlaces(
  text: string,
  at = 0,
  valueEnd: (text: string, at: number) => number = jsonValueEnd,
): Generator<[number, number], number> {
  at = jsonSpaceEnd(text, at);
  if (text.charCodeAt(at) !== OPEN_ARRAY) throw new SyntaxError('the JSON text is not an array');
  at = jsonSpaceEnd(text, at + 1);
  if (text.charCodeAt(at) === CLOSE_ARRAY) return at + 1;
  for (;;) {
    const end = valueEnd(text, at);
    yield [at, end];
    at = jsonSpaceEnd(text, end);
    const c = text.charCodeAt(at);
    if (c === CLOSE_ARRAY) return at + 1;
    if (c !== 44) throw new SyntaxError(`the JSON array's text breaks off at ${at}`);
    at = jsonSpaceEnd(text, at + 1);
  }
}

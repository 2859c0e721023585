// The history as the `balances` command reads it. The figures come from each entry's id, type,
// template, amounts, flags and reported ids; its field values never count, yet they are nearly all
// of a large history's text (17 of 18 MB at 10,000 entries). So the request leaves them out, and
// the engine reads, and the transport carries, a twentieth of the text. The days are cut from the
// texts the change tracking keeps of them, not read again from the live workspace, and each cut
// day is kept against its text: a change cuts again only the days it touched, and a change of
// field values alone asks for nothing new.
import { RawJson, stringifyJson } from './json';

const QUOTE = 34;
const BACKSLASH = 92;
const OPEN_OBJECT = 123;
const CLOSE_OBJECT = 125;
const OPEN_ARRAY = 91;
const CLOSE_ARRAY = 93;

/** Where the string that opens at `at` closes (the index of its closing quote). */
function stringEnd(text: string, at: number): number {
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
function valueEnd(text: string, at: number): number {
  const first = text.charCodeAt(at);
  if (first === QUOTE) return stringEnd(text, at) + 1;
  if (first !== OPEN_OBJECT && first !== OPEN_ARRAY) {
    let i = at;
    while (i < text.length && !',}]'.includes(text[i])) i++;
    return i;
  }
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) i = stringEnd(text, i);
    else if (c === OPEN_OBJECT || c === OPEN_ARRAY) depth++;
    else if ((c === CLOSE_OBJECT || c === CLOSE_ARRAY) && --depth === 0) return i + 1;
  }
  return text.length;
}

// A day's text: the day object (depth 1), its list of entries (2), each entry (3).
const ENTRY_DEPTH = 3;
const FIELDS_KEY = '"fields":';

/**
 * A day's compact JSON text with the `fields` member of each entry taken out. Text in any other
 * form keeps what it cannot recognise, which costs size, never figures.
 */
export function withoutFields(day: string): string {
  let out = '';
  let from = 0;
  let depth = 0;
  for (let i = 0; i < day.length; i++) {
    const c = day.charCodeAt(i);
    if (c === QUOTE) {
      if (depth === ENTRY_DEPTH && day.startsWith(FIELDS_KEY, i)) {
        let cutFrom = i;
        let cutTo = valueEnd(day, i + FIELDS_KEY.length);
        if (day[cutTo] === ',') cutTo++;
        else if (day[cutFrom - 1] === ',') cutFrom--;
        out += day.slice(from, cutFrom);
        from = cutTo;
        i = cutTo - 1;
        continue;
      }
      i = stringEnd(day, i);
    } else if (c === OPEN_OBJECT || c === OPEN_ARRAY) {
      depth++;
    } else if (c === CLOSE_OBJECT || c === CLOSE_ARRAY) {
      depth--;
    }
  }
  return from === 0 ? day : out + day.slice(from);
}

export class BalancesHistory {
  private sources: readonly string[] = [];
  private parts: string[] = [];

  /** The history as the argument of `balances`, from its name and the texts of its days. */
  arg(name: string, days: readonly string[]): RawJson {
    const parts = days.map((text, i) => (this.sources[i] === text ? this.parts[i] : withoutFields(text)));
    this.sources = days;
    this.parts = parts;
    return new RawJson(`{"name":${stringifyJson(name)},"days":[${parts.join(',')}]}`);
  }
}

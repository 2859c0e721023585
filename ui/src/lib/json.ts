// JSON text in and out without losing large integers. Ids and seeds in the workspace are 64-bit
// integers; a JavaScript number holds integers exactly only up to 2^53 - 1, so a larger one
// read with JSON.parse would silently change and then be saved changed. Here such integers are
// read as BigInt and written back digit for digit; every other value reads as JSON.parse reads it.

/** A piece of JSON text that is written out exactly as it stands. */
export class RawJson {
  constructor(readonly text: string) {}
}

const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);
const MAX_DEPTH = 1000;

/** True when the text holds an integer literal outside the exact range of a number. */
function holdsUnsafeInteger(text: string): boolean {
  // Fast path: no run of 16 digits anywhere means no unsafe integer.
  if (!/\d{16}/.test(text)) return false;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 92) i++; // backslash: skip the escaped character
      else if (c === 34) inString = false;
      continue;
    }
    if (c === 34) {
      inString = true;
    } else if (c === 45 || (c >= 48 && c <= 57)) {
      let end = i + 1;
      while (end < text.length && /[0-9eE.+-]/.test(text[end])) end++;
      const token = text.slice(i, end);
      if (/^-?\d+$/.test(token) && !Number.isSafeInteger(Number(token))) return true;
      i = end - 1;
    }
  }
  return false;
}

class Reader {
  at = 0;
  constructor(private readonly text: string) {}

  fail(what: string): never {
    throw new SyntaxError(`${what} at position ${this.at} of the JSON text`);
  }

  space(): void {
    while (this.at < this.text.length && ' \t\n\r'.includes(this.text[this.at])) this.at++;
  }

  value(depth: number): unknown {
    if (depth > MAX_DEPTH) this.fail('nesting too deep');
    this.space();
    const c = this.text[this.at];
    if (c === '{') return this.object(depth);
    if (c === '[') return this.array(depth);
    if (c === '"') return this.string();
    if (c === '-' || (c >= '0' && c <= '9')) return this.number();
    for (const [word, value] of [['true', true], ['false', false], ['null', null]] as const) {
      if (this.text.startsWith(word, this.at)) {
        this.at += word.length;
        return value;
      }
    }
    return this.fail('unexpected character');
  }

  object(depth: number): Record<string, unknown> {
    const out: Record<string, unknown> = {};
    this.at++;
    this.space();
    if (this.text[this.at] === '}') {
      this.at++;
      return out;
    }
    for (;;) {
      this.space();
      if (this.text[this.at] !== '"') this.fail('expected a key');
      const key = this.string();
      this.space();
      if (this.text[this.at] !== ':') this.fail('expected ":"');
      this.at++;
      const value = this.value(depth + 1);
      Object.defineProperty(out, key, { value, enumerable: true, writable: true, configurable: true });
      this.space();
      const next = this.text[this.at++];
      if (next === '}') return out;
      if (next !== ',') this.fail('expected "," or "}"');
    }
  }

  array(depth: number): unknown[] {
    const out: unknown[] = [];
    this.at++;
    this.space();
    if (this.text[this.at] === ']') {
      this.at++;
      return out;
    }
    for (;;) {
      out.push(this.value(depth + 1));
      this.space();
      const next = this.text[this.at++];
      if (next === ']') return out;
      if (next !== ',') this.fail('expected "," or "]"');
    }
  }

  string(): string {
    const start = this.at;
    this.at++;
    while (this.at < this.text.length) {
      const c = this.text[this.at];
      if (c === '\\') this.at += 2;
      else if (c === '"') {
        this.at++;
        return JSON.parse(this.text.slice(start, this.at)) as string;
      } else this.at++;
    }
    return this.fail('unterminated string');
  }

  number(): number | bigint {
    const match = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(this.text.slice(this.at, this.at + 400));
    if (!match) return this.fail('bad number');
    this.at += match[0].length;
    const token = match[0];
    if (match[2] === undefined && match[3] === undefined) {
      const big = BigInt(token);
      if (big > MAX_SAFE || big < -MAX_SAFE) return big;
    }
    return Number(token);
  }
}

/** Parses JSON text; integers beyond 2^53 - 1 come back as BigInt, unchanged. */
export function parseJson(text: string): unknown {
  if (!holdsUnsafeInteger(text)) return JSON.parse(text);
  const reader = new Reader(text);
  const value = reader.value(0);
  reader.space();
  if (reader.at !== text.length) reader.fail('unexpected text after the value');
  return value;
}

/**
 * Writes a value as JSON text like JSON.stringify (keys in the order the objects hold them),
 * with BigInt written as its digits and RawJson as its text.
 */
export function stringifyJson(value: unknown, indent?: number): string {
  const raw: string[] = [];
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
        raw.push(item.text);
        return marker + (raw.length - 1);
      }
      return item;
    },
    indent,
  );
  if (raw.length === 0) return text;
  // The marker appears in the text as the escaped string "\u0000<nonce>:<n>".
  const pattern = new RegExp(`"\\\\u0000${nonce}:(\\d+)"`, 'g');
  return text.replace(pattern, (_all, index: string) => raw[Number(index)]);
}

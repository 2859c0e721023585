// A history as the engine's requests about it read it. The `balances` figures come from each
// entry's id, type, template, amounts, flags and reported ids; its field values never count, yet
// they are nearly all of a large history's text (17 of 18 MB at 10,000 entries). A render of one
// entry reads the field values of that entry and of the entries it reports, and no others. So
// both requests leave out the field values nobody reads, and the engine reads, and the transport
// carries, a twentieth of the text. The days are cut from the texts the change tracking keeps of
// them, not read again from the live workspace, and each cut is kept against its text: a change
// cuts again only the days it touched, and a change of field values alone asks no new figures.
import {
  CLOSE_ARRAY,
  CLOSE_OBJECT,
  jsonArrayItemPlaces,
  jsonCloseEnd,
  jsonSpaceEnd,
  jsonStringEnd,
  jsonValueEnd,
  OPEN_ARRAY,
  OPEN_OBJECT,
  parseJson,
  QUOTE,
  RawJson,
  stringifyJson,
} from './json';
import type { HistoryDay, Integer, StatementRow } from './types';

// A day's text: the day object (depth 1), its list of entries (2), each entry (3).
const ENTRY_DEPTH = 3;
const FIELDS_KEY = '"fields":';
const ID_KEY = '"id":';

/** A day's text without its entries' field values, and the ids of its entries in order. */
export interface CutDay {
  text: string;
  ids: string[];
}

/**
 * Cuts the `fields` member out of each entry of a day's compact JSON text and notes each entry's
 * id. Text in any other form keeps what it cannot recognise, which costs size, never figures.
 */
export function cutDay(day: string): CutDay {
  const ids: string[] = [];
  let out = '';
  let from = 0;
  let depth = 0;
  for (let i = 0; i < day.length; i++) {
    const c = day.charCodeAt(i);
    if (c === QUOTE) {
      if (depth === ENTRY_DEPTH && day.startsWith(FIELDS_KEY, i)) {
        let cutFrom = i;
        let cutTo = jsonValueEnd(day, i + FIELDS_KEY.length);
        if (day[cutTo] === ',') cutTo++;
        else if (day[cutFrom - 1] === ',') cutFrom--;
        out += day.slice(from, cutFrom);
        from = cutTo;
        i = cutTo - 1;
        continue;
      }
      if (depth === ENTRY_DEPTH && day.startsWith(ID_KEY, i)) {
        const at = i + ID_KEY.length;
        const end = jsonValueEnd(day, at);
        ids.push(day.slice(at, end));
        i = end - 1;
        continue;
      }
      i = jsonStringEnd(day, i);
    } else if (c === OPEN_OBJECT || c === OPEN_ARRAY) {
      depth++;
    } else if (c === CLOSE_OBJECT || c === CLOSE_ARRAY) {
      depth--;
    }
  }
  return { text: from === 0 ? day : out + day.slice(from), ids };
}

/**
 * One history as the argument of the engine's requests about it, made of its days cut for those
 * requests; each cut is kept against the tracked text it came from, so that a change cuts again
 * only the days it touched.
 */
export class HistoryRequestArgs {
  // Each cut beside the text it came from, at the day's place; `ahead` fills them in place.
  private sources: Array<string | undefined> = [];
  private cuts: CutDay[] = [];

  private cut(days: readonly string[]): CutDay[] {
    const cuts = days.map((text, i) => (this.sources[i] === text ? this.cuts[i] : cutDay(text)));
    this.sources = [...days];
    this.cuts = cuts;
    return cuts;
  }

  /**
   * Cuts `count` days ahead, a slice of `sliceMs` at a time between the calls of `schedule`,
   * so that the first request about a large history finds them cut: `textOf(i)` answers the
   * text of day `i`, and a day whose text already has its cut is skipped. Resolves false,
   * leaving the rest, as soon as `stale()` says the days are no longer current. Each cut is
   * kept beside its text, and a request uses it only for an equal text, so a cut made of days
   * that changed meanwhile is never read for them.
   */
  ahead(
    count: number,
    textOf: (index: number) => string,
    stale: () => boolean,
    schedule: (next: () => void) => void,
    sliceMs = 6,
  ): Promise<boolean> {
    return new Promise((resolve) => {
      let at = 0;
      const step = () => {
        if (stale()) return resolve(false);
        const until = performance.now() + sliceMs;
        for (; at < count; at++) {
          const text = textOf(at);
          if (this.sources[at] === text) continue;
          this.cuts[at] = cutDay(text);
          this.sources[at] = text;
          if (performance.now() > until) {
            at++;
            schedule(step);
            return;
          }
        }
        resolve(true);
      };
      schedule(step);
    });
  }

  /** The history as the argument of `balances`, from its name and the texts of its days. */
  balances(name: string, days: readonly string[]): RawJson {
    return historyText(name, this.cut(days).map((day) => day.text));
  }

  /**
   * The history as a render of entry `id` reads it: the field values of that entry and of the
   * entries it reports (each the first of its id in stored order, as the render finds them), on
   * the days that hold them; every other day without field values.
   */
  preview(name: string, days: readonly string[], id: Integer): RawJson {
    const cuts = this.cut(days);
    const firstDay = (wanted: string) => cuts.findIndex((day) => day.ids.includes(wanted));
    const own = firstDay(String(id));
    const keep = new Set<number>([own]);
    if (own >= 0) {
      const entries = (parseJson(cuts[own].text) as HistoryDay).transactions ?? [];
      const entry = entries.find((candidate) => String(candidate.id) === String(id));
      const items = Array.isArray(entry?.items) ? (entry.items as Integer[]) : [];
      for (const item of items) keep.add(firstDay(String(item)));
    }
    return historyText(name, cuts.map((day, i) => (keep.has(i) ? days[i] : day.text)));
  }
}

function historyText(name: string, days: readonly string[]): RawJson {
  return new RawJson(`{"name":${stringifyJson(name)},"days":[${days.join(',')}]}`);
}

// Cuts outlive the page that made them: showing a page again, or the other page of the same
// history, cuts only what changed meanwhile. A few histories are kept, the latest asked last.
const KEPT_HISTORIES = 4;
const kept = new WeakMap<object, Map<string, HistoryRequestArgs>>();

/** The request arguments of the history named `name`, kept as long as `owner` (the interface's store) lives. */
export function historyRequestArgs(owner: object, name: string): HistoryRequestArgs {
  let byName = kept.get(owner);
  if (!byName) kept.set(owner, (byName = new Map()));
  const found = byName.get(name) ?? new HistoryRequestArgs();
  byName.delete(name);
  byName.set(name, found);
  for (const oldest of byName.keys()) {
    if (byName.size <= KEPT_HISTORIES) break;
    byName.delete(oldest);
  }
  return found;
}

/** What a `balances` request carries besides the history. */
export interface BalancesRest {
  templates: unknown;
  statementStart: unknown;
  currency: unknown;
}

/**
 * A `balances` answer as a page that shows one day at a time reads it: each day's rows, by entry
 * id, read from the answer's text the first time that day is asked for. A 10,000-entry answer is
 * 3.3 MB, 33 MB at 100,000 entries, and reading it whole to show the 20 rows of one day would be
 * most of what a move costs the page once the engine has answered. The text is gone over once,
 * for each row's place and date; a text not of that form is read whole.
 */
export class BalancesByDay {
  private readonly read = new Map<string, ReadonlyMap<string, StatementRow>>();
  private readonly failures = new Map<string, string>();

  private constructor(
    private readonly text: string,
    // Each date's rows: the [start, end) places of their texts, in the answer's order.
    private readonly places: ReadonlyMap<string, number[]>,
    private readonly rows?: readonly StatementRow[],
  ) {}

  /** The answer's text cut by day; one that is no list of rows with dates is read whole (and throws where it does not read). */
  static ofText(text: string): BalancesByDay {
    const places = rowPlaces(text);
    return places ? new BalancesByDay(text, places) : BalancesByDay.ofRows(parseJson(text) as StatementRow[]);
  }

  /** An answer already read. */
  static ofRows(rows: readonly StatementRow[]): BalancesByDay {
    if (!Array.isArray(rows)) throw new SyntaxError('the balances answer is not a list of rows');
    return new BalancesByDay('', new Map(), rows);
  }

  /** The rows of `date` by entry id; where an id stands twice on a day, its last row. */
  day(date: string): ReadonlyMap<string, StatementRow> {
    let found = this.read.get(date);
    if (found) return found;
    const rows = this.rows ? this.rows.filter((row) => row?.date === date) : this.readDay(date);
    found = new Map(rows.map((row) => [String(row.id), row]));
    this.read.set(date, found);
    return found;
  }

  /** Why the rows of `date` could not be read, once `day(date)` has found they cannot. */
  failure(date: string): string | undefined {
    return this.failures.get(date);
  }

  private readDay(date: string): StatementRow[] {
    const at = this.places.get(date);
    if (!at) return [];
    const texts: string[] = [];
    for (let i = 0; i < at.length; i += 2) texts.push(this.text.slice(at[i], at[i + 1]));
    try {
      return parseJson(`[${texts.join(',')}]`) as StatementRow[];
    } catch (error) {
      // Only a text damaged on its way reads so far and no further: the day shows no figures,
      // and says why.
      this.failures.set(date, `The balances of ${date} could not be read: ${error instanceof Error ? error.message : String(error)}`);
      return [];
    }
  }
}

const DATE_KEY = '"date":"';
const LETTER_D = 100;

/**
 * The places of an answer's rows by their dates, in one pass over the text's structure that skips
 * each string whole; undefined where the text is not a list of objects each with a text "date"
 * written as the engine writes it.
 */
function rowPlaces(text: string): Map<string, number[]> | undefined {
  const places = new Map<string, number[]>();
  let date: string | undefined;
  try {
    const rows = jsonArrayItemPlaces(text, 0, (_, at) => {
      const row = rowEnd(text, at);
      date = row.date;
      return row.end;
    });
    let step = rows.next();
    for (; !step.done; step = rows.next()) {
      if (date === undefined) return undefined;
      const list = places.get(date);
      if (list) list.push(...step.value);
      else places.set(date, [...step.value]);
    }
    if (jsonSpaceEnd(text, step.value) !== text.length) return undefined;
  } catch {
    return undefined;
  }
  return places;
}

/**
 * Where the row that opens at `at` ends, as `jsonValueEnd` finds it, and its date: none where it
 * is no object or has no text "date". A quoted `"date":"` met at the row's own level can only be
 * that member (a string value is never followed by a colon); where a row has it twice, the last
 * counts, as for JSON.parse.
 */
function rowEnd(text: string, at: number): { end: number; date?: string } {
  if (text.charCodeAt(at) !== OPEN_OBJECT) return { end: jsonValueEnd(text, at) };
  let date: string | undefined;
  for (let i = at + 1; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      if (text.charCodeAt(i + 1) === LETTER_D && text.startsWith(DATE_KEY, i)) {
        const from = i + DATE_KEY.length;
        i = jsonStringEnd(text, from - 1);
        const raw = text.slice(from, i);
        date = raw.includes('\\') ? (JSON.parse(`"${raw}"`) as string) : raw;
      } else {
        i = jsonStringEnd(text, i);
      }
    } else if (c === OPEN_OBJECT || c === OPEN_ARRAY) {
      // A member's object or array value, skipped whole: a "date" within it is not the row's.
      i = jsonCloseEnd(text, i) - 1;
    } else if (c === CLOSE_OBJECT || c === CLOSE_ARRAY) {
      return { end: i + 1, date };
    }
  }
  return { end: text.length, date };
}

/**
 * The answers of the latest `balances` requests, each kept against the request's text. The
 * figures follow from the request alone, and in the real window a 10,000-entry answer (3 MB)
 * costs more to carry back than the engine takes to work it out; so a page shown again, or the
 * other page of the same history, with nothing changed meanwhile, shows its figures without
 * asking. A request already on its way is shared, and one that fails is not kept. An answer is
 * read whole for a page that lists all of its rows, and by day for one that shows a day; each
 * way at most once.
 */
interface KeptAnswer {
  history: string;
  rest: string;
  rows: () => Promise<StatementRow[]>;
  byDay: () => Promise<BalancesByDay>;
}

/** `make` run once, when first asked for; a read that fails drops `entry`, so it is asked anew. */
function once<T>(make: () => Promise<T>, failed: () => void): () => Promise<T> {
  let made: Promise<T> | undefined;
  return () => {
    if (made) return made;
    made = make();
    made.catch(failed);
    return made;
  };
}

export class BalancesAnswers {
  private kept: KeptAnswer[] = [];

  constructor(private readonly limit = 2) {}

  /** The answer to `balances` of `history` and `rest`, every row: the kept one, else what `send` answers. */
  ask(history: RawJson, rest: BalancesRest, send: () => Promise<StatementRow[]>): Promise<StatementRow[]> {
    const found = this.find(history, rest);
    if (found) return found.rows();
    const answer = send();
    const entry = this.keep(history, rest, answer, {
      rows: () => answer,
      byDay: once(
        () => answer.then((rows) => BalancesByDay.ofRows(rows)),
        () => this.drop(entry),
      ),
    });
    return answer;
  }

  /** As `ask`, the answer read by day: `send` answers the answer's text. */
  askByDay(history: RawJson, rest: BalancesRest, send: () => Promise<string>): Promise<BalancesByDay> {
    const found = this.find(history, rest);
    if (found) return found.byDay();
    return this.keepText(history, rest, send()).byDay();
  }

  /**
   * Asks `balances` of `history` and `rest` ahead of whoever will read it, unless its answer is
   * kept: `send` answers the answer's text, which is read only when first asked for (a 3 MB
   * answer takes tens of milliseconds to read, better spent when the figures are wanted than in
   * the middle of the user's typing). Resolves once the text is there, or the request failed.
   */
  async ahead(history: RawJson, rest: BalancesRest, send: () => Promise<string>): Promise<void> {
    if (this.find(history, rest)) return;
    const text = send();
    this.keepText(history, rest, text);
    await text.catch(() => undefined);
  }

  private keepText(history: RawJson, rest: BalancesRest, text: Promise<string>): KeptAnswer {
    const entry: KeptAnswer = this.keep(history, rest, text, {
      rows: once(
        () => text.then((answer) => parseJson(answer) as StatementRow[]),
        () => this.drop(entry),
      ),
      byDay: once(
        () => text.then((answer) => BalancesByDay.ofText(answer)),
        () => this.drop(entry),
      ),
    });
    return entry;
  }

  private find(history: RawJson, rest: BalancesRest): KeptAnswer | undefined {
    const restText = stringifyJson(rest);
    const at = this.kept.findIndex((entry) => entry.rest === restText && entry.history === history.text);
    if (at < 0) return undefined;
    const [found] = this.kept.splice(at, 1);
    this.kept.push(found);
    return found;
  }

  private keep(history: RawJson, rest: BalancesRest, sent: Promise<unknown>, reads: Pick<KeptAnswer, 'rows' | 'byDay'>): KeptAnswer {
    const entry = { history: history.text, rest: stringifyJson(rest), ...reads };
    this.kept.push(entry);
    if (this.kept.length > this.limit) this.kept.shift();
    sent.catch(() => this.drop(entry));
    return entry;
  }

  private drop(entry: KeptAnswer): void {
    this.kept = this.kept.filter((other) => other !== entry);
  }
}

const answersOf = new WeakMap<object, BalancesAnswers>();

/** The kept `balances` answers for as long as `owner` (the interface's store) lives. */
export function balancesAnswers(owner: object): BalancesAnswers {
  let found = answersOf.get(owner);
  if (!found) answersOf.set(owner, (found = new BalancesAnswers()));
  return found;
}

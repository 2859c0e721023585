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
 * The days of one history cut for requests, each cut kept against the tracked text it came
 * from, so that a change cuts again only the days it touched.
 */
export class HistoryCuts {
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
const kept = new WeakMap<object, Map<string, HistoryCuts>>();

/** The cuts of the history named `name` for as long as `owner` (the interface's store) lives. */
export function historyCuts(owner: object, name: string): HistoryCuts {
  let byName = kept.get(owner);
  if (!byName) kept.set(owner, (byName = new Map()));
  const found = byName.get(name) ?? new HistoryCuts();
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
 * The answers of the latest `balances` requests, each kept against the request's text. The
 * figures follow from the request alone, and in the real window a 10,000-entry answer (3 MB)
 * costs more to carry back than the engine takes to work it out; so a page shown again, or the
 * other page of the same history, with nothing changed meanwhile, shows its figures without
 * asking. A request already on its way is shared, and one that fails is not kept.
 */
interface KeptAnswer {
  history: string;
  rest: string;
  answer: () => Promise<StatementRow[]>;
}

export class BalancesAnswers {
  private kept: KeptAnswer[] = [];

  constructor(private readonly limit = 2) {}

  /** The answer to `balances` of `history` and `rest`: the kept one, else what `send` answers. */
  ask(history: RawJson, rest: BalancesRest, send: () => Promise<StatementRow[]>): Promise<StatementRow[]> {
    const found = this.find(history, rest);
    if (found) return found();
    const answer = send();
    this.keep(history, rest, answer, () => answer);
    return answer;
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
    let read: Promise<StatementRow[]> | undefined;
    const entry = this.keep(history, rest, text, () => {
      if (read) return read;
      read = text.then((answer) => parseJson(answer) as StatementRow[]);
      read.catch(() => this.drop(entry));
      return read;
    });
    await text.catch(() => undefined);
  }

  private find(history: RawJson, rest: BalancesRest): (() => Promise<StatementRow[]>) | undefined {
    const restText = stringifyJson(rest);
    const at = this.kept.findIndex((entry) => entry.rest === restText && entry.history === history.text);
    if (at < 0) return undefined;
    const [found] = this.kept.splice(at, 1);
    this.kept.push(found);
    return found.answer;
  }

  private keep(history: RawJson, rest: BalancesRest, sent: Promise<unknown>, answer: () => Promise<StatementRow[]>): KeptAnswer {
    const entry = { history: history.text, rest: stringifyJson(rest), answer };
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

// Change tracking of the workspace, cut along its histories and their days. A workspace can hold
// histories of ten thousand entries: serialising all of it on every change would take longer than
// a frame. So every day of every history keeps its own JSON text, each history keeps the text
// around its days, and the workspace the text around its histories; a change re-serialises only
// the piece it touched. The whole text is put together from the pieces when it is asked for (a
// save, or a request that carries the workspace), at most once per change.
//
// The histories' days are held outside deep reactive state: following ten thousand entries through
// reactive proxies costs seconds before the first paint. Held days are plain data, frozen: they
// change only through `changeDays`, which puts writable copies in place, and then moves the
// history's counter that readers follow (`daysVersion`). A write anywhere else throws, where it
// would show on the page and never be saved.
import { untrack } from 'svelte';
import type { DayPart, HistoryParts, KeptDay, WorkspaceParts } from './workspace-saves';
import { plainCopy } from './drafts';
import { freezeDeep } from './frozen';
import { isUnreadDay } from './lazy-days';
import { RawJson, SLOT, stringifyJson } from './json';
import type { AccountHistory, HistoryDay, Transaction, Workspace } from './types';

/** The object's JSON text cut where the value of `key` stands, without reading that value. */
function around(value: object, key: string): [string, string] {
  const text = stringifyJson({ ...value, [key]: new RawJson(SLOT) });
  const at = text.indexOf(SLOT);
  return [text.slice(0, at), text.slice(at + 1)];
}

/** One member of an object as its JSON text writes it, `"key":value`; '' where JSON leaves it out. */
function member(key: string, value: unknown): string {
  const text = valueText(value);
  return text === undefined ? '' : `${JSON.stringify(key)}:${text}`;
}

/**
 * The text of an object cut where its member at `at` stands (as `around` cuts it), from the
 * texts of its members in the object's order.
 */
function aroundMembers(members: readonly string[], at: number, key: string): [string, string] {
  let before = '{';
  for (let i = 0; i < at; i++) if (members[i] !== '') before += `${members[i]},`;
  let after = '';
  for (let i = at + 1; i < members.length; i++) if (members[i] !== '') after += `,${members[i]}`;
  return [`${before}${JSON.stringify(key)}:`, `${after}}`];
}

/** A value's JSON text; texts, numbers and truth values straight away, without a replacer to run. */
function valueText(value: unknown): string | undefined {
  const type = typeof value;
  if (type === 'string' || type === 'number' || type === 'boolean' || value === null) return JSON.stringify(value);
  return stringifyJson(value);
}

/**
 * `around` put together member by member: a record's members are mostly short texts, and writing
 * each on its own costs less than a serialisation that has to find its slot again.
 */
function aroundEach(value: Record<string, unknown>, key: string): [string, string] {
  // Not Object.keys: on reactive state it reads every member's value, the list's too, which would
  // make the text around the list follow the list.
  const keys = Reflect.ownKeys(value).filter((name): name is string => typeof name === 'string');
  const members = keys.map((name) => (name === key ? '' : member(name, value[name])));
  return aroundMembers(members, keys.indexOf(key), key);
}

function hasList(value: object, key: string): boolean {
  return Array.isArray((value as Record<string, unknown>)[key]);
}

/**
 * Runs `body` in an effect (with `pre`, one that runs at once when made inside another, before
 * the page is updated) and calls `changed` on every run but the first.
 */
function tracked(body: () => void, changed: () => void, pre = false): void {
  let first = true;
  const run = () => {
    body();
    if (first) first = false;
    else untrack(changed);
  };
  if (pre) $effect.pre(run);
  else $effect(run);
}

/** A text kept in pieces, put together when read; none where JSON leaves the value out. */
interface Piece {
  text(): string | undefined;
}

/**
 * The environments are kept down to each account, and its generated ids apart from its other
 * members: a keystroke in an environment re-serialises that record alone, and a thousand accounts
 * given another history re-serialise their own few members, not the ids they were generated with.
 */
const ENVIRONMENT_PATH = ['users', 'accounts', 'used'] as const;

/**
 * Keeps the JSON text of the list `read` answers one piece per element, each cut again along
 * `path` (see `itemPiece`), so a change re-serialises the piece that holds it and the rest keeps
 * its text. Runs its effects at once, so its text is there when it returns; `onChange` hears of
 * every change after that.
 */
function listPiece(read: () => unknown, path: readonly string[], onChange: () => void): Piece {
  let whole: string | undefined;
  let items: Piece[] | undefined;
  // A value that is not reactive inside, written when its text is first asked for.
  let later: { value: object } | undefined;
  tracked(() => {
    const value = read();
    later = undefined;
    if (path.length > 0 && Array.isArray(value)) {
      whole = undefined;
      const changed = () => {
        whole = undefined;
        onChange();
      };
      items = value.map((item) => itemPiece(item, path, changed));
    } else if (opaque(value)) {
      // Replaced whole when it changes (an account's generated ids): nothing inside it need be
      // followed, so its text waits for the save. A run that marks a thousand accounts then
      // writes none of their lists at once.
      items = undefined;
      whole = undefined;
      later = { value };
    } else {
      items = undefined;
      whole = stringifyJson(value);
    }
  }, onChange, true);
  return {
    text() {
      if (later !== undefined && whole === undefined) whole = stringifyJson(later.value);
      // In a list, JSON writes what it leaves out of an object as null.
      if (items !== undefined && whole === undefined) whole = `[${items.map((item) => item.text() ?? 'null').join(',')}]`;
      return whole;
    },
  };
}

/**
 * An object the workspace's reactivity does not look into: neither a plain object nor a plain
 * array (a list of generated ids, say), so a change of it is always a new one put in its place.
 */
function opaque(value: unknown): value is object {
  if (value === null || typeof value !== 'object') return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype !== Object.prototype && prototype !== Array.prototype && prototype !== null;
}

/**
 * One element of a list kept by `listPiece`. A plain object that holds a list under `path[0]`
 * keeps the text around that list and the list itself (as `listPiece`, one step down the path)
 * in two effects side by side: a change of its other members leaves the list's text as it is,
 * and a list put in its place is read alone. Anything else is serialised whole.
 */
function itemPiece(item: unknown, path: readonly string[], onChange: () => void): Piece {
  const key = path[0];
  let whole: string | undefined;
  let cut: [string, string] | undefined;
  const changed = () => {
    whole = undefined;
    onChange();
  };
  // The element of a list never changes its prototype: a list put in its place is another element.
  const plain = item !== null && typeof item === 'object' && Object.getPrototypeOf(item) === Object.prototype;
  // Whether the list is there, apart: a list put in place of another leaves the text around it be.
  const cuttable = $derived(plain && !('toJSON' in (item as object)) && hasList(item as object, key));
  tracked(() => {
    if (cuttable) {
      cut = aroundEach(item as Record<string, unknown>, key);
      whole = undefined;
    } else {
      cut = undefined;
      whole = stringifyJson(item);
    }
  }, onChange, true);
  const list = plain ? listPiece(() => (item as Record<string, unknown>)[key], path.slice(1), changed) : undefined;
  return {
    text() {
      if (cut !== undefined && whole === undefined) whole = `${cut[0]}${list!.text()}${cut[1]}`;
      return whole;
    },
  };
}

/**
 * An array of days held outside deep reactive state: Svelte proxies only plain arrays and objects,
 * so this array, its days and their entries are read at the cost of plain data.
 */
class HeldDays extends Array<HistoryDay> {
  // What map, filter or slice make of held days is an ordinary array again.
  static get [Symbol.species]() {
    return Array;
  }
}

export function isHeld(days: unknown): boolean {
  return Array.isArray(days) && Object.getPrototypeOf(days) === HeldDays.prototype;
}

/**
 * Holds a plain (never a reactive) array of days in place, frozen with its days, and answers it.
 * A day read from its text when first read is frozen then (freezing reads it). The days of
 * `frozen` are frozen through already and are not looked into again: a day loaded from its text
 * answers every look through its reader, which over a large history costs milliseconds a change.
 */
export function holdDays(days: HistoryDay[], frozen?: ReadonlySet<HistoryDay>): HistoryDay[] {
  if (!isHeld(days)) Object.setPrototypeOf(days, HeldDays.prototype);
  if (Object.isFrozen(days)) return days;
  Object.freeze(days);
  for (const day of days) if (!frozen?.has(day)) freezeDeep(day, isUnreadDay);
  return days;
}

/** The writes `changeDays` lets a change make to the days of a history. */
export interface DaysEdit {
  /** The list of days, writable: days added, removed or reordered. */
  readonly days: HistoryDay[];
  /**
   * A day of the list, writable: a copy of it with its own list of entries, put in its place the
   * first time it is asked for (a day added by this change is its own). Its entries are still
   * the held ones: `entry` makes one writable.
   */
  day(day: HistoryDay): HistoryDay;
  /**
   * An entry of a day of the list, writable: a copy of it put in its place in `day`'s copy. Its
   * members are its own; what they hold (its fields) stays frozen: a change puts a new value in.
   */
  entry(day: HistoryDay, entry: Transaction): Transaction;
}

/** Runs a change of one history's days (see `WorkspaceTracker.changeDays`). */
export type DaysChange = <R>(change: (edit: DaysEdit) => R) => R;

/** A change's writes, made on a list copied when first written and days copied when asked for. */
class DaysWrites implements DaysEdit {
  private list: HistoryDay[] | undefined;
  /** Where each day of the held list stood in it, to find it in the copy without a search. */
  private places: Map<HistoryDay, number> | undefined;
  /** The copies made, each under the held day or entry it was made of. */
  private copies = new Map<object, object>();

  constructor(private readonly from: readonly HistoryDay[]) {}

  get days(): HistoryDay[] {
    return (this.list ??= [...this.from]);
  }

  day(day: HistoryDay): HistoryDay {
    const made = this.copies.get(day) as HistoryDay | undefined;
    if (made !== undefined) return made;
    const days = this.days;
    this.places ??= new Map(this.from.map((held, i) => [held, i]));
    const place = this.places.get(day);
    if (place === undefined) {
      if (days.includes(day)) return day;
      throw new Error('The day is not one of the history’s days');
    }
    const at = days[place] === day ? place : days.indexOf(day);
    if (at < 0) throw new Error('The day was removed from the history’s days');
    // A shift copies every day: their entries, nearly all of a history, are not copied with them.
    const copy = Array.isArray(day.transactions) ? { ...day, transactions: [...day.transactions] } : plainCopy(day);
    days[at] = copy;
    this.copies.set(day, copy).set(copy, copy);
    return copy;
  }

  entry(day: HistoryDay, entry: Transaction): Transaction {
    const made = this.copies.get(entry) as Transaction | undefined;
    if (made !== undefined) return made;
    const entries = this.day(day).transactions;
    const at = entries.indexOf(entry);
    if (at < 0) throw new Error('The entry is not one of the day’s entries');
    if (!Object.isFrozen(entry)) return entry;
    // Its own members become writable; what they hold stays frozen, shared with the held entry
    // (a write replaces a member whole, as with a day's list of entries).
    const copy = { ...entry };
    entries[at] = copy;
    this.copies.set(entry, copy).set(copy, copy);
    return copy;
  }

  /** The new list, held, or none when nothing was written. */
  done(): HistoryDay[] | undefined {
    // The days of a held list are frozen through already.
    return this.list === undefined ? undefined : holdDays(this.list, isHeld(this.from) ? new Set(this.from) : undefined);
  }
}

/** Holds the days of every history of a plain workspace, before it becomes reactive state. */
export function holdWorkspaceDays<T>(ws: T): T {
  const histories = (ws as { histories?: unknown }).histories;
  if (!Array.isArray(histories)) return ws;
  for (const history of histories as unknown[]) {
    const days = (history as { days?: unknown } | null)?.days;
    if (Array.isArray(days)) holdDays(days as HistoryDay[]);
  }
  return ws;
}

/** What is known of one array of held days: its counter and the texts of its unchanged days. */
interface DaysCounterAndTexts {
  version: number;
  texts: WeakMap<HistoryDay, string>;
}

/**
 * A day as the tracking found it when it started: the parts name it without its text (see
 * `KeptDay`). Its text is worked out when first asked for. A held day never changes (a change
 * puts a copy in its place), so the text stays its own.
 */
class Kept implements KeptDay {
  private kept: string | undefined;

  constructor(private readonly day: HistoryDay) {}

  keptText(): string {
    return (this.kept ??= stringifyJson(this.day));
  }

  knownText(): string | undefined {
    return this.kept;
  }

  text(): string {
    return this.keptText();
  }

  /** Keeps its text as worked out by the tracking, unless it has one already. */
  rememberText(text: string): void {
    this.kept ??= text;
  }
}

interface HistoryText {
  around: [string, string];
  days: HistoryDay[];
}

export class WorkspaceTracker {
  private top: [string, string] | string = '';
  /** Brings `top` up to date with the environments' pieces (see `start`). */
  private refreshTop: (() => void) | undefined;
  private histories: Array<HistoryText | string> = [];
  private whole: string | undefined;
  private stop: (() => void) | undefined;
  /** One counter per history, in workspace order, moved on by every change inside it. */
  private versions = $state<number[]>([]);
  private generation = 0;
  /** Kept by the days array itself, so that a reader and the texts outlive a list rebuilt around them. */
  private countersAndTexts = new WeakMap<HistoryDay[], DaysCounterAndTexts>();
  /**
   * Moves with every change of any history's days. The counters of `countersAndTexts` are plain numbers
   * read after it: state made while a reader runs would not tell that reader of its changes.
   */
  private daysTick = $state(0);
  /** The days unchanged since the tracking started (see `Kept`). */
  private kept = new WeakMap<HistoryDay, Kept>();

  /** `read` answers the live workspace; `changed` hears of every change once it is seen. */
  constructor(
    private readonly read: () => Workspace,
    private readonly changed: () => void,
  ) {}

  private countersAndTextsOf(days: HistoryDay[]): DaysCounterAndTexts {
    let found = this.countersAndTexts.get(days);
    if (found === undefined) {
      found = { version: 0, texts: new WeakMap() };
      this.countersAndTexts.set(days, found);
    }
    return found;
  }

  private noteChange(): void {
    this.whole = undefined;
    this.changed();
  }

  /**
   * Starts following the workspace. Its effects run at once, so that `parts` answers the
   * workspace as it starts (the file just loaded, which the shell keeps) as soon as this returns.
   */
  start(): void {
    this.stop?.();
    this.keepDays();
    const changed = () => this.noteChange();
    this.stop = $effect.root(() => {
      // The text around the histories, one member of the workspace at a time: a keystroke in a
      // setting re-serialises the settings, not every environment, template and parameter too.
      tracked(() => {
        const ws = this.read();
        this.refreshTop = undefined;
        if (!hasList(ws, 'histories')) {
          this.top = stringifyJson(ws);
          this.whole = undefined;
          return;
        }
        const members = ws as unknown as Record<string, unknown>;
        const keys = Object.keys(members);
        const at = keys.indexOf('histories');
        // Current at once; each member's own effect then follows it (its first run comes later).
        // The environments' text comes from their pieces, put together when first read.
        const texts = untrack(() => keys.map((key, i) => (i === at || key === 'environments' ? '' : member(key, members[key]))));
        this.top = aroundMembers(texts, at, 'histories');
        this.whole = undefined;
        keys.forEach((key, i) => {
          if (i === at) return;
          if (key === 'environments') {
            // Kept in pieces down to each account: read back when the text is asked for.
            let stale = true;
            let told = false;
            const pieces = listPiece(() => members[key], ENVIRONMENT_PATH, () => {
              stale = true;
              this.whole = undefined;
              // A batch edit changes a thousand pieces in one go: one notice for all of them,
              // and a notice again for any change after the text has been read.
              if (told) return;
              told = true;
              queueMicrotask(() => (told = false));
              changed();
            });
            this.refreshTop = () => {
              told = false;
              if (!stale) return;
              stale = false;
              const text = pieces.text();
              texts[i] = text === undefined ? '' : `${JSON.stringify(key)}:${text}`;
              this.top = aroundMembers(texts, at, 'histories');
            };
            return;
          }
          tracked(
            () => {
              texts[i] = member(key, members[key]);
            },
            () => {
              this.top = aroundMembers(texts, at, 'histories');
              changed();
            },
          );
        });
      }, changed, true);
      tracked(() => {
        const ws = this.read();
        const histories = hasList(ws, 'histories') ? ws.histories : [];
        const slots: Array<HistoryText | string> = histories.map(() => '');
        this.histories = slots;
        this.whole = undefined;
        // New counters for a new list: a page following a history by its place sees a change.
        const base = ++this.generation * 1_000_000;
        untrack(() => (this.versions = histories.map(() => base)));
        histories.forEach((history, i) => {
          const historyChanged = () => {
            this.versions[i]++;
            changed();
          };
          // Reads every key of the history but not into its days: a keystroke in its name or
          // description re-serialises the text around the days alone.
          tracked(() => {
            if (!hasList(history, 'days')) {
              slots[i] = stringifyJson(history);
              this.whole = undefined;
              return;
            }
            let days = history.days;
            if (!isHeld(days)) {
              // A history put in as plain data (a new or copied one): its days are held from now on.
              const held = holdDays(untrack(() => $state.snapshot(history.days)) as HistoryDay[]);
              untrack(() => (history.days = held));
              days = held;
            }
            slots[i] = { around: around(history, 'days'), days };
            this.whole = undefined;
          }, historyChanged, true);
        });
      }, changed, true);
    });
  }

  /** Keeps every held day of the workspace as it stands (see `Kept`). */
  private keepDays(): void {
    const ws = untrack(() => this.read());
    if (!hasList(ws, 'histories')) return;
    for (const history of untrack(() => ws.histories) as unknown[]) {
      const days = history !== null && typeof history === 'object' ? untrack(() => (history as { days?: unknown }).days) : undefined;
      if (!isHeld(days)) continue;
      for (const day of days as HistoryDay[]) {
        if (day !== null && typeof day === 'object' && !this.kept.has(day)) this.kept.set(day, new Kept(day));
      }
    }
  }

  stopTracking(): void {
    this.stop?.();
    this.stop = undefined;
  }

  get running(): boolean {
    return this.stop !== undefined;
  }

  /**
   * A counter that moves whenever the history at `index` (in workspace order) changes. Reading
   * it in an effect makes the effect follow that history alone; the history's text is then
   * current when the effect runs.
   */
  versionOf(index: number): number {
    return this.versions[index] ?? -1;
  }

  /**
   * A counter that moves whenever the days of `history` change. A derived value that reads it
   * follows them (it is worked out again on a change of any history's days, and tells its own
   * readers only when this history's counter moved); held days tell no reader by themselves.
   */
  daysVersion(history: AccountHistory | undefined): number {
    void this.daysTick;
    const days = history?.days;
    return Array.isArray(days) && isHeld(days) ? this.countersAndTextsOf(days).version : -1;
  }

  /**
   * Changes the days of `history` and hears of it: `change` writes through its edit (see
   * `DaysEdit`), and what it wrote is put in place of the history's days, frozen. A change that
   * answers false, or writes nothing, changes nothing. A day not written keeps its object and
   * its text. Answers what `change` answers.
   */
  changeDays<R>(history: AccountHistory, change: (edit: DaysEdit) => R): R {
    const days = untrack(() => history.days);
    // Days put in as plain data (a new history, before the tracking holds them) are copied too.
    const from = isHeld(days) ? days : Array.isArray(days) ? ($state.snapshot(days) as HistoryDay[]) : [];
    const writes = new DaysWrites(from);
    const answer = change(writes);
    const next = answer === false ? undefined : writes.done();
    if (next === undefined) return answer;
    if (isHeld(days)) {
      // Readers follow the history's counter and texts across the new list.
      const known = this.countersAndTexts.get(days);
      if (known !== undefined) this.countersAndTexts.set(next, known);
      for (const slot of this.histories) if (typeof slot !== 'string' && slot.days === days) slot.days = next;
    }
    untrack(() => (history.days = next));
    this.daysChanged(history);
    return answer;
  }

  /** Hears that the days of `history` changed: readers follow them by the counter it moves. */
  private daysChanged(history: AccountHistory): void {
    const days = untrack(() => history.days);
    this.countersAndTextsOf(days).version++;
    this.daysTick++;
    if (!this.running) return;
    const index = this.histories.findIndex((slot) => typeof slot !== 'string' && slot.days === days);
    if (index >= 0) this.versions[index]++;
    this.noteChange();
  }

  /**
   * The text of `day`, one of the list `days` of a history, as `history` answers it: the very
   * text kept for it, else written now and kept, as `writeDayTextsAhead` writes it. Reading the
   * days one at a time this way spreads their writing over several turns, where `history` writes
   * every missing one at once.
   */
  dayTextOf(days: HistoryDay[], day: HistoryDay): string {
    if (!isHeld(days)) return stringifyJson(day);
    return this.dayText(this.countersAndTextsOf(days).texts, day);
  }

  /** The text of one day, from `texts` while it is there. */
  private dayText(texts: WeakMap<HistoryDay, string>, day: HistoryDay): string {
    if (day === null || typeof day !== 'object') return stringifyJson(day);
    let text = texts.get(day);
    if (text === undefined) {
      text = stringifyJson(day);
      texts.set(day, text);
      this.kept.get(day)?.rememberText(text);
    }
    return text;
  }

  /**
   * The compact JSON text of the history at `index` and the texts of its days, as of the last
   * change heard; a day that did not change keeps the very same text. The whole text is put
   * together only when read: the figures of a history ask for its days alone, and joining
   * 18 MB of them on every change would cost more than the request.
   */
  history(index: number): { readonly text: string; days: readonly string[] } | undefined {
    const slot = this.histories[index];
    if (slot === undefined) return undefined;
    if (typeof slot === 'string') return { text: slot, days: [] };
    const texts = this.countersAndTextsOf(slot.days).texts;
    const days = slot.days.map((day) => this.dayText(texts, day));
    const [before, after] = slot.around;
    return {
      get text() {
        return `${before}[${days.join(',')}]${after}`;
      },
      days,
    };
  }

  /**
   * Works out the texts of the days in the background, a few milliseconds at a time, so that
   * the first request that carries a large history, or the first save, does not serialise it
   * all at once. Stops when every text is there (resolving true) or the tracking stops (false).
   */
  writeDayTextsAhead(sliceMs = 8, schedule: (next: () => void) => void = (next) => setTimeout(next, 0)): Promise<boolean> {
    return new Promise((resolve) => {
      const step = () => {
        if (!this.running) return resolve(false);
        const until = performance.now() + sliceMs;
        for (const slot of this.histories) {
          if (typeof slot === 'string') continue;
          const texts = this.countersAndTextsOf(slot.days).texts;
          for (const day of slot.days) {
            if (day !== null && typeof day === 'object' && !texts.has(day)) {
              this.dayText(texts, day);
              if (performance.now() > until) {
                schedule(step);
                return;
              }
            }
          }
        }
        resolve(true);
      };
      schedule(step);
    });
  }

  /**
   * The workspace's text in its parts as of the last change heard (see `WorkspaceParts`), with
   * no whole text put together and a day unchanged since the tracking started named without its
   * text; none where the workspace is not laid out in histories and days (a history without a
   * list of days, a day that is a number), which is then saved whole.
   */
  parts(): WorkspaceParts | undefined {
    this.refreshTop?.();
    if (typeof this.top === 'string') return undefined;
    const histories: HistoryParts[] = [];
    for (const slot of this.histories) {
      if (typeof slot === 'string') return undefined;
      // A number in place of a day would read as the place of a day in the last save.
      if (slot.days.some((day) => typeof day === 'number' || typeof day === 'bigint')) return undefined;
      const texts = this.countersAndTextsOf(slot.days).texts;
      const days = slot.days.map(
        (day): DayPart => (day !== null && typeof day === 'object' && this.kept.get(day)) || this.dayText(texts, day),
      );
      histories.push({ around: slot.around, days });
    }
    return { around: this.top, histories };
  }

  /** The workspace's compact JSON text as of the last change heard. */
  text(): string {
    this.refreshTop?.();
    if (this.whole !== undefined) return this.whole;
    if (typeof this.top === 'string') return (this.whole = this.top);
    const histories = this.histories.map((_slot, i) => this.history(i)?.text).join(',');
    return (this.whole = `${this.top[0]}[${histories}]${this.top[1]}`);
  }
}

// Automatic saving of the workspace. Every change hands in the workspace's compact JSON text;
// a save starts 400 ms after the last change, and only when the text differs from the newest
// text already sent to the disk (saved, or still being saved). Saves never overlap: a save that
// falls due while another runs waits for it, and only the newest text is written. Comparing
// with the newest text sent, not only the last one saved, keeps a change that is reverted while
// its save is in flight from leaving the reverted-away text on disk. Sending a workspace of tens
// of megabytes holds the page's thread for a while, so a save that falls due while the page
// waits for answers (balances, renders) is held until they are painted, for at most
// `HOLD_LIMIT_MS`; the newest text is what is then sent. A save that fails leaves the change
// pending: it is tried again with the next change, after a pause that grows with each failure,
// and when the window closes; the window then closes only once the change is saved or the user
// chooses to lose it. The saver compares and hands on its texts alone; the store hands it the
// workspace's parts (see `WorkspaceParts`), so that a save sends only the parts that changed.
import { errorText } from './bridge';
import { RawJson, SLOT } from './json';

export interface Timers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export const SAVE_DELAY_MS = 400;
export const HOLD_LIMIT_MS = 2000;
/** The pause before a failed save is tried again; it doubles with each failure, up to the cap. */
export const RETRY_FIRST_MS = 2000;
export const RETRY_CAP_MS = 60_000;
/**
 * How long closing waits for the saves before asking whether to close anyway. It is the page's
 * own limit, tied to none of the shell's: the shell keeps the window for as long as the page
 * answers its signs of life, however long the saves and the question take.
 */
export const CLOSE_LIMIT_MS = 5000;

/**
 * What a flush leaves: everything saved; the last save failed (its error), so the change is
 * only in memory; or a save still running when the flush's limit passed.
 */
export type FlushOutcome = { state: 'saved' } | { state: 'failed'; error: string } | { state: 'running' };

/** The question closing asks when a change is not on disk (Yes closes anyway); none when all is saved. */
export function closeQuestion(outcome: FlushOutcome): string | undefined {
  switch (outcome.state) {
    case 'saved':
      return undefined;
    case 'failed':
      return (
        `The latest changes to the workspace could not be saved: ${outcome.error}\n\n` +
        'Close the window anyway and lose them? Choose No to keep the window open.'
      );
    case 'running':
      return (
        'The latest changes to the workspace are still being saved.\n\n' +
        'Close the window anyway? They may be lost. Choose No to keep the window open.'
      );
  }
}

/** The status line's text for a save that failed; its reason follows. */
export const SAVE_FAILED = 'Could not save the workspace: ';
/** The status line's text once a save lands after one that failed. */
export const SAVED = 'Workspace saved.';

/**
 * The status line once a save has landed: a line that still reports a failed save no longer
 * holds and says the workspace is saved; any other line (something said since) stays.
 */
export function statusAfterSave(status: string): string {
  return status.startsWith(SAVE_FAILED) ? SAVED : status;
}

/**
 * The warning of a save's answer: where the shell kept another program's version of the
 * workspace file before saving over it (`{"warning": TEXT}`); none for the usual answers.
 */
export function keptWarning(answer: unknown): string | undefined {
  if (answer === null || typeof answer !== 'object' || !('warning' in answer)) return undefined;
  return typeof answer.warning === 'string' ? answer.warning : undefined;
}

export class AutoSaver<T = string> {
  /** The text on disk as far as we know: loaded, or last saved successfully. */
  private savedText: T;
  /** The newest text handed to a save, in flight or finished. */
  private sentText: T;
  private latestText: T;
  private lazyText: (() => T) | undefined;
  private timer: unknown = undefined;
  private inFlight: Promise<void> | undefined;
  private queuedText: T | undefined;
  /** The newest text due, held until the page's answers are painted. */
  private heldText: T | undefined;
  private holding = false;
  /** Set by a flush until no save is left: saves then go at once. */
  private urgent = false;
  private idleWaiters: Array<() => void> = [];
  /** The error of the last save, while its change is only in memory. */
  private failure: string | undefined;
  /** Whether `timer` is the one that tries a failed save again, and its next pause. */
  private retrying = false;
  private retryDelay = RETRY_FIRST_MS;
  /** Saves sent so far, and how many had been sent when the last flush began. */
  private sends = 0;
  private flushMark = 0;

  /**
   * `quiet` resolves once no answer the page waits for is outstanding and what came is painted;
   * without it a save that falls due is sent at once. A save is handed the text to write and the
   * text last saved, on which the shell's copy rests (saves never overlap, so nothing else lands
   * in between). `same` tells whether two texts are one workspace; a text may also be any value
   * that stands for one, such as its parts.
   */
  constructor(
    private readonly save: (text: T, saved: T) => Promise<void>,
    private readonly onFailure: (error: string) => void,
    private readonly timers: Timers = realTimers,
    private readonly delay = SAVE_DELAY_MS,
    private readonly quiet?: () => Promise<void>,
    private readonly same: (a: T, b: T) => boolean = Object.is,
  ) {
    this.savedText = this.sentText = this.latestText = '' as T;
  }

  /** The text that memory and disk agree on (after loading). Nothing is pending afterwards. */
  reset(text: T): void {
    this.cancelTimer();
    this.savedText = this.sentText = this.latestText = text;
    this.lazyText = undefined;
    this.queuedText = undefined;
    this.heldText = undefined;
    this.failure = undefined;
    this.retryDelay = RETRY_FIRST_MS;
  }

  /** The workspace changed; `text` is its new compact JSON text. */
  changed(text: T): void {
    this.latestText = text;
    this.lazyText = undefined;
    this.cancelTimer();
    if (this.same(text, this.sentText)) {
      // A queued or held save of an older change is now moot: the newest text is already on its way.
      this.dropWaiting();
      return;
    }
    this.timer = this.timers.set(() => {
      this.timer = undefined;
      this.due(text);
    }, this.delay);
  }

  /**
   * The workspace changed, and its text is worked out only when the pause is over: a large
   * workspace is not serialised on every keystroke. A change that is reverted within the pause
   * still saves nothing, since the text is compared when the timer fires.
   */
  touched(textOf: () => T): void {
    this.lazyText = textOf;
    this.cancelTimer();
    this.timer = this.timers.set(() => {
      this.timer = undefined;
      const text = this.takeLazyText();
      if (this.same(text, this.sentText)) {
        // Reverted, or already on its way: a queued or held save of an older text is moot too.
        this.dropWaiting();
        return;
      }
      this.due(text);
    }, this.delay);
  }

  private takeLazyText(): T {
    if (this.lazyText) {
      this.latestText = this.lazyText();
      this.lazyText = undefined;
    }
    return this.latestText;
  }

  /** True while a save is waiting for its timer (or to be tried again), queued, or running. */
  get pending(): boolean {
    return (
      this.timer !== undefined || this.queuedText !== undefined || this.heldText !== undefined || this.inFlight !== undefined
    );
  }

  /** No save is running or about to start; a failed one may wait to be tried again. */
  private get settled(): boolean {
    return (
      this.inFlight === undefined &&
      this.queuedText === undefined &&
      this.heldText === undefined &&
      (this.timer === undefined || this.retrying)
    );
  }

  private outcome(): FlushOutcome {
    if (!this.settled) return { state: 'running' };
    if (this.retrying) return { state: 'failed', error: this.failure ?? 'the save failed' };
    return { state: 'saved' };
  }

  /**
   * Saves a pending change at once, a failed one included, and resolves when no save is left
   * (used when the window closes) with what is on disk; gives up waiting after `limitMs`. A save
   * that was already running and fails is tried once more at once: the disk may have been put
   * right since it began.
   */
  flush(limitMs = CLOSE_LIMIT_MS): Promise<FlushOutcome> {
    this.urgent = true;
    this.flushMark = this.sends;
    // Closing does not wait for answers. A text held for them is older than a change whose
    // pause is still running: the newest goes alone, never followed by the held one.
    const held = this.heldText;
    this.heldText = undefined;
    if (this.timer !== undefined) {
      this.cancelTimer();
      this.due(this.takeLazyText(), false);
    } else if (held !== undefined) {
      this.release(held);
    }
    if (this.settled) {
      this.urgent = false;
      return Promise.resolve(this.outcome());
    }
    return new Promise<FlushOutcome>((resolve) => {
      const waiter = () => {
        this.timers.clear(limit);
        resolve(this.outcome());
      };
      const limit = this.timers.set(() => {
        this.idleWaiters = this.idleWaiters.filter((other) => other !== waiter);
        resolve(this.outcome());
      }, limitMs);
      this.idleWaiters.push(waiter);
    });
  }

  /** Resolves once no save is running (one queued behind it included). */
  async idle(): Promise<void> {
    while (this.inFlight) await this.inFlight;
  }

  /**
   * Runs a write that replaces the file on disk (a reset) in the saves' own queue: a pending
   * save is dropped, one in flight is awaited, and no save starts until the write has answered.
   * Its answer, the text now on disk, becomes the saved text, so no older save can land after it.
   * On failure nothing is on disk but what was before; the caller hands in the change again.
   */
  async replace(write: () => Promise<T>): Promise<T> {
    this.cancelTimer();
    this.queuedText = undefined;
    this.heldText = undefined;
    await this.idle();
    const running = write();
    const done = running.then(
      () => undefined,
      () => undefined,
    );
    this.inFlight = done;
    try {
      const text = await running;
      this.reset(text);
      return text;
    } finally {
      if (this.inFlight === done) this.inFlight = undefined;
      this.queuedText = undefined;
      this.finished(false);
    }
  }

  private cancelTimer(): void {
    if (this.timer !== undefined) {
      this.timers.clear(this.timer);
      this.timer = undefined;
    }
    this.retrying = false;
  }

  /** Tries `text` again after a pause; a change before then goes with its own timer instead. */
  private retryLater(text: T): void {
    this.retrying = true;
    this.timer = this.timers.set(() => {
      this.timer = undefined;
      this.retrying = false;
      this.due(text);
    }, this.retryDelay);
    this.retryDelay = Math.min(this.retryDelay * 2, RETRY_CAP_MS);
  }

  private due(text: T, hold = true): void {
    if (this.inFlight) {
      this.queuedText = text;
      return;
    }
    if (this.same(text, this.sentText)) return;
    if (hold && this.quiet && !this.urgent) this.hold(text);
    else this.send(text);
  }

  /** Keeps `text` until the page is quiet or the hold's limit passes; a newer text replaces it. */
  private hold(text: T): void {
    this.heldText = text;
    if (this.holding) return;
    this.holding = true;
    let open = false;
    const release = () => {
      if (open) return;
      open = true;
      this.timers.clear(limit);
      this.holding = false;
      const held = this.heldText;
      this.heldText = undefined;
      if (held !== undefined) this.release(held);
    };
    const limit = this.timers.set(release, HOLD_LIMIT_MS);
    (this.quiet as () => Promise<void>)().then(release, release);
  }

  /** Sends a held text now, unless a save is running (it then goes next) or it is on its way already. */
  private release(text: T): void {
    if (this.inFlight) {
      this.queuedText = text;
      return;
    }
    if (!this.same(text, this.sentText)) {
      this.send(text);
      return;
    }
    this.wakeIfIdle();
  }

  private dropWaiting(): void {
    this.queuedText = undefined;
    this.heldText = undefined;
    this.wakeIfIdle();
  }

  private send(text: T): void {
    const saved = this.savedText;
    this.sentText = text;
    const number = ++this.sends;
    this.inFlight = this.save(text, saved).then(
      () => {
        this.savedText = text;
        this.failure = undefined;
        this.retryDelay = RETRY_FIRST_MS;
        this.finished(true);
      },
      (error: unknown) => {
        // The old file stays on disk and the change stays pending. The newest text due is what
        // is tried again, unless a change's own timer is already running.
        this.sentText = this.savedText;
        const newest = this.queuedText ?? text;
        this.queuedText = undefined;
        this.inFlight = undefined;
        this.failure = errorText(error);
        this.onFailure(this.failure);
        if (!this.same(newest, this.savedText) && this.timer === undefined) {
          if (this.urgent && number <= this.flushMark) this.send(newest);
          else this.retryLater(newest);
        }
        this.wakeIfIdle();
      },
    );
  }

  private finished(succeeded: boolean): void {
    this.inFlight = undefined;
    const queued = this.queuedText;
    this.queuedText = undefined;
    if (succeeded && queued !== undefined && !this.same(queued, this.sentText)) {
      this.due(queued);
      if (this.pending) return;
    }
    this.wakeIfIdle();
  }

  private wakeIfIdle(): void {
    if (this.settled) {
      this.urgent = false;
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const wake of waiters) wake();
    }
  }
}

/**
 * A day that the change tracking has kept as it was when the tracking started (the workspace
 * just loaded), named without its text: the shell keeps the text of each day it loaded, so a
 * save names such a day by its place and nobody has to serialise the ten thousand entries of a
 * large history before its first save.
 */
export interface KeptDay {
  /** Its text as it was kept: none once the day has changed (it then compares unlike any text). */
  keptText(): string | undefined;
  /** The kept text where it is worked out already, without working it out. */
  knownText(): string | undefined;
  /** The text that a save that has to send it writes: as kept where known, else as it is now. */
  text(): string;
}

/** A day's part: its text, or a day named as kept. */
export type DayPart = string | KeptDay;

/**
 * The workspace's compact JSON text in the parts the change tracking keeps: the text around its
 * list of histories, each history's text around its list of days, and each day's text (or the
 * day itself where it is kept as loaded). The shell keeps the last saved workspace in the same
 * parts, so a save sends only the parts that changed and names every other by its place in the
 * last save.
 */
export interface HistoryParts {
  readonly around: readonly [string, string];
  readonly days: readonly DayPart[];
}

export interface WorkspaceParts {
  readonly around: readonly [string, string];
  readonly histories: readonly HistoryParts[];
}

/** What a save holds of the workspace: its whole text, or its parts where it has them. */
export type SavedForm = string | WorkspaceParts;

const wholeTexts = new WeakMap<WorkspaceParts, string>();

/** The whole text that the parts make up (worked out once for each parts). */
export function wholeText(form: SavedForm): string {
  if (typeof form === 'string') return form;
  let text = wholeTexts.get(form);
  if (text === undefined) {
    const histories = form.histories.map((history) => `${history.around[0]}[${history.days.map(dayText).join(',')}]${history.around[1]}`);
    text = `${form.around[0]}[${histories.join(',')}]${form.around[1]}`;
    wholeTexts.set(form, text);
  }
  return text;
}

function dayText(day: DayPart): string {
  return typeof day === 'string' ? day : day.text();
}

/** Whether two day parts are one day: a kept day is its kept text, or unlike any other day. */
function sameDay(a: DayPart, b: DayPart): boolean {
  if (a === b) return true;
  if (typeof a === 'string') return typeof b !== 'string' && b.keptText() === a;
  return typeof b === 'string' && a.keptText() === b;
}

/** Whether a form has a kept day whose kept text is lost: its whole text is then not what it stood for. */
function losesKeptText(form: SavedForm): boolean {
  if (typeof form === 'string') return false;
  return form.histories.some((history) => history.days.some((day) => typeof day !== 'string' && day.keptText() === undefined));
}

function sameAround(a: readonly [string, string], b: readonly [string, string]): boolean {
  return a[0] === b[0] && a[1] === b[1];
}

function sameHistory(a: HistoryParts, b: HistoryParts): boolean {
  return sameAround(a.around, b.around) && a.days.length === b.days.length && a.days.every((day, i) => sameDay(day, b.days[i]));
}

/**
 * Whether two forms are one workspace. Parts compare part by part (a day that did not change
 * keeps its very text, so most compare at once); a whole text, as loading leaves it, is compared
 * with the whole text of the parts.
 */
export function sameSaved(a: SavedForm, b: SavedForm): boolean {
  if (a === b) return true;
  if (typeof a === 'string' || typeof b === 'string') return !losesKeptText(a) && !losesKeptText(b) && wholeText(a) === wholeText(b);
  return (
    sameAround(a.around, b.around) &&
    a.histories.length === b.histories.length &&
    a.histories.every((history, i) => sameHistory(history, b.histories[i]))
  );
}

/** A part sent: its place in the last save, or its text. */
type Part = number | RawJson;

/**
 * What a save sends: the workspace's own part (0 for the last save's), and for each history the
 * place of the same history in the last save, or its own part and the part of each day. A day is
 * found by its text (a kept day by itself) wherever it stood in the last save (counted across all
 * histories in order), so a day moved, a history renamed or reordered costs a number each.
 */
export interface Changes {
  top: Part;
  histories: Array<number | { history: Part; days: Part[] }>;
}

interface PartPlaces {
  /** A day by its text, or a kept day by itself. */
  days: Map<DayPart, number>;
  arounds: Map<string, number>;
}

const placesOf = new WeakMap<WorkspaceParts, PartPlaces>();

function aroundKey(around: readonly [string, string]): string {
  return `${around[0]}${SLOT}${around[1]}`;
}

function places(base: WorkspaceParts): PartPlaces {
  let found = placesOf.get(base);
  if (found === undefined) {
    found = { days: new Map(), arounds: new Map() };
    let at = 0;
    for (const [i, history] of base.histories.entries()) {
      const key = aroundKey(history.around);
      if (!found.arounds.has(key)) found.arounds.set(key, i);
      for (const day of history.days) {
        if (!found.days.has(day)) found.days.set(day, at);
        // A kept day is found by its text too where that is known already (a copy of it).
        const text = typeof day === 'string' ? undefined : day.knownText();
        if (text !== undefined && !found.days.has(text)) found.days.set(text, at);
        at++;
      }
    }
    placesOf.set(base, found);
  }
  return found;
}

/** A record's text with an empty list where its parts put the list's items. */
function withEmptyList(around: readonly [string, string]): RawJson {
  return new RawJson(`${around[0]}[]${around[1]}`);
}

export function changesOf(base: WorkspaceParts, next: WorkspaceParts): Changes {
  const known = places(base);
  const histories = next.histories.map((history) => {
    const own = known.arounds.get(aroundKey(history.around));
    if (own !== undefined && sameHistory(history, base.histories[own])) return own;
    return {
      history: own ?? withEmptyList(history.around),
      days: history.days.map((day) => known.days.get(day) ?? new RawJson(dayText(day))),
    };
  });
  return { top: sameAround(base.around, next.around) ? 0 : withEmptyList(next.around), histories };
}

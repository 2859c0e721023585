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
// workspace's parts, so that a save sends only the parts that changed (see workspace-saves.ts,
// which says how a save reaches the disk).
import { errorText } from './bridge';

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

/**
 * The one timer a save waits on: a change's pause, or the pause before a failed save is tried
 * again, which doubles with each failure up to `RETRY_CAP_MS` and starts over once a save lands.
 */
class SaveTimer {
  private handle: unknown = undefined;
  /** Whether the timer running is the one that tries a failed save again. */
  retrying = false;
  private retryDelay = RETRY_FIRST_MS;

  constructor(private readonly timers: Timers) {}

  get running(): boolean {
    return this.handle !== undefined;
  }

  /** Calls `due` after `ms`, in place of whatever the timer waited for. */
  start(ms: number, due: () => void): void {
    this.cancel();
    this.handle = this.timers.set(() => {
      this.handle = undefined;
      this.retrying = false;
      due();
    }, ms);
  }

  /** Calls `due` once the pause before a retry has passed; the next pause is longer. */
  retry(due: () => void): void {
    this.start(this.retryDelay, due);
    this.retrying = true;
    this.retryDelay = Math.min(this.retryDelay * 2, RETRY_CAP_MS);
  }

  cancel(): void {
    if (this.handle !== undefined) {
      this.timers.clear(this.handle);
      this.handle = undefined;
    }
    this.retrying = false;
  }

  /** Memory and disk agree again: the next failure waits the first pause. */
  landed(): void {
    this.retryDelay = RETRY_FIRST_MS;
  }
}

/**
 * Holds the newest save that fell due while the page waits for answers, until what came is
 * painted (`quiet` resolves) or `HOLD_LIMIT_MS` passes, and then hands it to `release`. A text
 * held meanwhile replaces it; a text taken out is not handed on.
 */
class QuietHold<T> {
  private text: T | undefined;
  private waiting = false;

  constructor(
    private readonly timers: Timers,
    private readonly quiet: () => Promise<void>,
    private readonly release: (text: T) => void,
  ) {}

  get holds(): boolean {
    return this.text !== undefined;
  }

  hold(text: T): void {
    this.text = text;
    if (this.waiting) return;
    this.waiting = true;
    let open = false;
    const release = () => {
      if (open) return;
      open = true;
      this.timers.clear(limit);
      this.waiting = false;
      const held = this.take();
      if (held !== undefined) this.release(held);
    };
    const limit = this.timers.set(release, HOLD_LIMIT_MS);
    this.quiet().then(release, release);
  }

  take(): T | undefined {
    const text = this.text;
    this.text = undefined;
    return text;
  }
}

/** The flushes under way: saves go at once until none is left, and then they hear of it. */
class Flushes {
  /** Set from a flush's start until no save is left. */
  urgent = false;
  /** The number of the last save sent before the latest flush began. */
  private mark = 0;
  private waiters: Array<() => void> = [];

  begin(sent: number): void {
    this.urgent = true;
    this.mark = sent;
  }

  /** Whether save number `sent` was on its way already when the flush under way began. */
  sentBefore(sent: number): boolean {
    return this.urgent && sent <= this.mark;
  }

  /** Resolves once `end` is called, or after `limitMs`. */
  wait(timers: Timers, limitMs: number): Promise<void> {
    return new Promise<void>((resolve) => {
      const waiter = () => {
        timers.clear(limit);
        resolve();
      };
      const limit = timers.set(() => {
        this.waiters = this.waiters.filter((other) => other !== waiter);
        resolve();
      }, limitMs);
      this.waiters.push(waiter);
    });
  }

  /** No save is left: the flushes are over. */
  end(): void {
    this.urgent = false;
    const waiters = this.waiters;
    this.waiters = [];
    for (const wake of waiters) wake();
  }
}

export class AutoSaver<T = string> {
  /** The text on disk as far as we know: loaded, or last saved successfully. */
  private savedText: T;
  /** The newest text handed to a save, in flight or finished. */
  private sentText: T;
  private latestText: T;
  /** Works out the newest text, where a change has not yet (see `touched`). */
  private lazyText: (() => T) | undefined;
  private inFlight: Promise<void> | undefined;
  /** The newest text due while a save runs: it goes next. */
  private queuedText: T | undefined;
  /** The error of the last save, while its change is only in memory. */
  private failure: string | undefined;
  /** Saves sent so far. */
  private sends = 0;
  private readonly timer: SaveTimer;
  private readonly hold: QuietHold<T> | undefined;
  private readonly flushes = new Flushes();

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
    quiet?: () => Promise<void>,
    private readonly same: (a: T, b: T) => boolean = Object.is,
  ) {
    this.savedText = this.sentText = this.latestText = '' as T;
    this.timer = new SaveTimer(timers);
    this.hold = quiet && new QuietHold(timers, quiet, (text) => this.release(text));
  }

  /** The text that memory and disk agree on (after loading). Nothing is pending afterwards. */
  reset(text: T): void {
    this.timer.cancel();
    this.timer.landed();
    this.savedText = this.sentText = this.latestText = text;
    this.lazyText = undefined;
    this.queuedText = undefined;
    this.hold?.take();
    this.failure = undefined;
  }

  /** The workspace changed; `text` is its new compact JSON text. */
  changed(text: T): void {
    this.latestText = text;
    this.lazyText = undefined;
    this.timer.cancel();
    if (this.same(text, this.sentText)) {
      // A queued or held save of an older change is now moot: the newest text is already on its way.
      this.dropWaiting();
      return;
    }
    this.timer.start(this.delay, () => this.due(text));
  }

  /**
   * The workspace changed, and its text is worked out only when the pause is over: a large
   * workspace is not serialised on every keystroke. A change that is reverted within the pause
   * still saves nothing, since the text is compared when the timer fires.
   */
  touched(textOf: () => T): void {
    this.lazyText = textOf;
    this.timer.start(this.delay, () => {
      const text = this.takeLazyText();
      if (this.same(text, this.sentText)) {
        // Reverted, or already on its way: a queued or held save of an older text is moot too.
        this.dropWaiting();
        return;
      }
      this.due(text);
    });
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
    return this.timer.running || this.queuedText !== undefined || this.held || this.inFlight !== undefined;
  }

  private get held(): boolean {
    return this.hold?.holds ?? false;
  }

  /** No save is running or about to start; a failed one may wait to be tried again. */
  private get settled(): boolean {
    return this.inFlight === undefined && this.queuedText === undefined && !this.held && (!this.timer.running || this.timer.retrying);
  }

  private outcome(): FlushOutcome {
    if (!this.settled) return { state: 'running' };
    if (this.timer.retrying) return { state: 'failed', error: this.failure ?? 'the save failed' };
    return { state: 'saved' };
  }

  /**
   * Saves a pending change at once, a failed one included, and resolves when no save is left
   * (used when the window closes) with what is on disk; gives up waiting after `limitMs`. A save
   * that was already running and fails is tried once more at once: the disk may have been put
   * right since it began.
   */
  async flush(limitMs = CLOSE_LIMIT_MS): Promise<FlushOutcome> {
    this.flushes.begin(this.sends);
    // Closing does not wait for answers. A text held for them is older than a change whose
    // pause is still running: the newest goes alone, never followed by the held one.
    const held = this.hold?.take();
    if (this.timer.running) {
      this.timer.cancel();
      this.due(this.takeLazyText(), false);
    } else if (held !== undefined) {
      this.release(held);
    }
    if (this.settled) this.flushes.end();
    else await this.flushes.wait(this.timers, limitMs);
    return this.outcome();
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
    this.timer.cancel();
    this.queuedText = undefined;
    this.hold?.take();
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

  private due(text: T, hold = true): void {
    if (this.inFlight) {
      this.queuedText = text;
      return;
    }
    if (this.same(text, this.sentText)) return;
    if (hold && this.hold && !this.flushes.urgent) this.hold.hold(text);
    else this.send(text);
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
    this.hold?.take();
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
        this.timer.landed();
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
        if (!this.same(newest, this.savedText) && !this.timer.running) {
          if (this.flushes.sentBefore(number)) this.send(newest);
          else this.timer.retry(() => this.due(newest));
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
    if (this.settled) this.flushes.end();
  }
}

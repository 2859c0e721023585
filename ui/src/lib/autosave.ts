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
// chooses to lose it.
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
/** How long closing waits for the saves before asking whether to close anyway. */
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

export class AutoSaver {
  /** The text on disk as far as we know: loaded, or last saved successfully. */
  private savedText = '';
  /** The newest text handed to a save, in flight or finished. */
  private sentText = '';
  private latestText = '';
  private lazyText: (() => string) | undefined;
  private timer: unknown = undefined;
  private inFlight: Promise<void> | undefined;
  private queuedText: string | undefined;
  /** The newest text due, held until the page's answers are painted. */
  private heldText: string | undefined;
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
   * without it a save that falls due is sent at once.
   */
  constructor(
    private readonly save: (text: string) => Promise<void>,
    private readonly onFailure: (error: string) => void,
    private readonly timers: Timers = realTimers,
    private readonly delay = SAVE_DELAY_MS,
    private readonly quiet?: () => Promise<void>,
  ) {}

  /** The text that memory and disk agree on (after loading). Nothing is pending afterwards. */
  reset(text: string): void {
    this.cancelTimer();
    this.savedText = this.sentText = this.latestText = text;
    this.lazyText = undefined;
    this.queuedText = undefined;
    this.heldText = undefined;
    this.failure = undefined;
    this.retryDelay = RETRY_FIRST_MS;
  }

  /** The workspace changed; `text` is its new compact JSON text. */
  changed(text: string): void {
    this.latestText = text;
    this.lazyText = undefined;
    this.cancelTimer();
    if (text === this.sentText) {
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
  touched(textOf: () => string): void {
    this.lazyText = textOf;
    this.cancelTimer();
    this.timer = this.timers.set(() => {
      this.timer = undefined;
      const text = this.takeLazyText();
      if (text === this.sentText) {
        // Reverted, or already on its way: a queued or held save of an older text is moot too.
        this.dropWaiting();
        return;
      }
      this.due(text);
    }, this.delay);
  }

  private takeLazyText(): string {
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
    if (this.timer !== undefined) {
      this.cancelTimer();
      this.due(this.takeLazyText(), false);
    }
    // Closing does not wait for answers.
    const held = this.heldText;
    this.heldText = undefined;
    if (held !== undefined) this.release(held);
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
  async replace(write: () => Promise<string>): Promise<string> {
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
  private retryLater(text: string): void {
    this.retrying = true;
    this.timer = this.timers.set(() => {
      this.timer = undefined;
      this.retrying = false;
      this.due(text);
    }, this.retryDelay);
    this.retryDelay = Math.min(this.retryDelay * 2, RETRY_CAP_MS);
  }

  private due(text: string, hold = true): void {
    if (this.inFlight) {
      this.queuedText = text;
      return;
    }
    if (text === this.sentText) return;
    if (hold && this.quiet && !this.urgent) this.hold(text);
    else this.send(text);
  }

  /** Keeps `text` until the page is quiet or the hold's limit passes; a newer text replaces it. */
  private hold(text: string): void {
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
  private release(text: string): void {
    if (this.inFlight) {
      this.queuedText = text;
      return;
    }
    if (text !== this.sentText) {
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

  private send(text: string): void {
    this.sentText = text;
    const number = ++this.sends;
    this.inFlight = this.save(text).then(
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
        if (newest !== this.savedText && this.timer === undefined) {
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
    if (succeeded && queued !== undefined && queued !== this.sentText) {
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

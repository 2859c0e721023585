// Automatic saving of the workspace. Every change hands in the workspace's compact JSON text;
// a save starts 400 ms after the last change, and only when the text differs from the newest
// text already sent to the disk (saved, or still being saved). Saves never overlap: a save that
// falls due while another runs waits for it, and only the newest text is written. Comparing
// with the newest text sent, not only the last one saved, keeps a change that is reverted while
// its save is in flight from leaving the reverted-away text on disk. Sending a workspace of tens
// of megabytes holds the page's thread for a while, so a save that falls due while the page
// waits for answers (balances, renders) is held until they are painted, for at most
// `HOLD_LIMIT_MS`; the newest text is what is then sent.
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
  /** Set by a flush until nothing is pending: saves then go at once. */
  private urgent = false;
  private idleWaiters: Array<() => void> = [];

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

  /** True while a save is waiting for its timer, queued, or running. */
  get pending(): boolean {
    return (
      this.timer !== undefined || this.queuedText !== undefined || this.heldText !== undefined || this.inFlight !== undefined
    );
  }

  /**
   * Saves a pending change at once and resolves when no save is left (used when the window
   * closes); gives up waiting after `limitMs`.
   */
  flush(limitMs = 2500): Promise<void> {
    this.urgent = true;
    if (this.timer !== undefined) {
      this.cancelTimer();
      this.due(this.takeLazyText(), false);
    }
    // Closing does not wait for answers.
    const held = this.heldText;
    this.heldText = undefined;
    if (held !== undefined) this.release(held);
    if (!this.pending) {
      this.urgent = false;
      return Promise.resolve();
    }
    return new Promise<void>((resolve) => {
      const limit = this.timers.set(resolve, limitMs);
      this.idleWaiters.push(() => {
        this.timers.clear(limit);
        resolve();
      });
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
    this.inFlight = this.save(text).then(
      () => {
        this.savedText = text;
        this.finished(true);
      },
      (error: unknown) => {
        // The old file stays on disk; the next change saves everything again. A failed save is
        // not retried by itself.
        this.sentText = this.savedText;
        this.queuedText = undefined;
        this.onFailure(errorText(error));
        this.finished(false);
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
    if (!this.pending) {
      this.urgent = false;
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const wake of waiters) wake();
    }
  }
}

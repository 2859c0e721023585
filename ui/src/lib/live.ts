// Live previews ask the engine after a short pause in typing and never cancel a request already
// sent, so answers can come back out of order. `LatestAnswers` numbers the requests and lets
// only an answer at least as new as the one shown through; `Debounce` runs the newest request
// once the typing has paused.

export class LatestAnswers {
  private issued = 0;
  private shown = 0;

  /** Numbers a new request. */
  next(): number {
    return ++this.issued;
  }

  /**
   * True when the answer to request `ticket` may be shown (no newer answer is on screen);
   * it then counts as shown.
   */
  accept(ticket: number): boolean {
    if (ticket < this.shown) return false;
    this.shown = ticket;
    return true;
  }

  /**
   * Sends a request and settles with its answer or failure only when it is still the newest
   * one shown; an outdated answer is dropped (the returned promise then never settles).
   */
  track<T>(request: Promise<T>, show: (value: T) => void, fail?: (error: string) => void): void {
    const ticket = this.next();
    request.then(
      (value) => {
        if (this.accept(ticket)) show(value);
      },
      (error: unknown) => {
        if (this.accept(ticket) && fail) fail(typeof error === 'string' ? error : String(error));
      },
    );
  }
}

export class Debounce {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly ms: number) {}

  /** Runs `work` after `ms` without a further call; a newer call replaces it. */
  run(work: () => void): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      work();
    }, this.ms);
  }

  cancel(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}

// Live previews ask the engine after a short pause in typing and never cancel a request already
// sent, so answers can come back out of order. Pages send every live request through a
// `LiveRequest`, which pauses, sends and shows only the newest answer; it is built from
// `LatestAnswers`, which numbers the requests and lets only an answer at least as new as the one
// shown through, and `Debounce`, which runs the newest request once the typing has paused.

import { errorText } from './bridge';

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
}

export class Debounce {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly ms: number) {}

  /** Runs `work` after `ms` (or `pauseMs`) without a further call; a newer call replaces it. */
  run(work: () => void, pauseMs = this.ms): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      work();
    }, pauseMs);
  }

  cancel(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}

/**
 * One live request of a page: sent after its pause (or at once), only the newest request's
 * answer or failure shown, answers to earlier requests dropped, nothing shown once disposed.
 * A request that was waiting for its pause and is replaced is never sent. A sent request keeps
 * its place until a newer one is sent, so an answer on its way still lands while the next
 * request waits; `drop` makes it stale at once where the page wants that.
 */
export class LiveRequest<T> {
  private readonly wait: Debounce;
  private readonly answers = new LatestAnswers();

  constructor(
    private readonly show: (answer: T) => void,
    private readonly fail: (error: string) => void,
    pauseMs = 0,
  ) {
    this.wait = new Debounce(pauseMs);
  }

  /** Sends `send()` once the pause has passed with no newer call. */
  later(send: () => Promise<T>): void {
    this.afterPause(() => void this.now(send));
  }

  /**
   * Runs `work` once the pause has passed with no newer call, for a page that decides only then
   * whether there is anything to send; `work` sends through `now`. `pauseMs` replaces the
   * request's own pause for this call.
   */
  afterPause(work: () => void, pauseMs?: number): void {
    this.wait.run(work, pauseMs);
  }

  /**
   * Sends `send()` at once, in place of any request still waiting for its pause. The returned
   * promise settles with the answer or failure whether it is shown or not (a caller may need the
   * answer itself); nobody has to await it.
   */
  now(send: () => Promise<T>): Promise<T> {
    this.wait.cancel();
    const ticket = this.answers.next();
    let request: Promise<T>;
    try {
      request = send();
    } catch (error) {
      request = Promise.reject(error);
    }
    request.then(
      (answer) => {
        if (this.answers.accept(ticket)) this.show(answer);
      },
      (error: unknown) => {
        if (this.answers.accept(ticket)) this.fail(errorText(error));
      },
    );
    return request;
  }

  /** Forgets a request still waiting for its pause; answers on their way still land. */
  cancel(): void {
    this.wait.cancel();
  }

  /** Forgets a waiting request and drops every answer on its way. */
  drop(): void {
    this.wait.cancel();
    this.answers.accept(this.answers.next());
  }

  /** For the page's teardown: nothing more is sent or shown. */
  dispose(): void {
    this.drop();
  }
}

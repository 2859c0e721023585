import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LatestAnswers, LiveRequest } from './live';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('LatestAnswers', () => {
  it.each([
    { order: [1, 2], shown: [1, 2] },
    { order: [2, 1], shown: [2] },
    { order: [3, 1, 2], shown: [3] },
    { order: [1, 3, 2], shown: [1, 3] },
    { order: [1, 1], shown: [1, 1] },
  ])('lets through only answers at least as new as the one shown: $order', ({ order, shown }) => {
    const latest = new LatestAnswers();
    for (let i = 0; i < Math.max(...order); i++) latest.next();
    expect(order.filter((ticket) => latest.accept(ticket))).toEqual(shown);
  });
});

describe('LiveRequest', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A live request with a 100 ms pause whose requests the test answers by hand, in any order. */
  function harness() {
    const sent: { what: string; answer: ReturnType<typeof deferred<string>> }[] = [];
    const shown: string[] = [];
    const live = new LiveRequest<string>(
      (answer) => shown.push(answer),
      (error) => shown.push('error: ' + error),
      100,
    );
    const send = (what: string) => () => {
      const answer = deferred<string>();
      sent.push({ what, answer });
      return answer.promise;
    };
    return { sent, shown, live, send };
  }

  it('sends the newest request once the pause has passed, and at once when asked', async () => {
    const { sent, live, send } = harness();
    live.later(send('a'));
    vi.advanceTimersByTime(60);
    live.later(send('ab'));
    vi.advanceTimersByTime(99);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent.map((s) => s.what)).toEqual(['ab']);

    live.later(send('waiting'));
    void live.now(send('now'));
    vi.advanceTimersByTime(1000);
    expect(sent.map((s) => s.what)).toEqual(['ab', 'now']);
  });

  it('shows only the newest answer, a failure as its text; a stale failure is not reported', async () => {
    const { sent, shown, live, send } = harness();
    void live.now(send('one'));
    void live.now(send('two'));
    sent[1].answer.reject(new Error('bad'));
    await vi.runAllTimersAsync();
    sent[0].answer.resolve('one');
    await vi.runAllTimersAsync();
    void live.now(send('three'));
    void live.now(send('four'));
    sent[3].answer.resolve('four');
    await vi.runAllTimersAsync();
    sent[2].answer.reject('late');
    await vi.runAllTimersAsync();
    // A failure reads as every page shows one (errorText): an Error by its message.
    expect(shown).toEqual(['error: bad', 'four']);
  });

  it('lets an answer on its way land while the next request waits for its pause', async () => {
    const { sent, shown, live, send } = harness();
    void live.now(send('one'));
    live.later(send('two'));
    sent[0].answer.resolve('one');
    await Promise.resolve();
    await Promise.resolve();
    expect(shown).toEqual(['one']);
  });

  it.each([
    ['drop', (live: LiveRequest<string>) => live.drop()],
    ['dispose', (live: LiveRequest<string>) => live.dispose()],
  ])('%s: nothing waiting is sent and no answer on its way is shown', async (_name, end) => {
    const { sent, shown, live, send } = harness();
    void live.now(send('one'));
    live.later(send('two'));
    end(live);
    vi.advanceTimersByTime(1000);
    sent[0].answer.resolve('one');
    await vi.runAllTimersAsync();
    expect([sent.length, shown]).toEqual([1, []]);
  });

  it('cancel forgets the waiting request but not the one on its way', async () => {
    const { sent, shown, live, send } = harness();
    void live.now(send('one'));
    live.later(send('two'));
    live.cancel();
    vi.advanceTimersByTime(1000);
    sent[0].answer.resolve('one');
    await vi.runAllTimersAsync();
    expect([sent.length, shown]).toEqual([1, ['one']]);
  });

  it('hands the caller the answer even when a newer one is shown, and reports a throwing send', async () => {
    const { sent, shown, live, send } = harness();
    const first = live.now(send('one'));
    void live.now(send('two'));
    sent[1].answer.resolve('two');
    sent[0].answer.resolve('one');
    await expect(first).resolves.toBe('one');
    await expect(
      live.now(() => {
        throw 'no workspace';
      }),
    ).rejects.toBe('no workspace');
    expect(shown).toEqual(['two', 'error: no workspace']);
  });
});

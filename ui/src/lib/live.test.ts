import { describe, expect, it } from 'vitest';
import { LatestAnswers } from './live';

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
  it('drops an answer older than the one shown', async () => {
    const latest = new LatestAnswers();
    const shown: string[] = [];
    const first = deferred<string>();
    const second = deferred<string>();
    latest.track(first.promise, (v) => shown.push(v));
    latest.track(second.promise, (v) => shown.push(v));
    second.resolve('new');
    await second.promise;
    first.resolve('old');
    await first.promise;
    await Promise.resolve();
    expect(shown).toEqual(['new']);
  });

  it('shows answers that arrive in order, failures included', async () => {
    const latest = new LatestAnswers();
    const shown: string[] = [];
    const a = deferred<string>();
    const b = deferred<string>();
    latest.track(a.promise, (v) => shown.push(v), (e) => shown.push('error: ' + e));
    latest.track(b.promise, (v) => shown.push(v), (e) => shown.push('error: ' + e));
    a.reject('bad field');
    await a.promise.catch(() => {});
    b.resolve('ok');
    await b.promise;
    await Promise.resolve();
    expect(shown).toEqual(['error: bad field', 'ok']);
  });
});

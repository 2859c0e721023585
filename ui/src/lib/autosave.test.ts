import { beforeEach, describe, expect, it } from 'vitest';
import {
  AutoSaver,
  closeQuestion,
  HOLD_LIMIT_MS,
  RETRY_CAP_MS,
  RETRY_FIRST_MS,
  SAVE_DELAY_MS,
  type FlushOutcome,
  type Timers,
} from './autosave';

// Timers that only move when the test says so.
class FakeTimers implements Timers {
  now = 0;
  private next = 1;
  private pending = new Map<number, { at: number; run: () => void }>();
  set(run: () => void, ms: number): unknown {
    const id = this.next++;
    this.pending.set(id, { at: this.now + ms, run });
    return id;
  }
  clear(handle: unknown): void {
    this.pending.delete(handle as number);
  }
  advance(ms: number): void {
    const until = this.now + ms;
    for (;;) {
      const due = [...this.pending.entries()].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      this.pending.delete(due[0]);
      this.now = due[1].at;
      due[1].run();
    }
    this.now = until;
  }
}

// A save whose completion the test controls.
class Disk {
  text = 'A';
  writes: string[] = [];
  running: Array<{ text: string; settle: (ok: boolean, error?: string) => void }> = [];
  maxConcurrent = 0;
  save = (text: string) =>
    new Promise<void>((resolve, reject) => {
      this.writes.push(text);
      const entry = {
        text,
        settle: (ok: boolean, error = 'disk full') => {
          this.running.splice(this.running.indexOf(entry), 1);
          if (ok) {
            this.text = text;
            resolve();
          } else reject(error);
        },
      };
      this.running.push(entry);
      this.maxConcurrent = Math.max(this.maxConcurrent, this.running.length);
    });
  async finish(ok = true, error?: string) {
    this.running[0].settle(ok, error);
    await Promise.resolve();
    await Promise.resolve();
  }
}

describe('AutoSaver', () => {
  let timers: FakeTimers;
  let disk: Disk;
  let failures: string[];
  let saver: AutoSaver;

  beforeEach(() => {
    timers = new FakeTimers();
    disk = new Disk();
    failures = [];
    saver = new AutoSaver(disk.save, (e) => failures.push(e), timers);
    saver.reset('A');
  });

  it(`saves once, ${SAVE_DELAY_MS} ms after the last of a burst of changes, the newest text`, async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS - 100);
    saver.changed('C');
    timers.advance(SAVE_DELAY_MS - 1);
    expect(disk.writes).toEqual([]);
    timers.advance(1);
    expect(disk.writes).toEqual(['C']);
    await disk.finish();
    expect(disk.text).toBe('C');
    expect(saver.pending).toBe(false);
  });

  it(`does nothing for the loaded text or for a change reverted within ${SAVE_DELAY_MS} ms`, () => {
    saver.changed('A');
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS / 2);
    saver.changed('A');
    timers.advance(2000);
    expect(disk.writes).toEqual([]);
    expect(saver.pending).toBe(false);
  });

  it('saves a revert made while the reverted-away text is being saved', async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    expect(disk.writes).toEqual(['B']);
    saver.changed('A');
    timers.advance(SAVE_DELAY_MS);
    expect(disk.running.length).toBe(1);
    await disk.finish();
    expect(disk.writes).toEqual(['B', 'A']);
    await disk.finish();
    expect(disk.text).toBe('A');
    expect(disk.maxConcurrent).toBe(1);
  });

  it('never overlaps saves and writes only the newest of the texts that came due meanwhile', async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    saver.changed('C');
    timers.advance(SAVE_DELAY_MS);
    saver.changed('D');
    timers.advance(SAVE_DELAY_MS);
    await disk.finish();
    expect(disk.writes).toEqual(['B', 'D']);
    await disk.finish();
    expect(disk.text).toBe('D');
    expect(disk.maxConcurrent).toBe(1);
  });

  it('drops a queued save when the text goes back to the one in flight', async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    saver.changed('C');
    timers.advance(SAVE_DELAY_MS);
    saver.changed('B');
    await disk.finish();
    expect(disk.writes).toEqual(['B']);
    expect(saver.pending).toBe(false);
  });

  it.each([
    // [what comes after the failed save of B, texts written, text on disk]
    ['the pause passes', (): void => timers.advance(RETRY_FIRST_MS), ['B', 'B'], 'B'],
    ['a newer change falls due', (): void => (saver.changed('C'), timers.advance(SAVE_DELAY_MS)), ['B', 'C'], 'C'],
    ['the window closes', (): void => void saver.flush(), ['B', 'B'], 'B'],
    ['the newer change was queued behind it', (): void => timers.advance(RETRY_FIRST_MS), ['B', 'Q'], 'Q'],
  ] as const)('reports a failed save and keeps it pending; it is tried again when %s', async (when, next, writes, onDisk) => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    if (when === 'the newer change was queued behind it') {
      saver.changed('Q');
      timers.advance(SAVE_DELAY_MS);
    }
    await disk.finish(false, 'Read-only file system');
    expect(failures).toEqual(['Read-only file system']);
    expect(saver.pending).toBe(true);
    timers.advance(RETRY_FIRST_MS - 1);
    expect(disk.writes).toEqual(['B']);
    next();
    expect(disk.writes).toEqual(writes);
    await disk.finish();
    expect(disk.text).toBe(onDisk);
    expect(saver.pending).toBe(false);
    expect(disk.maxConcurrent).toBe(1);
  });

  it('tries a failing save again after pauses that double up to a cap, and from the first pause after a success', async () => {
    const pauses: number[] = [];
    const failFor = async (times: number) => {
      for (let i = 0; i < times; i++) {
        const since = timers.now;
        while (disk.running.length === 0) timers.advance(100);
        pauses.push(timers.now - since);
        await disk.finish(false);
      }
    };
    saver.changed('B');
    await failFor(1);
    pauses.length = 0;
    await failFor(7);
    expect(pauses).toEqual([2000, 4000, 8000, 16000, 32000, RETRY_CAP_MS, RETRY_CAP_MS]);
    while (disk.running.length === 0) timers.advance(100);
    await disk.finish();
    expect(disk.text).toBe('B');
    saver.changed('C');
    timers.advance(SAVE_DELAY_MS);
    await disk.finish(false);
    pauses.length = 0;
    await failFor(1);
    expect(pauses).toEqual([RETRY_FIRST_MS]);
  });

  it('after a failed save, going back to the text on disk leaves nothing pending', async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    await disk.finish(false);
    saver.changed('A');
    expect(saver.pending).toBe(false);
    timers.advance(RETRY_CAP_MS);
    expect(disk.writes).toEqual(['B']);
    expect(await saver.flush()).toEqual({ state: 'saved' });
  });

  // The disk's answers to each save, in turn, once the window starts closing.
  type Answer = 'ok' | 'fail';
  it.each<[string, { before?: Answer[]; inFlight?: boolean; during: Answer[] }, string[], FlushOutcome]>([
    ['nothing is pending', { during: [] }, [], { state: 'saved' }],
    ['a pending change saves', { during: ['ok'] }, ['B'], { state: 'saved' }],
    ['a pending change fails', { during: ['fail'] }, ['B'], { state: 'failed', error: 'Read-only file system' }],
    ['a failed save works once the disk is put right', { before: ['fail'], during: ['ok'] }, ['B', 'B'], { state: 'saved' }],
    ['a failed save fails again', { before: ['fail'], during: ['fail'] }, ['B', 'B'], { state: 'failed', error: 'Read-only file system' }],
    ['a save begun before the close fails, then works', { inFlight: true, during: ['fail', 'ok'] }, ['B', 'B'], { state: 'saved' }],
    ['a save begun before the close fails twice', { inFlight: true, during: ['fail', 'fail'] }, ['B', 'B'], { state: 'failed', error: 'Read-only file system' }],
  ])('closing: %s', async (_, { before = [], inFlight = false, during }, writes, expected) => {
    if (during.length > 0) saver.changed('B');
    for (const answer of before) {
      timers.advance(SAVE_DELAY_MS);
      await disk.finish(answer === 'ok', 'Read-only file system');
    }
    if (inFlight) timers.advance(SAVE_DELAY_MS);
    let outcome: FlushOutcome | undefined;
    const done = saver.flush().then((value) => (outcome = value));
    for (const answer of during) {
      expect(outcome).toBeUndefined();
      await disk.finish(answer === 'ok', 'Read-only file system');
    }
    await done;
    expect(outcome).toEqual(expected);
    expect(disk.writes).toEqual(writes);
    expect(disk.maxConcurrent).toBeLessThanOrEqual(1);
    // A change that is still only in memory is tried again while the window stays open.
    if (expected.state === 'failed') {
      expect(closeQuestion(expected)).toMatch(/could not be saved: Read-only file system\n\nClose the window anyway/);
      timers.advance(RETRY_CAP_MS);
      expect(disk.writes.length).toBe(writes.length + 1);
    } else {
      expect(closeQuestion(expected)).toBeUndefined();
      expect(saver.pending).toBe(false);
    }
  });

  it('flush saves a pending change at once and waits for it', async () => {
    saver.changed('B');
    let flushed = false;
    const done = saver.flush().then(() => (flushed = true));
    expect(disk.writes).toEqual(['B']);
    await Promise.resolve();
    expect(flushed).toBe(false);
    await disk.finish();
    await done;
    expect(flushed).toBe(true);
    expect(disk.text).toBe('B');
  });

  it('flush gives up waiting after its limit, answering that a save is still running', async () => {
    saver.changed('B');
    const done = saver.flush(1000);
    timers.advance(1000);
    const outcome = await done;
    expect(outcome).toEqual({ state: 'running' });
    expect(closeQuestion(outcome)).toMatch(/still being saved/);
    expect(disk.running.length).toBe(1);
  });

  describe('a write that replaces the file (reset)', () => {
    // The reset's own write, answered when the test says.
    function resetWrite() {
      let answer!: (text: string) => void;
      let refuse!: (error: string) => void;
      let started = false;
      const write = () => {
        started = true;
        return new Promise<string>((res, rej) => {
          answer = res;
          refuse = rej;
        });
      };
      return { write, answer: (t: string) => answer(t), refuse: (e: string) => refuse(e), started: () => started };
    }

    it('drops a pending save, so the old workspace never lands after the reset', async () => {
      saver.changed('B');
      timers.advance(100);
      const reset = resetWrite();
      const done = saver.replace(reset.write);
      await Promise.resolve();
      reset.answer('S');
      expect(await done).toBe('S');
      timers.advance(2000);
      expect(disk.writes).toEqual([]);
      // The sample now counts as saved: showing it saves nothing, a change after it saves.
      saver.changed('S');
      timers.advance(SAVE_DELAY_MS);
      expect(disk.writes).toEqual([]);
      saver.changed('T');
      timers.advance(SAVE_DELAY_MS);
      expect(disk.writes).toEqual(['T']);
    });

    it('waits for a save in flight, and no save starts while the reset runs', async () => {
      saver.changed('B');
      timers.advance(SAVE_DELAY_MS);
      const reset = resetWrite();
      const done = saver.replace(reset.write);
      await Promise.resolve();
      expect(reset.started()).toBe(false);
      await disk.finish();
      await Promise.resolve();
      expect(reset.started()).toBe(true);
      saver.changed('C');
      timers.advance(SAVE_DELAY_MS);
      expect(disk.running.length).toBe(0);
      reset.answer('S');
      await done;
      timers.advance(2000);
      expect(disk.writes).toEqual(['B']);
      expect(disk.maxConcurrent).toBe(1);
    });

    it('a refused reset leaves the saved text, and the next change saves', async () => {
      const reset = resetWrite();
      const done = saver.replace(reset.write);
      await Promise.resolve();
      reset.refuse('cannot write');
      await expect(done).rejects.toBe('cannot write');
      saver.changed('A');
      timers.advance(SAVE_DELAY_MS);
      expect(disk.writes).toEqual([]);
      saver.changed('B');
      timers.advance(SAVE_DELAY_MS);
      expect(disk.writes).toEqual(['B']);
    });
  });
});

describe('AutoSaver holding a save while the page waits for answers', () => {
  let timers: FakeTimers;
  let disk: Disk;
  let saver: AutoSaver;
  // The page's answers: quiet once every one asked for has come and been painted.
  let waits: Array<() => void>;
  const settle = async (): Promise<void> => {
    for (let i = 0; i < 4; i++) await Promise.resolve();
  };
  const answered = async (): Promise<void> => {
    for (const wake of waits.splice(0)) wake();
    await settle();
  };

  beforeEach(() => {
    timers = new FakeTimers();
    disk = new Disk();
    waits = [];
    saver = new AutoSaver(disk.save, () => undefined, timers, SAVE_DELAY_MS, () => new Promise<void>((resolve) => waits.push(resolve)));
    saver.reset('A');
  });

  it.each([
    // [what happens while the save is held, texts written, text on disk]
    ['the answers come', (): Promise<void> => answered(), ['B'], 'B'],
    ['a newer change falls due first', (): Promise<void> => (saver.changed('C'), timers.advance(SAVE_DELAY_MS), answered()), ['C'], 'C'],
    ['the change is reverted', (): Promise<void> => (saver.changed('A'), timers.advance(SAVE_DELAY_MS), answered()), [], 'A'],
    ['no answer comes within the limit', (): Promise<void> => (timers.advance(HOLD_LIMIT_MS), settle()), ['B'], 'B'],
    ['the window closes', async (): Promise<void> => void saver.flush(), ['B'], 'B'],
    // The held text is older than the newest change: it must not be written after it.
    ['the window closes right after a newer change', async (): Promise<void> => (saver.changed('C'), void saver.flush()), ['C'], 'C'],
  ] as const)('sends nothing until the page is quiet, then the newest text: %s', async (_, meanwhile, writes, onDisk) => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    expect(disk.writes).toEqual([]);
    expect(saver.pending).toBe(true);
    await meanwhile();
    expect(disk.writes).toEqual(writes);
    if (disk.running.length) await disk.finish();
    // A late answer after the hold has opened sends nothing more.
    await answered();
    timers.advance(HOLD_LIMIT_MS);
    expect(disk.writes).toEqual(writes);
    expect(disk.text).toBe(onDisk);
    expect(saver.pending).toBe(false);
  });

  it('holds a save that came due behind a running one, and keeps saves from overlapping', async () => {
    saver.changed('B');
    timers.advance(SAVE_DELAY_MS);
    await answered();
    saver.changed('C');
    timers.advance(SAVE_DELAY_MS);
    await disk.finish();
    expect(disk.writes).toEqual(['B']);
    await answered();
    expect(disk.writes).toEqual(['B', 'C']);
    await disk.finish();
    expect(disk.text).toBe('C');
    expect(disk.maxConcurrent).toBe(1);
  });
});

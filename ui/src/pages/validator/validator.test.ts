import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Issue, Validated } from '../../lib/types';
import {
  checksLegend,
  droppedText,
  errorFields,
  isBlank,
  joinTexts,
  keptPosition,
  loadedStatus,
  openFiles,
  Recheck,
  reference,
  resultBadges,
  typeLabel,
  validateArgs,
  validatedTexts,
  type ValidatedText,
} from './validator';
import { stringifyJson } from '../../lib/json';

const issue = (severity: Issue['severity'], field: number | null = null): Issue => ({ severity, field, tag: '', message: 'm' });
const element = (text: string): Validated => ({
  text,
  message: { header: {}, direction: 'O', block3: null, block5: null, fields: [] },
  issues: [],
});

describe('re-check', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A Recheck whose requests the test answers by hand, in any order. */
  function harness() {
    const sent: { text: string; resolve: (v: Validated[]) => void; reject: (e: string) => void }[] = [];
    const shown: string[][] = [];
    const failures: string[] = [];
    const recheck = new Recheck<Validated>(
      (source) => new Promise((resolve, reject) => sent.push({ text: source.read(), resolve, reject })),
      (answer) => shown.push(answer.map((e) => e.text)),
      (error) => failures.push(error),
    );
    return { sent, shown, failures, recheck };
  }

  it('sends the text as it stands once typing has paused for 150 ms', () => {
    const { sent, recheck } = harness();
    recheck.changed('a');
    vi.advanceTimersByTime(100);
    recheck.changed('ab');
    vi.advanceTimersByTime(149);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent.map((s) => s.text)).toEqual(['ab']);
  });

  it.each(['', '  \r\n\t', '\u00a0'])('empties the answer at once for the blank text %j and sends nothing', (blank) => {
    const { sent, shown, recheck } = harness();
    recheck.changed('x');
    recheck.changed(blank);
    expect(shown).toEqual([[]]);
    vi.advanceTimersByTime(1000);
    expect(sent).toEqual([]);
  });

  it('reads a text held by the editor once per pause, not once per keystroke', () => {
    const { sent, shown, recheck } = harness();
    let reads = 0;
    const held = (text: string) => ({ blank: () => text.trim() === '', read: () => (reads++, text) });
    for (const text of ['a', 'ab', 'abc']) recheck.changed(held(text));
    vi.advanceTimersByTime(150);
    expect([reads, sent.map((s) => s.text)]).toEqual([1, ['abc']]);
    recheck.changed(held('  '));
    expect([reads, shown]).toEqual([1, [[]]]);
  });

  it('shows only the newest text’s answer when answers come back out of order', async () => {
    const { sent, shown, recheck } = harness();
    recheck.changed('one');
    vi.advanceTimersByTime(150);
    recheck.changed('two');
    vi.advanceTimersByTime(150);
    sent[1].resolve([element('two')]);
    await vi.runAllTimersAsync();
    sent[0].resolve([element('one')]);
    await vi.runAllTimersAsync();
    expect(shown).toEqual([['two']]);
  });

  it('drops an answer to a text that was changed or cleared before it came back', async () => {
    const { sent, shown, recheck } = harness();
    recheck.changed('one');
    vi.advanceTimersByTime(150);
    recheck.changed('');
    sent[0].resolve([element('one')]);
    await vi.runAllTimersAsync();
    expect(shown).toEqual([[]]);

    recheck.changed('two');
    vi.advanceTimersByTime(150);
    recheck.changed('three'); // still waiting: the answer to "two" is stale
    sent[1].resolve([element('two')]);
    await vi.runAllTimersAsync();
    expect(shown).toEqual([[]]);
  });

  it('reports a rejection and shows nothing new; a stale rejection is not reported', async () => {
    const { sent, shown, failures, recheck } = harness();
    recheck.changed('<bad');
    vi.advanceTimersByTime(150);
    sent[0].reject('cannot read the XML');
    await vi.runAllTimersAsync();
    expect(failures).toEqual(['cannot read the XML']);
    expect(shown).toEqual([]);

    recheck.changed('<worse');
    vi.advanceTimersByTime(150);
    recheck.changed('fine');
    sent[1].reject('late');
    await vi.runAllTimersAsync();
    expect(failures).toEqual(['cannot read the XML']);
  });

  it('sends nothing after the page is gone', () => {
    const { sent, recheck } = harness();
    recheck.changed('x');
    recheck.dispose();
    vi.advanceTimersByTime(1000);
    expect(sent).toEqual([]);
  });
});

describe('rules', () => {
  it.each([
    [0, 3, 0],
    [2, 3, 2],
    [2, 1, 0],
    [0, 0, 0],
  ])('position %i with %i messages stays at %i', (position, count, want) => {
    expect(keptPosition(position, count)).toBe(want);
  });

  it.each([
    [[issue('error')], [{ kind: 'err', text: '1 error' }]],
    [[issue('error'), issue('error'), issue('warning'), issue('error')], [{ kind: 'err', text: '3 errors' }, { kind: 'warn', text: '1' }]],
    [[issue('warning'), issue('warning')], [{ kind: 'ok', text: 'valid' }, { kind: 'warn', text: '2' }]],
    [[], [{ kind: 'ok', text: 'valid' }]],
  ])('the Result of %j', (issues, want) => {
    expect(resultBadges(issues)).toEqual(want);
  });

  it.each([
    [{ MessageType: '940' }, 'MT940'],
    [{}, 'MT'],
  ])('Type of header %j reads %s', (header, want) => {
    expect(typeLabel({ header })).toBe(want);
  });

  it.each([
    [[{ tag: '25', value: 'A' }, { tag: '20', value: 'REF1' }, { tag: '20', value: 'REF2' }], 'REF1'],
    [[{ tag: '21', value: 'X' }], ''],
  ])('Reference of %j is %j', (fields, want) => {
    expect(reference({ fields })).toBe(want);
  });

  it.each([
    [0, 0, 'Checks'],
    [1, 0, 'Checks'],
    [3, 2, 'Checks · message 3'],
  ])('legend with %i messages at %i', (count, position, want) => {
    expect(checksLegend(count, position)).toBe(want);
  });

  it('tints the fields of error findings only', () => {
    expect([...errorFields([issue('error', 3), issue('warning', 1), issue('error', null), issue('error', 0)])].sort()).toEqual([0, 3]);
  });

  it.each([
    ['a', false],
    [' \n x', false],
    ['', true],
    ['\r\n \u2003', true],
  ])('%j is blank: %s', (text, want) => {
    expect(isBlank(text)).toBe(want);
  });

  it('joins texts lacking a final line break so the second message starts on a line of its own', () => {
    expect(joinTexts(['{1:A}{4:\r\n-}', '{1:B}{4:\r\n-}'])).toBe('{1:A}{4:\r\n-}\r\n{1:B}{4:\r\n-}');
  });

  it.each([
    [1, 'Loaded 1 file'],
    [2, 'Loaded 2 files'],
  ])('status for %i files', (n, want) => {
    expect(loadedStatus(n)).toBe(want);
  });

  it('a drop with files takes their texts in the order dropped, else the plain text', async () => {
    const file = (text: string, ms: number) => ({ text: () => new Promise<string>((done) => setTimeout(() => done(text), ms)) });
    expect(await droppedText([file('first', 5), file('second', 0)], 'plain')).toBe('first\r\nsecond');
    expect(await droppedText([], 'plain')).toBe('plain');
  });
});

describe('validate arguments', () => {
  it.each([
    ['CR LF and lone LF', '{4:\r\n:20:A\n-}\r\n'],
    ['quotes, backslashes and controls', '"\\\t\u0000\u001f'],
    ['non-ASCII and a lone surrogate', 'Zürich €\ud800 😀'],
    ['digits beyond a double', '12345678901234567890'],
  ])('are the bytes the general writer gives for %s', (_, text) => {
    expect(stringifyJson(validateArgs(text))).toBe(stringifyJson({ text }));
    expect(JSON.parse(stringifyJson(validateArgs(text))).text).toBe(text);
  });
});

describe('opening files', () => {
  function steps(files: Record<string, string>) {
    const texts: string[] = [];
    return {
      texts,
      pickFiles: async () => Object.keys(files),
      readText: async (path: string) => {
        if (files[path] === undefined) throw `cannot read ${path}`;
        return files[path];
      },
      setText: (text: string) => texts.push(text),
    };
  }

  it('joins the files in the order chosen and says how many were loaded', async () => {
    const fake = steps({ 'a.fin': '{1:A}', 'b.fin': '{1:B}' });
    expect(await openFiles(fake)).toBe('Loaded 2 files');
    expect(fake.texts).toEqual(['{1:A}\r\n{1:B}']);
  });

  it('keeps the text when a file cannot be read, and says nothing when the choice is cancelled', async () => {
    const broken = { ...steps({}), pickFiles: async () => ['a.fin', 'gone.fin'] };
    expect(await openFiles(broken)).toBe('cannot read a.fin');
    expect(broken.texts).toEqual([]);
    const cancelled = steps({});
    expect(await openFiles(cancelled)).toBeUndefined();
    expect(cancelled.texts).toEqual([]);
  });
});

describe('the answer read message by message', () => {
  const message = (type: string, reference: string | null, issues: Issue[], id = 1): Validated => ({
    text: `{1:F01BANKBEBBAXXX0000${id}}`,
    message: {
      header: { MessageType: type },
      direction: 'O',
      block3: null,
      block5: null,
      fields: reference === null ? [] : [{ tag: '20', value: reference }, { tag: '25', value: '1/2' }],
    },
    issues,
  });

  it('reads each message as the whole answer reads it, with its row', async () => {
    const answer = [
      message('940', 'STM1', [issue('error', 2), issue('warning')], 1),
      message('900', null, [], 2),
      message('910', 'C]1"x', [issue('warning'), issue('warning')], 3),
    ];
    const texts = await validatedTexts(stringifyJson(answer));
    expect(texts.map((text) => text.read)).toEqual(answer);
    expect(texts.map((text) => text.row)).toEqual([
      { type: 'MT940', reference: 'STM1', badges: [{ kind: 'err', text: '1 error' }, { kind: 'warn', text: '1' }] },
      { type: 'MT900', reference: '', badges: [{ kind: 'ok', text: 'valid' }] },
      { type: 'MT910', reference: 'C]1"x', badges: [{ kind: 'ok', text: 'valid' }, { kind: 'warn', text: '2' }] },
    ]);
    expect(await validatedTexts('[]')).toEqual([]);
  });

  it('reads only the messages something shows', async () => {
    // Any message left unread could be anything: only the shown ones must be read.
    const texts = await validatedTexts(`[${stringifyJson(message('940', 'A', []))},{"message":,"broken":[1]}]`);
    expect(texts).toHaveLength(2);
    expect(texts[0].row.reference).toBe('A');
    expect(() => texts[1].read).toThrow();
  });

  // A clock that moves on 3 ms each time it is read: a slice of 8 ms then holds about two messages.
  const ticking = () => {
    let now = 0;
    return () => (now += 3);
  };

  it.each([
    ['no message', ' [ ] '],
    ['one message', `[${stringifyJson(message('940', 'A', []))}]`],
    [
      'messages whose texts hold brackets, braces, quotes and escapes',
      ` [${[message('940', 'x]}"', [issue('error', 0)], 1), message('900', '\\"[{', [], 2), message('910', 'ok', [], 3)].map((m) => stringifyJson(m)).join(' ,\n')}]\r\n`,
    ],
  ])('cut apart in slices, %s reads as the whole answer', async (_, answer) => {
    const texts = await validatedTexts(answer, () => Promise.resolve(), ticking());
    expect(texts.map((text) => text.read)).toEqual(JSON.parse(answer));
  });

  it('lets the page go on between slices of a long answer, not between messages', async () => {
    const answer = stringifyJson(Array.from({ length: 12 }, (_, i) => message('940', `R${i}`, [], i)));
    let pauses = 0;
    const texts = await validatedTexts(answer, async () => void pauses++, ticking());
    expect(texts.map((text) => text.row.reference)).toEqual(Array.from({ length: 12 }, (_, i) => `R${i}`));
    expect(pauses).toBeGreaterThan(1);
    expect(pauses).toBeLessThan(12);
  });

  it.each([
    ['an object', '{"message":1}'],
    ['a list that breaks off', `[${stringifyJson(message('940', 'A', []))} x]`],
  ])('refuses %s', async (_, answer) => {
    await expect(validatedTexts(answer, () => Promise.resolve(), ticking())).rejects.toThrow(SyntaxError);
  });

  it('shows the newer text’s answer when a key is typed while an answer is being read', async () => {
    vi.useFakeTimers();
    try {
      const requests: string[] = [];
      const shown: string[][] = [];
      const failures: string[] = [];
      // The first answer's reading stops after its first slice until the test lets it go on.
      let goOn: () => void = () => undefined;
      const held = new Promise<void>((resolve) => (goOn = resolve));
      const recheck = new Recheck<ValidatedText>(
        (source) => {
          const text = source.read();
          requests.push(text);
          const answer = stringifyJson(Array.from({ length: 6 }, (_, i) => message('940', `${text}${i}`, [], i)));
          return validatedTexts(answer, () => (text === 'old' ? held : Promise.resolve()), ticking());
        },
        (answer) => shown.push(answer.map((text) => text.row.reference)),
        (error) => failures.push(error),
      );
      recheck.changed('old');
      await vi.advanceTimersByTimeAsync(150);
      recheck.changed('new');
      await vi.advanceTimersByTimeAsync(150);
      goOn();
      await vi.runAllTimersAsync();
      expect(requests).toEqual(['old', 'new']);
      expect(shown).toEqual([['new0', 'new1', 'new2', 'new3', 'new4', 'new5']]);
      expect(failures).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

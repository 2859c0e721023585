import { afterEach, describe, expect, it, vi } from 'vitest';
import framed from '../../../app/tests/fixtures/page_engine_request.json?raw';
import { callEngine, callEngineText, callHost, engineIdle, invoke, postInPieces, RawJson, REQUEST_PIECE, type RequestPiece, setTransport } from './bridge';

describe('Bridge', () => {
  afterEach(() => setTransport(undefined));

  it('sends named arguments as JSON text and reads answers without loss', async () => {
    const sent: Array<[string, Record<string, string>]> = [];
    setTransport(async (command, payload) => {
      sent.push([command, payload]);
      return '{"ok":{"id":18446744073709551615,"n":1}}';
    });
    const answer = await callEngine('renderEntry', { seed: 18446744073709551615n, w: new RawJson('{"a":1}') });
    expect(answer).toEqual({ id: 18446744073709551615n, n: 1 });
    expect(sent).toEqual([['engine', { cmd: '"renderEntry"', args: '{"seed":18446744073709551615,"w":{"a":1}}' }]]);
    await callHost('loadWorkspace');
    expect(sent[1]).toEqual(['host', { cmd: '"loadWorkspace"', args: 'null' }]);
  });

  it('rejects with the plain error text, whatever form the failure takes', async () => {
    setTransport(async () => '{"error":"unknown command \\"Spec\\""}');
    await expect(callEngine('Spec')).rejects.toBe('unknown command "Spec"');
    setTransport(async () => {
      throw new Error('channel closed');
    });
    await expect(invoke('app_info')).rejects.toBe('channel closed');
    setTransport(async () => 'not json');
    await expect(invoke('app_info')).rejects.toMatch(/^the shell's answer could not be read/);
    setTransport(async () => '[1]');
    await expect(invoke('app_info')).rejects.toBe("the shell's answer could not be read");
  });

  it('answers an engine value as its text exactly, and rejects as callEngine does', async () => {
    const value = '[{"id":18446744073709551615,"text":"a}\\"b"},{"n":1.50}]';
    const sent: Array<[string, Record<string, string>]> = [];
    setTransport(async (command, payload) => {
      sent.push([command, payload]);
      return `{"ok":${value}}`;
    });
    expect(await callEngineText('validate', { text: new RawJson('"x"') })).toBe(value);
    expect(sent).toEqual([['engine', { cmd: '"validate"', args: '{"text":"x"}' }]]);
    // An envelope in another form is read and its value written again.
    setTransport(async () => '{ "ok" : [18446744073709551615, "a"] }');
    expect(await callEngineText('validate')).toBe('[18446744073709551615,"a"]');
    setTransport(async () => '{"error":"the text is too long"}');
    await expect(callEngineText('validate')).rejects.toBe('the text is too long');
    setTransport(async () => {
      throw new Error('channel closed');
    });
    await expect(callEngineText('validate')).rejects.toBe('channel closed');
  });

  it('is idle once every engine request has been answered or has failed, whatever the host does', async () => {
    const answers: Array<(text: string) => void> = [];
    setTransport((command) => (command === 'host' ? new Promise(() => undefined) : new Promise((resolve) => answers.push(resolve))));
    const idle = vi.fn();
    await engineIdle().then(idle);
    expect(idle).toHaveBeenCalledTimes(1);
    const first = callEngine('balances');
    const second = callEngine('renderDraft').catch(() => undefined);
    void callHost('saveWorkspace');
    void engineIdle().then(idle);
    answers[1]('{"error":"no such draft"}');
    await second;
    expect(idle).toHaveBeenCalledTimes(1);
    answers[0]('{"ok":[]}');
    await first;
    await Promise.resolve();
    expect(idle).toHaveBeenCalledTimes(2);
  });

  it("counts what each command sends only under a test harness, for the benchmark's save figure", async () => {
    setTransport(async () => '{"ok":null}');
    const harness: { sentChars?: Record<string, number> } = {};
    vi.stubGlobal('window', { __quorvaneTest: harness });
    try {
      await callHost('saveWorkspace', { workspace: new RawJson('{"a":1}') });
      await callHost('saveWorkspace', { workspace: new RawJson('{}') });
      await callEngine('spec');
      // cmd '"saveWorkspace"' (15) and args '{"workspace":{"a":1}}' (21), then 15 + 16; '"spec"' and 'null'.
      expect(harness.sentChars).toEqual({ 'host:saveWorkspace': 67, engine: 10 });
      vi.stubGlobal('window', {});
      await callHost('saveWorkspace', { workspace: new RawJson('{}') });
      expect(harness.sentChars?.['host:saveWorkspace']).toBe(67);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('outside the desktop shell says so instead of hanging', async () => {
    await expect(invoke('app_info')).rejects.toMatch(/shell is not available/);
  });

  it('writes an engine request in the framing the shell answers without parsing', async () => {
    // The shell's own test feeds the same text to its unparsed way; both read this one file.
    vi.resetModules();
    const posted: string[] = [];
    vi.stubGlobal('window', { webkit: { messageHandlers: { quorvane: { postMessage: async (message: string) => (posted.push(message), '{"ok":[]}') } } } });
    try {
      const bridge = await import('./bridge');
      await bridge.callEngine('regexSamples', { pattern: 'Q[0-9]{3}', count: 2 });
      expect(posted).toEqual([framed]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('sends a long request in pieces, one task each, that join to the request and never split a character, whether it comes whole or in parts', async () => {
    const astral = '\u{1D11E}';
    const texts = ['', 'a', 'abcdefghij', astral.repeat(9), `a${astral}bc${astral}${astral}d${astral}`, 'Größe € Ω '.repeat(4), `${astral}\ud800`];
    // The text whole, and in parts of 1, 2 and 5 characters (some ending between a pair's halves).
    const forms = (text: string) => [text, ...[1, 2, 5].map((k) => Array.from({ length: Math.ceil(text.length / k) }, (_, i) => text.slice(i * k, i * k + k)))];
    for (const text of texts) {
      for (const [size, request] of [2, 3, 4, 7].flatMap((size) => forms(text).map((form) => [size, form] as const))) {
        const posted: RequestPiece[] = [];
        let pauses = 0;
        const answer = await postInPieces(
          async (piece) => {
            posted.push(piece);
            // The shell answers a piece before the last with nothing, or refuses it (then the
            // last says why); neither escapes.
            if (!piece[3]) throw new Error('not the answer');
            return 'answer';
          },
          5,
          request,
          size,
          async () => {
            pauses++;
          },
        );
        const label = `${JSON.stringify(request)} in ${size}`;
        expect(answer, label).toBe('answer');
        expect(posted.map(([number]) => number), label).toEqual(posted.map(() => 5));
        expect(posted.map(([, index]) => index), label).toEqual(posted.map((_, i) => i));
        expect(posted.map(([, , , last]) => last), label).toEqual(posted.map((_, i) => i === posted.length - 1));
        expect(posted.map(([, , piece]) => piece).join(''), label).toBe(text);
        expect(pauses, label).toBe(posted.length - 1);
        for (const [, , piece] of posted) {
          expect(piece.length, label).toBeLessThanOrEqual(size);
          // No piece ends in the first half of a pair and none starts with the second.
          expect(/[\ud800-\udbff]$/.test(piece) && piece !== posted.at(-1)?.[2], label).toBe(false);
          expect(/^[\udc00-\udfff]/.test(piece), label).toBe(false);
        }
      }
    }
  });

  it('in the desktop shell, sends a request longer than a piece in numbered pieces and reads the last one\'s answer', async () => {
    vi.resetModules();
    const posted: Array<string | RequestPiece> = [];
    const handler = {
      postMessage: async (message: string | RequestPiece) => {
        posted.push(message);
        return typeof message === 'string' || message[3] ? '{"ok":{"n":18446744073709551615}}' : null;
      },
    };
    vi.stubGlobal('window', { webkit: { messageHandlers: { quorvane: handler } } });
    try {
      const bridge = await import('./bridge');
      const text = `${'x'.repeat(REQUEST_PIECE - 13)}\u{1D11E}${'y'.repeat(REQUEST_PIECE)}`;
      for (const round of [1, 2]) {
        posted.length = 0;
        const answer = await bridge.callEngine<{ n: bigint }>('validate', { text });
        expect(answer.n).toBe(18446744073709551615n);
        expect(posted.length).toBeGreaterThan(2);
        expect(posted.every((piece) => Array.isArray(piece) && piece[0] === round)).toBe(true);
        const request = posted.map((piece) => (piece as RequestPiece)[2]).join('');
        expect(request).toBe(`{"command":"engine","payload":{"cmd":"validate","args":${JSON.stringify({ text })}}}`);
      }
      // A text given in its parts is sent in pieces gathered from them: the same request.
      posted.length = 0;
      const parts = Array.from({ length: 3000 }, (_, i) => `${i % 7 === 0 ? '\u{1D11E}' : 'z'}${'p'.repeat(i % 400)}`);
      await bridge.callEngine('validate', { text: bridge.RawJson.ofParts(['"', ...parts, '"']) });
      expect(posted.length).toBeGreaterThan(2);
      expect(posted.map((piece) => (piece as RequestPiece)[2]).join('')).toBe(`{"command":"engine","payload":{"cmd":"validate","args":{"text":"${parts.join('')}"}}}`);
      // A short request still goes whole, as text.
      posted.length = 0;
      await bridge.callEngine('spec');
      expect(posted).toEqual(['{"command":"engine","payload":{"cmd":"spec","args":null}}']);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('takes a large answer handed to the web process by its number, once', async () => {
    vi.resetModules();
    const held = new Map<number, string>([[7, '{"ok":{"workspace":{"n":12345678901234567890}}}']]);
    const take = (number: number) => {
      const text = held.get(number);
      held.delete(number);
      return text;
    };
    const answers = [7, 7, 8, '{"ok":1}'];
    const handler = { postMessage: async () => answers.shift() };
    vi.stubGlobal('window', { webkit: { messageHandlers: { quorvane: handler } }, __quorvaneAnswers: { take } });
    try {
      const bridge = await import('./bridge');
      // The text is read as any answer is: the large integer keeps its digits.
      const first = await bridge.callHostWithText<{ workspace: { n: unknown } }>('loadWorkspace');
      expect(first.text).toBe('{"workspace":{"n":12345678901234567890}}');
      expect(String(first.value.workspace.n)).toBe('12345678901234567890');
      // Taken once: the same number again, or one never handed over, is no answer.
      await expect(bridge.callHost('loadWorkspace')).rejects.toMatch(/answered without text/);
      await expect(bridge.callHost('loadWorkspace')).rejects.toMatch(/answered without text/);
      expect(await bridge.invoke('app_info')).toBe(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('hands a large answer on in the pieces it was kept in, its envelope cut off, to a reader that takes pieces', async () => {
    vi.resetModules();
    const held = new Map<number, string[]>([
      [1, ['{"ok":[{"a"', ':1},', '"x"]}']],
      [2, ['{"error":"the te', 'xt is too long"}']],
      [3, ['{"ok":', '[1]}']],
      [4, ['{"ok":[12345678901234567890]}']],
      [5, ['{"ok":[1', ']}']],
    ]);
    const takePieces = (number: number) => {
      const pieces = held.get(number);
      held.delete(number);
      return pieces;
    };
    const take = (number: number) => takePieces(number)?.join('');
    const answers = [1, 2, 3, 4, 5];
    const handler = { postMessage: async () => answers.shift() };
    vi.stubGlobal('window', { webkit: { messageHandlers: { quorvane: handler } }, __quorvaneAnswers: { take, takePieces } });
    try {
      const bridge = await import('./bridge');
      expect(await bridge.callEngineTexts('validate')).toEqual(['[{"a"', ':1},', '"x"]']);
      await expect(bridge.callEngineTexts('validate')).rejects.toBe('the text is too long');
      expect((await bridge.callEngineTexts('validate')).join('')).toBe('[1]');
      expect(await bridge.callEngineTexts('validate')).toEqual(['[12345678901234567890]']);
      // A reader of the whole text gets it joined.
      expect(await bridge.callEngineText('validate')).toBe('[1]');
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('keeps the native handler it found first, whatever later happens to window.webkit', async () => {
    vi.resetModules();
    const posted: string[] = [];
    const handler = {
      postMessage: async (message: string) => {
        posted.push(message);
        return `{"ok":${posted.length}}`;
      },
    };
    const page: { webkit?: unknown } = { webkit: { messageHandlers: { quorvane: handler } } };
    vi.stubGlobal('window', page);
    try {
      const bridge = await import('./bridge');
      expect(await bridge.invoke('app_info')).toBe(1);
      // The web process may drop and rebuild its wrapper of window.webkit; a page script may
      // replace it. Neither moves the channel.
      page.webkit = { messageHandlers: {} };
      expect(await bridge.invoke('app_info')).toBe(2);
      page.webkit = undefined;
      expect(await bridge.callHost('loadWorkspace')).toBe(3);
      expect(posted).toEqual([
        '{"command":"app_info","payload":{}}',
        '{"command":"app_info","payload":{}}',
        '{"command":"host","payload":{"cmd":"loadWorkspace","args":null}}',
      ]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RenderedMessage } from '../../lib/types';
import type { Draft } from '../../lib/drafts';
import { DraftRender, RENDER_PAUSE_MS, renderAsk, repeatedFrom, sharedWith, type RenderInputs } from './render';

const message = (fin: string): RenderedMessage => ({ fin, values: {}, errors: {}, issues: [], fields: [] });

describe('the editor’s live render', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A render whose next request the test states: an answer it settles by hand, a reason, or no draft. */
  function harness() {
    let next: 'send' | 'none' | { failed: string } = 'send';
    const sent: { resolve: (m: RenderedMessage) => void; reject: (e: string) => void }[] = [];
    const shown: string[] = [];
    const render = new DraftRender(
      () => {
        if (next === 'none') return undefined;
        if (next !== 'send') return next;
        return new Promise<RenderedMessage>((resolve, reject) => sent.push({ resolve, reject }));
      },
      (answer) => shown.push(answer.fin),
      (error) => shown.push('failed: ' + error),
    );
    return { sent, shown, render, ask: (what: typeof next) => (next = what) };
  }

  it('renders a page just shown at once, then once editing has paused, the newest answer only', async () => {
    const { sent, shown, render } = harness();
    render.later();
    vi.advanceTimersByTime(0);
    expect(sent).toHaveLength(1);
    sent[0].resolve(message('shown'));
    await vi.advanceTimersByTimeAsync(0);
    render.later();
    vi.advanceTimersByTime(RENDER_PAUSE_MS - 1);
    render.later();
    vi.advanceTimersByTime(RENDER_PAUSE_MS - 1);
    expect(sent).toHaveLength(1);
    vi.advanceTimersByTime(1);
    void render.now();
    sent[2].resolve(message('new'));
    sent[1].resolve(message('old'));
    await vi.runAllTimersAsync();
    expect([sent.length, shown]).toEqual([3, ['shown', 'new']]);
  });

  it('reports a context the engine would refuse at once, over any answer still on its way', async () => {
    const { sent, shown, render, ask } = harness();
    void render.now();
    ask({ failed: 'the date is not a date' });
    await expect(render.now()).resolves.toEqual({ failed: 'the date is not a date' });
    sent[0].resolve(message('late'));
    await vi.runAllTimersAsync();
    expect(shown).toEqual(['failed: the date is not a date']);
  });

  it('hands Save the failure of a render now, and sends nothing without a draft', async () => {
    const { sent, shown, render, ask } = harness();
    const outcome = render.now();
    sent[0].reject('field 20 is missing');
    await expect(outcome).resolves.toEqual({ failed: 'field 20 is missing' });
    render.later();
    ask('none');
    await expect(render.now()).resolves.toEqual({ failed: 'there is no message' });
    vi.advanceTimersByTime(1000);
    expect([sent.length, shown]).toEqual([1, ['failed: field 20 is missing']]);
  });
});

describe('what a render asks', () => {
  const draft: Draft = { mt: 'MT900', tags: ['20'], lines: 0, fields: { '20_Component1': { text: 'REF' } }, template: '', autoBalance: true };
  const inputs = (over: Partial<RenderInputs>): RenderInputs => ({
    draft,
    entry: undefined,
    editorContext: { date: '2025-03-07' },
    draftRow: 2,
    draftSeed: 7,
    ws: { parameters: [], settings: { trailer: true } },
    workspaceArg: () => 'WS',
    ...over,
  });

  function ask(over: Partial<RenderInputs>) {
    const sent: [string, Record<string, unknown>][] = [];
    const asked = renderAsk(inputs(over), (value) => value, (command, args) => {
      sent.push([command, args]);
      return Promise.resolve(message(command));
    })();
    return { asked, sent };
  }

  it('renders a draft in the editor’s context, row and seed', () => {
    const { sent } = ask({});
    expect(sent).toEqual([
      ['renderDraft', { draft, context: { date: '2025-03-07' }, parameters: [], row: 2, seed: 7, trailer: true }],
    ]);
  });

  it('gives the reason for a context date the engine cannot read, without asking it; an entry needs no context', () => {
    const refused = ask({ editorContext: { date: '' } });
    expect(refused.sent).toEqual([]);
    expect(refused.asked).toEqual({ failed: expect.any(String) });
    const entry = { history: 'H', id: 4, environment: 'UAT', user: 'ann', account: 'KAVRGB20/1' };
    const { sent } = ask({ editorContext: { date: '' }, entry });
    expect(sent).toEqual([['renderEntry', { workspace: 'WS', ...entry, fields: draft.fields }]]);
  });

  it('asks nothing without a draft', () => {
    expect(ask({ draft: undefined })).toEqual({ asked: undefined, sent: [] });
  });
});

describe('a new render shares what it repeats of the last one', () => {
  const issue = (message: string) => ({ severity: 'error', field: 4, tag: '61', message });
  interface Message {
    fin: unknown;
    values: Record<string, string>;
    errors: Record<string, string>;
    issues: ReturnType<typeof issue>[];
    fields: { tag: string; text: string }[];
  }
  const last: Message = {
    fin: 'A',
    values: { '61_Amount': '1,00', '61_Type': 'NTRF' },
    errors: {},
    issues: [issue('one'), issue('two')],
    fields: [{ tag: '61', text: 'x' }],
  };
  const copy = () => JSON.parse(JSON.stringify(last)) as Message;

  it('answers the last render itself when nothing changed', () => {
    expect(sharedWith(last, copy())).toBe(last);
  });

  it('keeps each unchanged part and takes each changed one', () => {
    const next = copy();
    next.fin = 'B';
    next.values['61_Type'] = 'NCHK';
    next.issues[1].message = 'three';
    const shared = sharedWith(last, next);
    expect(shared).toEqual(next);
    expect(shared.errors).toBe(last.errors);
    expect(shared.fields).toBe(last.fields);
    expect(shared.values).not.toBe(last.values);
    expect(shared.issues).not.toBe(last.issues);
    expect(shared.issues[0]).toBe(last.issues[0]);
    expect(shared.issues[1]).toBe(next.issues[1]);
  });

  it('keeps a key named like a property of every object as a key', () => {
    const before = JSON.parse('{"__proto__":{"a":"1"},"b":"2"}') as Record<string, unknown>;
    const shared = sharedWith(before, JSON.parse('{"__proto__":{"a":"1"},"b":"3"}') as Record<string, unknown>);
    expect(Object.keys(shared)).toEqual(['__proto__', 'b']);
    expect(Object.getOwnPropertyDescriptor(shared, '__proto__')?.value).toBe(Object.getOwnPropertyDescriptor(before, '__proto__')?.value);
    expect(Object.getPrototypeOf(shared)).toBe(Object.prototype);
  });

  it.each([
    ['a finding more', (m: Message) => m.issues.push(issue('more'))],
    ['a finding fewer', (m: Message) => m.issues.pop()],
    ['a value more', (m: Message) => (m.values['61_Mark'] = 'C')],
    ['a value fewer', (m: Message) => delete m.values['61_Type']],
    ['a value renamed', (m: Message) => (m.values = { '61_Amount': '1,00', '61_Kind': 'NTRF' })],
    ['an error in place of none', (m: Message) => (m.errors = { '61_Amount': 'bad' })],
    ['a list in place of a text', (m: Message) => (m.fin = ['A'])],
  ])('%s: the new render as sent', (_what, change) => {
    const next = copy();
    change(next);
    const shared = sharedWith(last, next);
    expect(shared).toEqual(next);
    expect(shared).not.toBe(last);
  });
});

describe('the editor keeps what a new render repeats', () => {
  const issue = (message: string): RenderedMessage['issues'][number] => ({ severity: 'warning', field: 4, tag: '61', message });
  const last: RenderedMessage = {
    fin: 'A',
    values: { a: '1' },
    errors: { a: 'bad' },
    issues: [issue('one')],
    fields: [],
    computed: ['62F_Amount'],
  };

  it('keeps the findings, errors and computed keys it repeats, and takes the rest as sent', () => {
    const next: RenderedMessage = JSON.parse(JSON.stringify({ ...last, fin: 'B' }));
    const kept = repeatedFrom(last, next);
    expect(kept).toEqual(next);
    expect(kept.issues).toBe(last.issues);
    expect(kept.errors).toBe(last.errors);
    expect(kept.computed).toBe(last.computed);
    expect(kept.values).toBe(next.values);
    expect(repeatedFrom(undefined, next)).toBe(next);
  });

  it('takes a changed finding and leaves out computed keys the render has none of', () => {
    const next: RenderedMessage = { ...JSON.parse(JSON.stringify(last)), issues: [issue('one'), issue('two')], computed: undefined };
    delete next.computed;
    const kept = repeatedFrom(last, next);
    expect(kept).toEqual(next);
    expect('computed' in kept).toBe(false);
    expect(kept.issues[0]).toBe(last.issues[0]);
  });
});

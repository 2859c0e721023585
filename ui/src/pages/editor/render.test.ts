import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RenderedMessage } from '../../lib/types';
import type { Draft } from '../../lib/drafts';
import { DraftRender, jsonEqual, KeptRender, keptRender, RENDER_PAUSE_MS, renderAsk, repeatedFrom, sharedWith, type RenderSession, type RenderWorkspace } from './render';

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
  const inputs = (over: Partial<RenderSession & RenderWorkspace>): RenderSession & RenderWorkspace => ({
    draft,
    entry: undefined,
    editorContext: { date: '2025-03-07' },
    draftRow: 2,
    draftSeed: 7,
    ws: { parameters: [], settings: { trailer: true } },
    workspaceArg: () => 'WS',
    ...over,
  });

  function ask(over: Partial<RenderSession & RenderWorkspace>) {
    const sent: [string, Record<string, unknown>][] = [];
    const both = inputs(over);
    const asked = renderAsk(both, both, (value) => value, (command, args) => {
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
  const last = { list: [issue('one'), issue('two')], map: { '61_Amount': '1,00', '61_Type': 'NTRF' } };
  const copy = () => JSON.parse(JSON.stringify(last)) as typeof last;

  it('answers the last one itself when nothing changed', () => {
    expect(sharedWith(last, copy())).toBe(last);
    expect(sharedWith(undefined, last)).toBe(last);
  });

  it('keeps the items of a list that it repeats at their place', () => {
    const next = copy().list;
    next[1].message = 'three';
    next.push(issue('one'));
    const shared = sharedWith(last.list, next);
    expect(shared).toEqual(next);
    expect(shared[0]).toBe(last.list[0]);
    expect(shared[1]).toBe(next[1]);
    expect(shared[2]).toBe(next[2]);
  });

  it.each<[string, unknown, unknown]>([
    ['a value changed', { a: '1', b: '2' }, { a: '1', b: '3' }],
    ['a key more', { a: '1' }, { a: '1', b: '2' }],
    ['a key fewer', { a: '1', b: '2' }, { a: '1' }],
    ['a key renamed', { a: '1', b: '2' }, { a: '1', c: '2' }],
    ['a key named like a property of every object', JSON.parse('{"a":"1"}'), JSON.parse('{"__proto__":"1"}')],
    ['a list in place of an object', { 0: 'a' }, ['a']],
    ['an object in place of a list', ['a'], { 0: 'a' }],
    ['a text in place of null', { a: null }, { a: '' }],
    ['a number in place of a text', { a: '1' }, { a: 1 }],
    ['a deeper change', { a: [{ b: ['x'] }] }, { a: [{ b: ['y'] }] }],
  ])('%s: taken as sent', (_what, before, after) => {
    expect(jsonEqual(before, after)).toBe(false);
    expect(jsonEqual(after, before)).toBe(false);
    expect(sharedWith(before, after)).toBe(after);
  });

  it('finds equal what only differs in its key order', () => {
    expect(jsonEqual({ a: '1', b: ['2', { c: null }] }, { b: ['2', { c: null }], a: '1' })).toBe(true);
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

describe('the kept draft render', () => {
  const args = (change: Record<string, unknown> = {}) => ({
    draft: { mt: 'MT940', tags: ['20'], fields: { '20': { text: 'A' } }, lines: 500 },
    context: { date: '2024-01-31' },
    parameters: [{ type: 'number', name: 'N' }],
    row: 0,
    seed: 7,
    trailer: false,
    ...change,
  });
  const answer = (label: string) => ({ fin: label }) as unknown as RenderedMessage;

  // A render asked after a first one: whether the engine is asked again, and what is shown.
  it.each<[string, ReturnType<typeof args>, ReturnType<typeof args>, boolean]>([
    ['the same request', args(), args(), false],
    ['another field text', args(), args({ draft: { mt: 'MT940', tags: ['20'], fields: { '20': { text: 'B' } }, lines: 500 } }), true],
    ['another seed', args(), args({ seed: 8 }), true],
    ['another row', args(), args({ row: 1 }), true],
    ['a file parameter', args({ parameters: [{ type: 'file', name: 'F', path: '/data/a.csv' }] }), args({ parameters: [{ type: 'file', name: 'F', path: '/data/a.csv' }] }), true],
  ])('%s asks again: %s', async (_name, first, second, asksAgain) => {
    const kept = new KeptRender();
    const sent: string[] = [];
    const send = (label: string) => () => (sent.push(label), Promise.resolve(answer(label)));
    await kept.ask(first, send('first'));
    expect(await kept.ask(second, send('second'))).toEqual(answer(asksAgain ? 'second' : 'first'));
    expect(sent).toEqual(asksAgain ? ['first', 'second'] : ['first']);
  });

  it('answers at once only the kept request, once its answer has arrived', async () => {
    const kept = new KeptRender();
    let arrive: (message: RenderedMessage) => void = () => {};
    const asked = kept.ask(args(), () => new Promise((resolve) => (arrive = resolve)));
    expect(kept.answered(args())).toBeUndefined();
    arrive(answer('first'));
    await asked;
    expect(kept.answered(args())).toEqual(answer('first'));
    expect(kept.answered(args({ seed: 8 }))).toBeUndefined();
    const file = args({ parameters: [{ type: 'file', name: 'F', path: '/data/a.csv' }] });
    await kept.ask(file, () => Promise.resolve(answer('file')));
    expect(kept.answered(file)).toBeUndefined();
  });

  it('keeps no failure, and one render per store', async () => {
    const kept = new KeptRender();
    await expect(kept.ask(args(), () => Promise.reject('the engine failed'))).rejects.toBe('the engine failed');
    expect(await kept.ask(args(), () => Promise.resolve(answer('again')))).toEqual(answer('again'));
    const store = {};
    expect(keptRender(store)).toBe(keptRender(store));
  });
});

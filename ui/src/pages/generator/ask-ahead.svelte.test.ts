import { afterEach, describe, expect, it } from 'vitest';
import { callEngine, setTransport } from '../../lib/bridge';
import { parseJson, stringifyJson } from '../../lib/json';
import { UiStore } from '../../lib/store.svelte';
import type { StatementRow, Workspace } from '../../lib/types';
import { askBalances, balancesRequest, keepFirstShowPrepared, LOOK_MS, prepareFirstShow, STILL_MS } from './ask-ahead.svelte';
import { targetAccount } from './generator';

function workspace(): Workspace {
  const entry = (id: number, amount: string) => ({ id, mt: 'MT900', template: 'D', amount, fields: { '20': { text: `REF${id}` } } });
  return {
    format: 1,
    environments: [
      {
        name: 'UAT',
        users: [{ name: 'ann', accounts: [{ bic: 'B1', number: '1', currency: 'GBP', history: 'H' }, { bic: 'B2', number: '2', currency: 'EUR', history: 'H' }] }],
      },
    ],
    histories: [
      {
        name: 'H',
        days: ['2024-01-02', '2024-01-03', '2024-01-04'].map((date, i) => ({ date, transactions: [entry(i + 1, `${i + 1}.00`)] })),
      },
    ],
    templates: [{ name: 'D', mt: 'MT900', tags: [] }],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

interface Sent {
  history: { days: Array<{ transactions: Array<{ amount: string }> }> };
  currency: string;
  templates: Array<{ name: string }>;
}

/**
 * A shell whose `balances` answers say what they were asked about: one row per entry with its
 * amount, the currency and the templates' names. Answers wait until `release` lets them go.
 */
function shell() {
  const asked: string[] = [];
  const held: Array<() => void> = [];
  setTransport(async (command, payload) => {
    const cmd = JSON.parse(payload.cmd ?? '""') as string;
    if (command === 'app_info') return stringifyJson({ ok: { dataDir: '/d', outputDir: '/o', version: '0' } });
    if (cmd === 'spec') return stringifyJson({ ok: { tags: [], messageTypes: [] } });
    if (cmd === 'loadWorkspace') return stringifyJson({ ok: { path: 'p', warning: null, workspace: workspace() } });
    if (cmd === 'balances') {
      asked.push(payload.args);
      const sent = parseJson(payload.args) as Sent;
      const label = `${sent.currency} ${sent.templates.map((t) => t.name).join('+')}`;
      await new Promise<void>((resolve) => held.push(resolve));
      return stringifyJson({ ok: sent.history.days.flatMap((day) => day.transactions.map((t) => ({ amount: t.amount, label }))) });
    }
    if (cmd === 'saveWorkspaceChanges' || cmd === 'saveWorkspace') return stringifyJson({ ok: cmd === 'saveWorkspaceChanges' || null });
    return stringifyJson({ error: `unknown ${cmd}` });
  });
  return { asked, release: () => held.splice(0).forEach((go) => go()) };
}

/** Idle moments the test hands out one at a time. */
function idleMoments() {
  const waiting: Array<() => void> = [];
  return {
    idle: (next: () => void) => void waiting.push(next),
    async next(): Promise<boolean> {
      const work = waiting.shift();
      work?.();
      for (let i = 0; i < 5; i++) await Promise.resolve();
      return work !== undefined;
    },
  };
}

type Rows = Array<{ amount: string; label: string }>;

/** What the page shows once it is shown: its own request, answered from what is kept or anew. */
async function pageShows(store: UiStore, release: () => void): Promise<Rows> {
  const request = balancesRequest(store, targetAccount(store.ws, store.target));
  if (!request) throw new Error('the page would ask nothing');
  const answer = askBalances(store, request, (args) => callEngine<StatementRow[]>('balances', args));
  release();
  return (await answer) as unknown as Rows;
}

describe('the figures of the first show, asked ahead', () => {
  let store: UiStore | undefined;
  afterEach(() => {
    store?.dispose();
    setTransport(undefined);
  });

  async function started() {
    const engine = shell();
    store = new UiStore();
    await store.init();
    store.target = { environment: 'UAT', user: 'ann', account: 'B1/1' };
    return { store, ...engine };
  }

  const rowsOf = (amounts: string[], label: string): Rows => amounts.map((amount) => ({ amount, label }));
  // Each change with the figures that follow from it.
  const changes: Array<[string, (s: UiStore) => void, Rows]> = [
    [
      'a day',
      (s) => {
        const history = s.findHistory('H')!;
        s.changeDays(history, (edit) => (edit.entry(history.days[1], history.days[1].transactions[0]).amount = '9.00'));
      },
      rowsOf(['1.00', '9.00', '3.00'], 'GBP D'),
    ],
    [
      'the templates',
      (s) => {
        s.ws.templates[0].name = 'E';
      },
      rowsOf(['1.00', '2.00', '3.00'], 'GBP E'),
    ],
    [
      'the target',
      (s) => {
        s.target = { environment: 'UAT', user: 'ann', account: 'B2/2' };
      },
      rowsOf(['1.00', '2.00', '3.00'], 'EUR D'),
    ],
  ];
  // When the change comes: the number of idle moments handed out before it.
  const moments = [0, 1, 2, 3, 10];

  it.each(changes.flatMap(([name, change, rows]) => moments.map((at) => [name, at, change, rows] as const)))(
    'a change of %s after %i idle moments shows figures of the changed workspace',
    async (_name, at, change, fresh) => {
      const { store, asked, release } = await started();
      const { idle, next } = idleMoments();
      const prepared = prepareFirstShow(store, idle);
      for (let i = 0; i < at; i++) await next();
      change(store);
      while (await next());
      release();
      await prepared;
      expect(await pageShows(store, release)).toEqual(fresh);
    },
  );

  it('asks once, in the form the page asks, and the page shows that answer without asking again', async () => {
    const { store, asked, release } = await started();
    const { idle, next } = idleMoments();
    const prepared = prepareFirstShow(store, idle);
    while (await next());
    expect(asked).toHaveLength(1);
    release();
    await prepared;
    const rows = await pageShows(store, release);
    expect(asked).toHaveLength(1);
    expect(rows.map((row) => row.amount)).toEqual(['1.00', '2.00', '3.00']);
  });

  it('asks again once a change has made the figures stale and the workspace has stayed still, until the page is shown', async () => {
    const { store, asked, release } = await started();
    const { idle, next } = idleMoments();
    const waits: Array<() => void> = [];
    const tick = async () => {
      while (await next());
      waits.shift()?.();
      for (let i = 0; i < 5; i++) await Promise.resolve();
      while (await next());
    };
    // One look at what the figures follow; a still moment is STILL_MS of them.
    const looks = STILL_MS / LOOK_MS;
    const stillMoment = async () => {
      for (let i = 0; i < looks; i++) await tick();
    };
    let ended = false;
    const kept = keepFirstShowPrepared(store, idle, () => new Promise((resolve) => waits.push(resolve))).then(() => (ended = true));
    await tick();
    release();
    expect(asked).toHaveLength(1);
    // Nothing changed: nothing is asked, however long.
    for (let i = 0; i < 3; i++) await stillMoment();
    expect(asked).toHaveLength(1);
    // A change, and another one look before the workspace had been still long enough: asked
    // again once, a still moment after the second.
    changes[0][1](store);
    for (let i = 0; i < looks; i++) await tick();
    changes[1][1](store);
    for (let i = 0; i < looks; i++) await tick();
    expect(asked).toHaveLength(1);
    await tick();
    await tick();
    release();
    expect(asked).toHaveLength(2);
    expect(await pageShows(store, release)).toEqual(rowsOf(['1.00', '9.00', '3.00'], 'GBP E'));
    expect(asked).toHaveLength(2);
    // Once the page is shown, it asks for itself.
    store.view = 'generator';
    changes[2][1](store);
    await tick();
    await kept;
    expect(ended).toBe(true);
    expect(asked).toHaveLength(2);
  });

  it('asks nothing once the page is shown, nor before the workspace is loaded', async () => {
    const { store, asked } = await started();
    const { idle, next } = idleMoments();
    const prepared = prepareFirstShow(store, idle);
    await next();
    store.view = 'generator';
    while (await next());
    await prepared;
    expect(asked).toEqual([]);

    shell();
    const unloaded = new UiStore();
    const moments = idleMoments();
    const none = prepareFirstShow(unloaded, moments.idle);
    while (await moments.next());
    await none;
    expect(asked).toEqual([]);
  });
});

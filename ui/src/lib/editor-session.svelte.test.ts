import { afterEach, describe, expect, it } from 'vitest';
import { setTransport } from './bridge';
import { stringifyJson } from './json';
import { emptyWorkspace, type AccountHistory, type HistoryDay, type Workspace } from './types';
import type { DaysEdit } from './tracking.svelte';
import { EditorSession, type SessionHost } from './editor-session.svelte';

function workspace(): Workspace {
  return {
    ...structuredClone(emptyWorkspace),
    environments: [{ name: 'UAT', users: [{ name: 'ann', accounts: [{ bic: 'B1', number: '1', currency: 'GBP', history: 'H2' }] }] }],
    histories: [{ name: 'H2', days: [{ date: '2024-01-02', transactions: [{ id: 7, mt: 'MT900', template: 'T2', fields: { '20_Component1': { value: 'OLD' } } }, { id: 3 }] }] }],
    templates: [{ name: 'T2', mt: 'MT900', tags: [] }],
  };
}

// The store as far as the session uses it, keeping a log of what the session did to it.
function host(ws: Workspace) {
  const log: string[] = [];
  const fake: SessionHost = {
    ws,
    mtSpec: (mt) => (mt === 'MT900' ? { mt, number: '900', title: '', label: '', structure: [], defaultTags: ['20', '32A'], statement: false, booksBalances: false, direction: 'debit', unboundedTags: [] } : undefined),
    template: (name) => ws.templates.find((t) => t.name === name),
    findHistory: (name) => ws.histories.find((h) => h.name === name),
    changeDays: <R>(history: AccountHistory, change: (edit: DaysEdit) => R): R => {
      const asked: HistoryDay[] = [];
      const answer = change({ days: history.days, day: (day) => (asked.push(day), day), entry: (day, entry) => (asked.push(day), entry) });
      log.push(`changed ${history.name} ${asked.map((d) => d.date).join()}`);
      return answer;
    },
    say: (text) => log.push(`say ${text}`),
    go: (view) => log.push(`go ${view}`),
  };
  return { fake, log };
}

// An engine answering from a table, recording what it was asked.
function engine(answers: Record<string, unknown>) {
  const asked: Array<{ cmd: string; args: unknown }> = [];
  setTransport(async (_command, payload) => {
    const cmd = JSON.parse(payload.cmd);
    asked.push({ cmd, args: JSON.parse(payload.args) });
    return stringifyJson(cmd in answers ? { ok: answers[cmd] } : { error: 'unreadable' });
  });
  return asked;
}

describe('the editor session', () => {
  afterEach(() => setTransport(undefined));
  const draft = { mt: 'MT900', tags: ['20'], lines: 0, fields: {}, template: '', autoBalance: false };

  it('opens a new draft and a message text; a rejection changes nothing', async () => {
    const ws = workspace();
    const { fake, log } = host(ws);
    const session = new EditorSession(fake);
    const asked = engine({ newDraft: draft, openMessage: { ...draft, mt: 'MT910' } });

    await session.newDraft('MT900', ws.templates[0]);
    expect(asked.at(-1)).toEqual({ cmd: 'newDraft', args: { mt: 'MT900', tags: [], template: 'T2' } });
    await session.newDraft('MT900');
    expect(asked.at(-1)).toEqual({ cmd: 'newDraft', args: { mt: 'MT900', tags: ['20', '32A'], template: '' } });
    expect([session.draftPath, session.draftRow, log]).toEqual([undefined, 0, ['go editor', 'go editor']]);
    session.draftSeed = 77;

    await session.openText('{1:...}', '/m/a.txt');
    expect([session.draft?.mt, session.draftPath, session.draftSeed]).toEqual(['MT910', '/m/a.txt', 77]);

    engine({});
    await expect(session.openText('junk')).rejects.toBe('unreadable');
    expect([session.draft?.mt, session.draftPath]).toEqual(['MT910', '/m/a.txt']);
  });

  it('edits a copy of an entry and writes its fields back only while the entry exists', () => {
    const ws = workspace();
    const { fake, log } = host(ws);
    const session = new EditorSession(fake);
    const history = ws.histories[0];
    const entry = history.days[0].transactions[0];
    session.editEntry(history, entry);
    expect(session.entry).toEqual({ history: 'H2', id: 7, environment: 'UAT', user: 'ann', account: 'B1/1' });
    (session.draft!.fields as Record<string, { value: string }>)['20_Component1'].value = 'NEW';
    expect(entry.fields).toEqual({ '20_Component1': { value: 'OLD' } });
    expect(session.saveEntry()).toBe(true);
    expect(entry.fields).toEqual({ '20_Component1': { value: 'NEW' } });
    expect(log).toEqual(['go editor', 'changed H2 2024-01-02', 'say Saved the fields of entry 7 in H2']);

    history.days[0].transactions.splice(0, 1);
    expect(session.saveEntry()).toBe(false);
    expect(log).toHaveLength(3);
  });
});

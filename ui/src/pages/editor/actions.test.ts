import { describe, expect, it } from 'vitest';
import type { Draft, EntryRef } from '../../lib/drafts';
import type { MessageTemplate, RenderedMessage } from '../../lib/types';
import { addField, applyEdit, createDraft, previewFor, previewValue, runOpen, runSave } from './actions';

const draft = (): Draft => ({ mt: 'MT940', tags: ['20', '25', '62F'], lines: 0, fields: {}, template: 'Basic', autoBalance: true });

describe('saving from the editor', () => {
  function steps(savedPath: string | undefined, picked: string | undefined, failWrite = false) {
    const asked: string[] = [];
    const written: string[] = [];
    return {
      asked,
      written,
      savedPath,
      pickSavePath: async (suggested: string) => (asked.push(suggested), picked),
      draft,
      renderNow: async (): Promise<RenderedMessage> => ({ fin: 'FIN', values: {}, errors: {}, issues: [], fields: [] }),
      lastGood: undefined,
      toXml: async (fin: string) => fin,
      writeText: async (path: string) => {
        if (failWrite) throw `cannot write ${path}`;
        written.push(path);
      },
    };
  }

  it.each([
    ['Save writes to the draft’s own file', false, '/m/a.fin', undefined, [], '/m/a.fin'],
    ['Save as asks even when the draft has a file', true, '/m/a.fin', '/m/b.fin', ['Basic.txt'], '/m/b.fin'],
    ['Save asks when the draft has no file', false, undefined, '/m/c.fin', ['Basic.txt'], '/m/c.fin'],
  ])('%s', async (_name, ask, savedPath, picked, asked, target) => {
    const fake = steps(savedPath, picked);
    expect(await runSave(ask, fake)).toEqual({ status: `Saved ${target}`, path: target });
    expect(fake.asked).toEqual(asked);
    expect(fake.written).toEqual([target, `${target}.quorvane.json`]);
  });

  it('writes nothing when the file choice is cancelled, and keeps the file when the write fails', async () => {
    const cancelled = steps(undefined, undefined);
    expect(await runSave(true, cancelled)).toBeUndefined();
    expect(cancelled.written).toEqual([]);
    expect(await runSave(false, steps('/m/a.fin', undefined, true))).toEqual({ status: 'Save failed: cannot write /m/a.fin' });
  });

  it('opens nothing when the file choice is cancelled', async () => {
    const read: string[] = [];
    const status = await runOpen({
      pickFile: async () => undefined,
      readText: async (path) => (read.push(path), ''),
      openText: async () => {},
      useCopy: () => {},
      known: { types: new Set(), tags: new Set() },
    });
    expect([status, read]).toEqual([undefined, []]);
  });
});

describe('adding a field', () => {
  it('puts the field where the engine sorts it and grows the statement lines for a 61', async () => {
    const current = draft();
    const outcome = await addField(current, [...current.tags], '61', {
      sortTags: async (_mt, tags) => [...tags.slice(0, 2), '61', '62F'],
      current: () => current,
    });
    expect([outcome, current.tags, current.lines]).toEqual([true, ['20', '25', '61', '62F'], 1]);
  });

  it('drops the answer when the draft was replaced meanwhile, and says why the engine refused', async () => {
    const replaced = draft();
    expect(await addField(replaced, [...replaced.tags], '86', { sortTags: async (_mt, tags) => tags, current: () => draft() })).toBe(false);
    expect(replaced.tags).toEqual(['20', '25', '62F']);
    const refused = await addField(replaced, [...replaced.tags], '99', {
      sortTags: () => Promise.reject('unknown tag'),
      current: () => replaced,
    });
    expect(refused).toBe('Cannot add field 99: unknown tag');
  });
});

describe('the account an entry is previewed for', () => {
  const entry: EntryRef = { environment: 'Test', user: 'Ops', account: 'BANKGB2L/1', history: 'H', id: 3 };
  const choices = [{ value: 'Live\u0000Ops\u0000BANKGB2L/2', label: '', environment: 'Live', user: 'Ops', account: 'BANKGB2L/2' }];

  it('switches to a listed account and refuses one that is not', () => {
    const next = previewFor(entry, choices, choices[0].value);
    expect(next && previewValue(next)).toBe(choices[0].value);
    expect(previewFor(entry, choices, 'Gone\u0000\u0000')).toBeUndefined();
  });
});

describe('edits of the draft', () => {
  it('types a field as raw text from what it shows, and back to its components', () => {
    const edited = draft();
    applyEdit(edited, { kind: 'field', key: '20_Component1', text: 'REF' });
    applyEdit(edited, { kind: 'raw', key: '25', on: true, current: 'BANK/1' });
    expect(edited.fields).toEqual({ '20_Component1': { text: 'REF' }, '25': { text: 'BANK/1' } });
    applyEdit(edited, { kind: 'raw', key: '25', on: false, current: '' });
    expect(edited.fields).toEqual({ '20_Component1': { text: 'REF' } });
  });
});

describe('a new message from a template', () => {
  const basic: MessageTemplate = { mt: 'MT940', name: 'Basic', tags: ['20'] } as MessageTemplate;

  it.each([
    ['the chosen template', 'Basic', 'Basic'],
    ['the mandatory fields when none is chosen', '', undefined],
    ['the mandatory fields when the template is gone', 'Gone', undefined],
  ])('starts from %s', async (_name, template, used) => {
    const made: (string | undefined)[] = [];
    const failed = await createDraft(
      { mt: 'MT940', template },
      { template: (_mt, name) => (name === 'Basic' ? basic : undefined), newDraft: async (_mt, t) => void made.push(t?.name) },
    );
    expect([failed, made]).toEqual([undefined, [used]]);
  });

  it('says why the engine refused', async () => {
    const failed = await createDraft({ mt: 'MT942', template: '' }, { template: () => undefined, newDraft: () => Promise.reject('no such type') });
    expect(failed).toBe('Cannot create a MT942 message: no such type');
  });
});

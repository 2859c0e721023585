import { describe, expect, it } from 'vitest';
import type { Draft } from '../../lib/drafts';
import type { DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, MessageTemplate, RenderedMessage, TagSpec, Workspace } from '../../lib/types';
import {
  addTag,
  availableTags,
  chosenName,
  duplicateTemplate,
  entriesNaming,
  newTemplate,
  removeQuestion,
  renamedTo,
  renameTemplate,
  TemplateChecks,
  selectedItems,
  validPosition,
  validTag,
  type AddTarget,
  type ChecksShown,
  type StructureEntry,
} from './templates';

const position = (options: string[], presence: 'M' | 'O', max = 1): StructureEntry => ({ options, presence, max, name: '' });

// The structures as the engine's `spec` answer gives them.
const MT940: StructureEntry[] = [
  position(['20'], 'M'),
  position(['21'], 'O'),
  position(['25'], 'M'),
  position(['28C'], 'M'),
  position(['60F', '60M'], 'M'),
  position(['61'], 'O'),
  position(['61+86'], 'O'),
  position(['62F', '62M'], 'M'),
  position(['64'], 'O'),
  position(['65'], 'O', 3),
  position(['86'], 'O'),
];
const MT942: StructureEntry[] = [
  position(['20'], 'M'),
  position(['21'], 'O'),
  position(['25'], 'M'),
  position(['28C'], 'M'),
  position(['34F'], 'M', 2),
  position(['13D'], 'M'),
  position(['61'], 'O'),
  position(['61+86'], 'O'),
  position(['90D'], 'O'),
  position(['90C'], 'O'),
  position(['86'], 'O'),
];

describe('available tags', () => {
  it.each([
    ['the defaults leave the optional positions', MT940, ['20', '25', '28C', '60F', '62F'], ['21', '61', '61+86', '64', '65', '86']],
    ['a position with alternatives offers both while neither is held', MT940, ['20', '25', '28C', '62F'], ['21', '60F', '60M', '61', '61+86', '64', '65', '86']],
    ['and nothing once one is', MT940, ['20', '25', '28C', '60M', '62M'], ['21', '61', '61+86', '64', '65', '86']],
    ['a maximum above one keeps offering the tag until reached', MT940, ['20', '25', '28C', '60F', '62F', '65', '65'], ['21', '61', '61+86', '64', '65', '86']],
    ['a reached maximum offers nothing', MT940, ['20', '25', '28C', '60F', '62F', '65', '65', '65'], ['21', '61', '61+86', '64', '86']],
    ['34F of MT942 is offered once more after the first', MT942, ['20', '25', '28C', '34F', '13D'], ['21', '34F', '61', '61+86', '90D', '90C', '86']],
    ['and not after the second', MT942, ['20', '25', '28C', '34F', '34F', '13D'], ['21', '61', '61+86', '90D', '90C', '86']],
    ['a tag outside the structure changes nothing', MT940, ['20', '25', '28C', '32A', '60F', '62F'], ['21', '61', '61+86', '64', '65', '86']],
    ['no structure offers nothing', [], ['20'], []],
  ])('%s', (_name, structure, tags, want) => {
    expect(availableTags(structure, tags)).toEqual(want);
  });
});

describe('list items', () => {
  const schemas = new Map<string, Pick<TagSpec, 'tag' | 'name'>>([
    ['20', { tag: '20', name: 'Transaction Reference Number' }],
    ['61+86', { tag: '61+86', name: 'Information to Account Owner (statement line)' }],
  ]);

  it('label, title and presence badge per position, repeats shown separately', () => {
    const items = selectedItems(MT940, ['20', '60M', '61+86', '65', '65', '32A'], schemas);
    expect(items.map((item) => [item.label, item.title, item.presence])).toEqual([
      ['TAG_20', 'Transaction Reference Number', 'M'],
      ['TAG_60M', '', 'M'],
      ['86 per 61', 'Information to Account Owner (statement line)', 'O'],
      ['TAG_65', '', 'O'],
      ['TAG_65', '', 'O'],
      ['TAG_32A', '', 'O'],
    ]);
  });
});

function workspace(): Workspace {
  const template = (name: string, mt: string, tags: string[]): MessageTemplate => ({ name, mt, description: '', tags });
  const entry = (id: number, name: string) => ({ id, mt: 'MT940', template: name });
  return {
    format: 1,
    environments: [],
    histories: [
      { name: 'H1', days: [{ date: '2025-01-02', transactions: [entry(0, '940_basic'), entry(1, 'other')] }] },
      { name: 'H2', days: [{ date: '2025-01-02', transactions: [entry(0, '940_basic')] }, { date: '2025-01-03', transactions: [entry(1, '940_basic')] }] },
    ],
    templates: [
      template('940_basic', 'MT940', ['20', '25', '28C', '60F', '62F']),
      template('940_new', 'MT940', []),
      template('900_basic', 'MT900', ['20', '21', '25', '32A']),
    ],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  };
}

// The rename writes a test's plain days in place, where the store writes copies of held days.
const inPlace = (history: AccountHistory, change: (edit: DaysEdit) => void) => change({ days: history.days, day: (d) => d, entry: (_d, e) => e });
const templateNames = (ws: Workspace) => ws.histories.flatMap((h) => h.days.flatMap((d) => d.transactions.map((t) => t.template)));

describe('templates', () => {
  it('adds "{number}_new" made unique over all types, with the default tags', () => {
    const ws = workspace();
    const first = newTemplate(ws, 'MT940', ['20', '25']);
    expect(first).toEqual({ name: '940_new 2', mt: 'MT940', description: '', tags: ['20', '25'] });
    ws.templates.push(first);
    expect(newTemplate(ws, 'MT940', []).name).toBe('940_new 3');
    expect(newTemplate(ws, 'MT942', []).name).toBe('942_new');
  });

  it('duplicates under " copy", a deep copy', () => {
    const ws = workspace();
    const copy = duplicateTemplate(ws, ws.templates[0]);
    expect(copy.name).toBe('940_basic copy');
    copy.tags.push('61');
    expect(ws.templates[0].tags).toHaveLength(5);
    ws.templates.push(copy);
    expect(duplicateTemplate(ws, ws.templates[0]).name).toBe('940_basic copy 2');
  });

  it.each([
    ['a new name, trimmed', '  940_statement ', '940_statement'],
    ['an empty text', '   ', undefined],
    ['the current name', '940_basic', undefined],
    ['a name of the same type', '940_new', undefined],
    ['a name of another type', '900_basic', undefined],
    ['a name that differs in case only', '940_BASIC', '940_BASIC'],
  ])('rename to %s', (_name, text, want) => {
    expect(renamedTo(text, '940_basic', workspace())).toBe(want);
  });

  it('carries a rename to every entry of every history that names the template', () => {
    const ws = workspace();
    expect(renameTemplate(ws, ws.templates[0], ' 940_plain', inPlace)).toBe('940_plain');
    expect(ws.templates[0].name).toBe('940_plain');
    expect(templateNames(ws)).toEqual(['940_plain', 'other', '940_plain', '940_plain']);
  });

  it('changes nothing on a refused rename', () => {
    const ws = workspace();
    expect(renameTemplate(ws, ws.templates[0], '900_basic', inPlace)).toBeUndefined();
    expect(ws).toEqual(workspace());
  });

  it('asks before removing, with the number of entries that name the template', () => {
    const ws = workspace();
    expect(removeQuestion('940_basic', entriesNaming(ws, '940_basic'))).toBe('3 history entries use "940_basic". Remove it anyway?');
    expect(removeQuestion('940_new', entriesNaming(ws, '940_new'))).toBe('Remove the template "940_new"?');
  });

  it.each([
    ['the picked one while the type has it', ['a', 'b'], 'b', 'b'],
    ['the first when nothing is picked', ['a', 'b'], undefined, 'a'],
    ['the first when the picked one is gone or of another type', ['a', 'b'], 'x', 'a'],
    ['none when the type has none', [], 'a', undefined],
  ])('choice: %s', (_name, names, picked, want) => {
    expect(chosenName(names, picked)).toBe(want);
  });
});

describe('choices that no longer exist', () => {
  it.each([
    ['an available tag still offered stays', ['21', '61'], '61', '61'],
    ['an available tag the template no longer offers is cleared', ['21', '64'], '61', undefined],
  ])('%s', (_name, available, picked, want) => {
    expect(validTag(available, picked)).toBe(want);
  });

  const tags = ['20', '25', '28C', '60F', '62F'];
  it.each([
    ['a position of the template that still shows its tag stays', 'T', { template: 'T', index: 3, tag: '60F' }, true],
    ['a position of another template is cleared', 'U', { template: 'T', index: 3, tag: '60F' }, false],
    ['a position past the end is cleared', 'T', { template: 'T', index: 5, tag: '64' }, false],
    ['a position whose tag moved is cleared', 'T', { template: 'T', index: 3, tag: '28C' }, false],
  ])('%s', (_name, template, picked, kept) => {
    expect(validPosition(template, tags, picked)).toBe(kept ? picked : undefined);
  });
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A template's tags behind an add, with the engine's sort answered by hand. */
function addFixture(start: string[], structure = MT940) {
  const state = { tags: [...start] as string[] | undefined };
  const target: AddTarget = {
    tags: () => state.tags,
    offers: (list, tag) => availableTags(structure, list).includes(tag),
    store: (list) => (state.tags = list),
  };
  const sent: string[][] = [];
  const pending: Array<ReturnType<typeof deferred<string[]>>> = [];
  const sort = (list: string[]) => {
    sent.push(list);
    const answer = deferred<string[]>();
    pending.push(answer);
    return answer.promise;
  };
  const order = (list: string[]) => {
    const key = (tag: string) => {
      const at = structure.findIndex((entry) => entry.options.includes(tag));
      return at < 0 ? structure.length : at;
    };
    return [...list].map((tag, i) => [tag, i] as const).sort((a, b) => key(a[0]) - key(b[0]) || a[1] - b[1]).map(([tag]) => tag);
  };
  /** Answers sort request i as the engine would (stable, by structure position), and lets the add go on. */
  const settle = async (i: number) => {
    pending[i].resolve(order(sent[i]));
    await new Promise((done) => setTimeout(done, 0));
  };
  return { state, target, sort, sent, pending, settle };
}

describe('adding a tag', () => {
  it('stores the engine\'s order: 61 lands before 62F, not at the end', async () => {
    const f = addFixture(['20', '25', '28C', '60F', '62F']);
    const done = addTag(f.target, '61', f.sort);
    expect(f.state.tags).toEqual(['20', '25', '28C', '60F', '62F']);
    await f.settle(0);
    await done;
    expect(f.sent).toEqual([['20', '25', '28C', '60F', '62F', '61']]);
    expect(f.state.tags).toEqual(['20', '25', '28C', '60F', '61', '62F']);
  });

  it('does not lose a removal made while the engine sorts: the current tags are sorted again', async () => {
    const f = addFixture(['20', '25', '28C', '60F', '62F']);
    const done = addTag(f.target, '61', f.sort);
    f.state.tags = ['20', '25', '28C', '62F']; // 60F removed meanwhile
    await f.settle(0);
    expect(f.sent[1]).toEqual(['20', '25', '28C', '62F', '61']);
    await f.settle(1);
    await done;
    expect(f.state.tags).toEqual(['20', '25', '28C', '61', '62F']);
  });

  it('keeps two quick adds, and drops a second add of a tag the first one already used up', async () => {
    const f = addFixture(['20', '25', '28C', '60F', '62F']);
    const first = addTag(f.target, '64', f.sort);
    const second = addTag(f.target, '21', f.sort);
    const third = addTag(f.target, '64', f.sort);
    await f.settle(0);
    await f.settle(1); // 21 was sorted into the old tags: sorted again
    await f.settle(2); // 64 again: no longer offered
    await f.settle(3);
    await Promise.all([first, second, third]);
    expect(f.state.tags).toEqual(['20', '21', '25', '28C', '60F', '62F', '64']);
    expect(f.sent).toHaveLength(4);
  });

  it('drops the add when the template is gone', async () => {
    const f = addFixture(['20']);
    const done = addTag(f.target, '21', f.sort);
    f.state.tags = undefined;
    await f.settle(0);
    await done;
    expect(f.state.tags).toBeUndefined();
  });

  it('leaves the tags as they were when the engine rejects', async () => {
    const f = addFixture(['20', '25']);
    const done = addTag(f.target, '21', f.sort);
    f.pending[0].reject('argument "tags": invalid type');
    await expect(done).rejects.toBe('argument "tags": invalid type');
    expect(f.state.tags).toEqual(['20', '25']);
  });
});

describe('checks and sample', () => {
  const rendered = (fin: string): RenderedMessage => ({ fin, fields: [], values: {}, errors: {}, issues: [] });

  function checksFixture() {
    const calls: Array<{ kind: string; answer: ReturnType<typeof deferred<unknown>> }> = [];
    const call = <T,>(kind: string) => {
      const answer = deferred<unknown>();
      calls.push({ kind, answer });
      return answer.promise as Promise<T>;
    };
    const engine = {
      templateProblems: () => call<string[]>('problems'),
      newDraft: (mt: string, tags: string[], template: string) => call<Draft>(`draft ${template}`),
      renderDraft: () => call<RenderedMessage>('render'),
    };
    let shown: ChecksShown = {};
    const checks = new TemplateChecks(engine, (change) => (shown = { ...shown, ...change }));
    const tick = () => new Promise((done) => setTimeout(done, 0));
    return { calls, checks, shown: () => shown, tick };
  }

  it('runs problems, draft and render one after the other and shows each answer', async () => {
    const f = checksFixture();
    const chain = f.checks.run({ mt: 'MT940', tags: ['20'], name: 'T' });
    expect(f.calls.map((c) => c.kind)).toEqual(['problems']);
    f.calls[0].answer.resolve([]);
    await f.tick();
    expect(f.shown().problems).toEqual({ mt: 'MT940', texts: [] });
    expect(f.calls.map((c) => c.kind)).toEqual(['problems', 'draft T']);
    f.calls[1].answer.resolve({});
    await f.tick();
    f.calls[2].answer.resolve(rendered('{1:F01}'));
    await chain;
    expect(f.shown().sample?.fin).toBe('{1:F01}');
  });

  it('drops an older chain\'s answers that arrive after a newer chain\'s', async () => {
    const f = checksFixture();
    const older = f.checks.run({ mt: 'MT940', tags: ['20'], name: 'old' });
    const newer = f.checks.run({ mt: 'MT940', tags: ['20', '25'], name: 'new' });
    f.calls[1].answer.resolve(['newer problem']);
    await f.tick();
    f.calls[0].answer.resolve(['older problem']);
    await f.tick();
    expect(f.shown().problems?.texts).toEqual(['newer problem']);
    const draftOf = (name: string) => f.calls.find((c) => c.kind === `draft ${name}`)!;
    draftOf('new').answer.resolve({});
    draftOf('old').answer.resolve({});
    await f.tick();
    const renders = f.calls.filter((c) => c.kind === 'render');
    renders[0].answer.resolve(rendered('new'));
    await f.tick();
    renders[1].answer.resolve(rendered('old'));
    await Promise.all([older, newer]);
    expect(f.shown().sample?.fin).toBe('new');
  });

  it('shows a rejection and keeps the previous problems and sample; a later answer clears it', async () => {
    const f = checksFixture();
    const first = f.checks.run({ mt: 'MT940', tags: ['20'], name: 'T' });
    f.calls[0].answer.resolve(['60F or 60M (Opening Balance) is mandatory']);
    await f.tick();
    f.calls[1].answer.resolve({});
    await f.tick();
    f.calls[2].answer.resolve(rendered('sample'));
    await first;

    const second = f.checks.run({ mt: 'MT940', tags: ['20'], name: 'T' });
    f.calls[3].answer.reject('argument "tags": invalid type');
    await f.tick();
    f.calls[4].answer.reject('argument "mt": unknown variant');
    await second;
    expect(f.shown()).toEqual({
      problems: { mt: 'MT940', texts: ['60F or 60M (Opening Balance) is mandatory'] },
      sample: rendered('sample'),
      problemsError: 'argument "tags": invalid type',
      sampleError: 'argument "mt": unknown variant',
    });

    const third = f.checks.run({ mt: 'MT940', tags: ['20'], name: 'T' });
    f.calls[5].answer.resolve([]);
    await f.tick();
    f.calls[6].answer.resolve({});
    await f.tick();
    f.calls[7].answer.resolve(rendered('again'));
    await third;
    expect(f.shown().problemsError).toBeUndefined();
    expect(f.shown().sampleError).toBeUndefined();
  });
});

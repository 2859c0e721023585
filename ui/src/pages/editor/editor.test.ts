import { describe, expect, it } from 'vitest';
import type { Draft } from '../../lib/drafts';
import { TEST_SPEC, TEST_TAGS } from '../../lib/spec.testkit';
import { messageTypes } from '../../lib/standard';
import type { BlockField, Issue, RenderedMessage, StructureEntry, TagSpec } from '../../lib/types';
import {
  addOffer,
  canRemove,
  contextProblem,
  CONTEXT_DATE_REASON,
  draftCopyText,
  editorHeading,
  editorSubtitle,
  headerGroups,
  isXmlTarget,
  linesAfterAdd,
  occurrenceValue,
  openMessageFile,
  panelIssues,
  panelList,
  readDraftCopy,
  removeTag,
  saveMessage,
  suggestedName,
} from './editor';

const MT940: StructureEntry[] = [
  { max: 1, name: 'Transaction Reference Number', options: ['20'], presence: 'M' },
  { max: 1, name: 'Related Reference', options: ['21'], presence: 'O' },
  { max: 1, name: 'Account Identification', options: ['25'], presence: 'M' },
  { max: 1, name: 'Statement Number/Sequence Number', options: ['28C'], presence: 'M' },
  { max: 1, name: 'Opening Balance', options: ['60F', '60M'], presence: 'M' },
  { max: 1, name: 'Statement Line', options: ['61'], presence: 'O' },
  { max: 1, name: 'Information to Account Owner (per statement line)', options: ['61+86'], presence: 'O' },
  { max: 1, name: 'Closing Balance (Booked Funds)', options: ['62F', '62M'], presence: 'M' },
  { max: 1, name: 'Closing Available Balance', options: ['64'], presence: 'O' },
  { max: 3, name: 'Forward Available Balance', options: ['65'], presence: 'O' },
  { max: 1, name: 'Information to Account Owner', options: ['86'], presence: 'O' },
];

const schema = (tag: string, wire = tag): TagSpec => ({ tag, wire, name: `name ${tag}`, format: '', perRow: false, components: [] });
const SCHEMAS = new Map(['20', '21', '25', '28C', '60F', '60M', '61', '61+86', '62F', '62M', '64', '65', '86'].map((tag) => [tag, schema(tag, tag === '61+86' ? '86' : tag)]));

// The statement lines' narrative as the engine names its components.
const NARRATIVE = new Map(TEST_TAGS.map((tag) => [tag.tag, tag]));

// A statement as the engine lists its block 4: the second field's continuation line, and the
// closing 86's line that looks like a field of its own, stay lines of their fields.
const field = (tag: string, occurrence: number | null, text: string, line?: number): BlockField => (line === undefined ? { tag, occurrence, text } : { tag, occurrence, line, text });
const STATEMENT: BlockField[] = [
  field('20', 0, 'REF'),
  field('61', 0, '2601050105C1,00NMSCA\r\nSUPPLEMENT'),
  field('86', 0, 'LINE ONE', 0),
  field('61', 1, '2601050105C2,00NMSCB'),
  field('86', 1, 'LINE TWO', 1),
  field('62F', 0, 'C260105GBP3,00'),
  field('86', 0, 'CLOSING\r\n:21:NOT A FIELD'),
];

describe('reading block 4 of a render', () => {
  it.each([
    ['61', 0, '2601050105C1,00NMSCA\nSUPPLEMENT'],
    ['61', 1, '2601050105C2,00NMSCB'],
    ['61+86', 1, 'LINE TWO'],
    ['86', 0, 'CLOSING\n:21:NOT A FIELD'],
    ['86', 1, ''],
    ['21', 0, ''],
    ['62F', 0, 'C260105GBP3,00'],
    ['64', 0, ''],
  ])('occurrence %s #%i reads %j, a narrative never counting as the closing 86', (tag, n, value) => {
    expect(occurrenceValue(STATEMENT, tag, n)).toBe(value);
  });

  it('finds the narrative of a statement line by the line it belongs to, not by counting', () => {
    // Line 0 has no narrative: the first 86 in block 4 is line 1's.
    const fields = [field('61', 0, 'A'), field('61', 1, 'B'), field('86', 1, 'SECOND', 1)];
    expect(occurrenceValue(fields, '61+86', 1)).toBe('SECOND');
    expect(occurrenceValue(fields, '61+86', 0)).toBe('');
  });

  it('routes a narrative finding to the statement lines and the closing one to 86', () => {
    const issue = (tag: string, field: number | null, component?: string): Issue => ({ severity: 'error', field, tag, component, message: `${tag}@${field}` });
    const issues = [issue('61', 1), issue('86', 2), issue('86', 6), issue('86', null, '61_86_Line1'), issue('86', null), issue('20', 0)];
    expect(panelIssues(issues, STATEMENT, '61', NARRATIVE).map((i) => i.message)).toEqual(['61@1', '86@2', '86@null']);
    expect(panelIssues(issues, STATEMENT, '86', NARRATIVE).map((i) => i.message)).toEqual(['86@6', '86@null']);
    expect(panelIssues(issues, STATEMENT, '20', NARRATIVE).map((i) => i.message)).toEqual(['20@0']);
  });
});

describe('the header', () => {
  it('groups the header fields by the block they sit in', () => {
    const header = [
      { key: 'ApplicationId', block: 1 as const },
      { key: 'MessageType', block: 2 as const },
      { key: 'SessionNumber', block: 1 as const },
      { key: 'MessagePriority', block: 2 as const },
    ];
    const groups = headerGroups(header);
    expect(groups.block1.map((f) => f.key)).toEqual(['ApplicationId', 'SessionNumber']);
    expect(groups.block2.map((f) => f.key)).toEqual(['MessageType', 'MessagePriority']);
  });
});

describe('panels, adding and removing', () => {
  it('lists one panel per tag with its rows; the narrative and unknown tags get none', () => {
    const panels = panelList({ tags: ['20', '61', '61+86', '62F', '65', '65', '65', '99'], lines: 4 }, SCHEMAS, MT940);
    expect(panels.map((p) => [p.tag, p.rows])).toEqual([
      ['20', 1],
      ['61', 4],
      ['62F', 1],
      ['65', 3],
    ]);
  });

  it.each([
    ['a full position offers nothing, 65 until three', ['20', '25', '28C', '60F', '62F', '65', '65'], ['21', '61', '64', '65', '86']],
    ['65 three times is full', ['20', '25', '28C', '60F', '62F', '65', '65', '65'], ['21', '61', '64', '86']],
    ['the narrative only with statement lines', ['20', '25', '28C', '60F', '61', '62F'], ['21', '61+86', '64', '65', '86']],
    ['both opening options while none is there', ['20', '25', '28C', '62F'], ['21', '60F', '60M', '61', '64', '65', '86']],
  ])('offer: %s', (_name, tags, offered) => {
    expect(addOffer(tags, MT940, SCHEMAS).map((c) => c.value)).toEqual(offered);
  });

  it('labels the offer by tag and name, the narrative in words', () => {
    const labels = addOffer(['61'], MT940, SCHEMAS).map((c) => c.label);
    expect(labels).toContain('21: name 21');
    expect(labels).toContain('86 for each statement line');
  });

  it.each([
    ['20', ['20', '25'], false, false],
    ['20', ['20', '20'], false, true],
    ['60F', ['20', '60F'], false, true],
    ['65', ['65'], false, true],
    ['21', ['21'], true, false],
  ])('remove %s from %j (entry mode %s): %s', (tag, tags, entryMode, allowed) => {
    expect(canRemove(tags, MT940, tag, entryMode)).toBe(allowed);
  });

  it.each([
    ['65', ['20', '65', '65', '65', '86'], 2, ['20', '65', '65', '86'], 2],
    ['61', ['20', '61', '61+86', '62F'], 3, ['20', '62F'], 0],
    ['86', ['20', '61', '61+86', '86'], 1, ['20', '61', '61+86'], 1],
  ])('removing %s', (tag, tags, lines, left, linesLeft) => {
    expect(removeTag(tags, lines, tag, MT940)).toEqual({ tags: left, lines: linesLeft });
  });

  it('adding 61 to a draft without lines gives it one line', () => {
    expect([linesAfterAdd('61', 0), linesAfterAdd('61', 3), linesAfterAdd('64', 0)]).toEqual([1, 3, 0]);
  });
});

describe('head texts and save names', () => {
  it.each([
    [{ mt: 'MT940', template: '' }, undefined, 'Customer Statement (MT940)'],
    [{ mt: 'MT940', template: 'basic' }, '/home/a/out/x.xml', 'Customer Statement (MT940) · basic · x.xml'],
    [{ mt: 'MT900', template: '' }, 'plain.txt', 'Debit (MT900) · plain.txt'],
  ])('subtitle of %j at %s', (draft, path, text) => {
    expect(editorSubtitle(TEST_SPEC, draft, path)).toBe(text);
  });

  it('heading in entry mode names the history and entry', () => {
    expect(editorHeading(undefined)).toBe('Message editor');
    expect(editorHeading({ history: 'Main', id: 7 })).toBe('Advanced edit · Main · entry 7');
  });

  it.each([
    [{ mt: 'MT940', template: '' }, 'MT940.txt'],
    [{ mt: 'MT940', template: '940_basic' }, '940_basic.txt'],
  ])('suggested name of %j', (draft, name) => {
    expect(suggestedName(draft)).toBe(name);
  });

  it.each([
    ['a.xml', true],
    ['a.XmL', true],
    ['a.xml.txt', false],
    ['xml', false],
  ])('%s is written as XML: %s', (path, xml) => {
    expect(isXmlTarget(path)).toBe(xml);
  });
});

const DRAFT: Draft = { mt: 'MT940', tags: ['20', '61'], lines: 1, fields: { '20_Component1': { text: 'A' } }, template: '', autoBalance: true };
const KNOWN = { types: new Set(messageTypes(TEST_SPEC)), tags: new Set(SCHEMAS.keys()) };

describe('draft copies', () => {
  it('are written indented by two, in the draft key order, without a final line break', () => {
    const text = draftCopyText(DRAFT);
    expect(text.startsWith('{\n  "mt": "MT940",\n  "tags": [')).toBe(true);
    expect(text.endsWith('}')).toBe(true);
    expect(readDraftCopy(text, KNOWN)).toEqual({ draft: DRAFT });
  });

  it('fill absent optional keys as the engine does', () => {
    expect(readDraftCopy('{"mt":"MT950","tags":["20"],"fields":{"20_Component1":{}}}', KNOWN)).toEqual({
      draft: { mt: 'MT950', tags: ['20'], lines: 0, fields: { '20_Component1': {} }, template: '', autoBalance: false },
    });
  });

  it.each([
    ['not JSON', '{"mt":', /./],
    ['an array', '[]', /not an object/],
    ['an unknown type', '{"mt":"MT999","tags":[],"fields":{}}', /"mt"/],
    ['an unknown tag', '{"mt":"MT940","tags":["99"],"fields":{}}', /"tags"/],
    ['a fractional line count', '{"mt":"MT940","tags":[],"lines":1.5,"fields":{}}', /"lines"/],
    ['a negative line count', '{"mt":"MT940","tags":[],"lines":-1,"fields":{}}', /"lines"/],
    ['no fields', '{"mt":"MT940","tags":[]}', /"fields"/],
    ['a field of a number', '{"mt":"MT940","tags":[],"fields":{"20_Component1":5}}', /20_Component1/],
    ['a field with another key', '{"mt":"MT940","tags":[],"fields":{"20_Component1":{"txt":"a"}}}', /20_Component1/],
    ['a template of a number', '{"mt":"MT940","tags":[],"fields":{},"template":1}', /"template"/],
    ['a null balances flag', '{"mt":"MT940","tags":[],"fields":{},"autoBalance":null}', /"autoBalance"/],
  ])('refuse %s', (_name, text, reason) => {
    const read = readDraftCopy(text, KNOWN);
    expect('error' in read && read.error).toMatch(reason);
  });
});

describe('opening a message file', () => {
  function files(entries: Record<string, string>) {
    const calls: string[] = [];
    const used: Draft[] = [];
    const steps = {
      readText: async (path: string) => {
        calls.push(`read ${path}`);
        if (path in entries) return entries[path];
        throw `cannot read ${path}: No such file or directory`;
      },
      openText: async (text: string) => {
        calls.push(`open ${text}`);
        if (text === 'bad') throw 'not a message';
      },
      useCopy: (draft: Draft) => used.push(draft),
      known: KNOWN,
    };
    return { steps, calls, used };
  }

  it('takes the draft copy and never reads the message itself', async () => {
    const { steps, calls, used } = files({ '/m.txt.quorvane.json': draftCopyText(DRAFT), '/m.txt': 'FIN' });
    expect(await openMessageFile('/m.txt', steps)).toBe('Opened /m.txt');
    expect(calls).toEqual(['read /m.txt.quorvane.json']);
    expect(used).toEqual([DRAFT]);
  });

  it('opens the message text without a copy', async () => {
    const { steps, calls } = files({ '/m.txt': 'FIN' });
    expect(await openMessageFile('/m.txt', steps)).toBe('Opened /m.txt');
    expect(calls).toEqual(['read /m.txt.quorvane.json', 'read /m.txt', 'open FIN']);
  });

  it.each([
    ['a damaged copy', { '/m.txt.quorvane.json': '{', '/m.txt': 'FIN' }, /^Cannot open \/m.txt: ./],
    ['a copy of the wrong shape', { '/m.txt.quorvane.json': '{"mt":"MT940","tags":"20","fields":{}}', '/m.txt': 'FIN' }, /^Cannot open \/m.txt: "tags"/],
    ['a missing file', {}, /^Cannot open \/m.txt: cannot read \/m.txt: No such file/],
    ['a text that is no message', { '/m.txt': 'bad' }, /^Cannot open \/m.txt: not a message$/],
  ])('reports %s and keeps the draft', async (_name, entries, status) => {
    const { steps, used } = files(entries);
    expect(await openMessageFile('/m.txt', steps)).toMatch(status);
    expect(used).toEqual([]);
  });
});

describe('saving a message', () => {
  const rendered = (text: string): RenderedMessage => ({ fin: text, fields: [], values: {}, errors: {}, issues: [] });

  function disk(options: { now?: RenderedMessage | { failed: string }; failWrite?: string } = {}) {
    const written: [string, string][] = [];
    const steps = {
      renderNow: async () => options.now ?? rendered('FRESH'),
      lastGood: rendered('OLD') as RenderedMessage | undefined,
      toXml: async (text: string) => `<xml>${text}</xml>`,
      writeText: async (path: string, text: string) => {
        if (options.failWrite && path.endsWith(options.failWrite)) throw `cannot write ${path}: denied`;
        written.push([path, text]);
      },
    };
    return { steps, written };
  }

  it.each([
    ['/a/x.txt', 'FRESH'],
    ['/a/x.XML', '<xml>FRESH</xml>'],
  ])('writes %s with the render of the draft as it is, and its copy beside it', async (target, content) => {
    const { steps, written } = disk();
    expect(await saveMessage(target, DRAFT, steps)).toEqual({ status: `Saved ${target}`, saved: true });
    expect(written).toEqual([
      [target, content],
      [`${target}.quorvane.json`, draftCopyText(DRAFT)],
    ]);
  });

  it('falls back to the last message that rendered and says so', async () => {
    const { steps, written } = disk({ now: { failed: 'argument "context": premature end of input' } });
    const outcome = await saveMessage('/x.txt', DRAFT, steps);
    expect(outcome.status).toBe('Saved /x.txt (the last message that rendered; the current draft does not render: argument "context": premature end of input)');
    expect(written[0]).toEqual(['/x.txt', 'OLD']);
  });

  it('reports a failed write on the status line, keeping the message written before the copy failed', async () => {
    const { steps, written } = disk({ failWrite: '.quorvane.json' });
    expect(await saveMessage('/x.txt', DRAFT, steps)).toEqual({ status: 'Save failed: cannot write /x.txt.quorvane.json: denied', saved: false });
    expect(written).toEqual([['/x.txt', 'FRESH']]);
  });
});

describe('the context of a draft', () => {
  it.each([
    ['2025-03-07', undefined],
    ['0000-01-01', undefined],
    ['9999-12-31', undefined],
    ['', CONTEXT_DATE_REASON],
    ['2025-02-30', CONTEXT_DATE_REASON],
    ['10000-01-01', CONTEXT_DATE_REASON],
  ])('the date %j gives the reason %j', (date, want) => {
    expect(contextProblem({ date })).toBe(want);
  });
});

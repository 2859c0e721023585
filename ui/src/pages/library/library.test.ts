import { describe, expect, it } from 'vitest';
import { TEST_SPEC } from '../../lib/spec.testkit';
import { entryNumber, initialName, LibraryAnswers, libraryAnswers, typeChoices, visibleEntries, type Checked } from './library';

const entries = [
  { name: '0002_940_basic_initial', mt: 'MT940' },
  { name: '0003_900_basic', mt: 'MT900' },
  { name: '0039_942_basic', mt: 'MT942' },
  { name: '0042_942_full_61_3Trans+34F_DebitOnly', mt: 'MT942' },
  { name: 'odd', mt: null },
];

describe('type choice', () => {
  it('counts every entry of each type, whatever the filter', () => {
    expect(typeChoices(TEST_SPEC, entries)).toEqual([
      { value: '', label: 'All types' },
      { value: 'MT900', label: 'Debit (MT900) · 1' },
      { value: 'MT910', label: 'Credit (MT910) · 0' },
      { value: 'MT940', label: 'Customer Statement (MT940) · 1' },
      { value: 'MT942', label: 'Mini-statement (MT942) · 2' },
      { value: 'MT950', label: 'Statement (MT950) · 0' },
    ]);
  });
});

describe('visible entries', () => {
  const names = (filter: string, type: string) => visibleEntries(entries, filter, type).map((e) => e.name);
  it.each([
    ['', '', ['0002_940_basic_initial', '0003_900_basic', '0039_942_basic', '0042_942_full_61_3Trans+34F_DebitOnly', 'odd']],
    ['basic', '', ['0002_940_basic_initial', '0003_900_basic', '0039_942_basic']],
    ['', 'MT942', ['0039_942_basic', '0042_942_full_61_3Trans+34F_DebitOnly']],
    ['BASIC', 'MT942', ['0039_942_basic']],
    ['debitonly', '', ['0042_942_full_61_3Trans+34F_DebitOnly']],
    ['nothing', '', []],
  ])('filter %j and type %j', (filter, type, want) => {
    expect(names(filter, type)).toEqual(want);
  });
});

describe('selection and labels', () => {
  it.each([
    [undefined, '0002_940_basic_initial'],
    ['0039_942_basic', '0039_942_basic'],
  ])('selected %j becomes %j', (current, want) => {
    expect(initialName(entries, current)).toBe(want);
  });

  it('selects nothing in an empty library', () => {
    expect(initialName([], undefined)).toBeUndefined();
  });

  it.each([
    ['0042_942_full', '0042'],
    ['ab', 'ab'],
  ])('# of %s is %s', (name, want) => {
    expect(entryNumber({ name })).toBe(want);
  });
});

describe('answers kept for the page', () => {
  const checked = (text: string): Checked => ({ text, issues: [] });

  it('asks for the samples once, shares a request on its way and keeps no failure', async () => {
    const answers = new LibraryAnswers();
    let asked = 0;
    const fails = () => (asked++, Promise.reject('no engine'));
    await expect(answers.list(fails)).rejects.toBe('no engine');
    const send = () => (asked++, Promise.resolve([{ name: 'a', mt: null, title: '', text: 'A' }]));
    const first = answers.list(send);
    expect(answers.list(send)).toBe(first);
    await first;
    expect(answers.list(send)).toBe(first);
    expect(asked).toBe(2);
    expect(libraryAnswers({})).not.toBe(libraryAnswers({}));
  });

  it('keeps the findings of the eight texts checked last, and no failure', async () => {
    const answers = new LibraryAnswers();
    const asked: string[] = [];
    const check = (text: string) => answers.findings(text, () => (asked.push(text), Promise.resolve(checked(text))));
    for (const text of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']) await check(text);
    await check('a'); // asked last now, so b goes first
    await check('i');
    await check('a');
    await check('b');
    expect(asked).toEqual(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'b']);
    expect(await check('a')).toEqual(checked('a'));

    await expect(answers.findings('x', () => Promise.reject('stopped'))).rejects.toBe('stopped');
    expect(await answers.findings('x', () => Promise.resolve(checked('x')))).toEqual(checked('x'));
  });
});

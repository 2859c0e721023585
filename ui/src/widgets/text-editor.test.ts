import { EditorSelection, EditorState, Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { joinParts } from '../lib/json';
import { blankText, exactLineBreaks, lineBreakAt, textJsonParts } from './text-editor';

const textJson = (doc: Text) => joinParts(textJsonParts(doc));

const state = (doc: string, anchor = 0, head = anchor) => EditorState.create({ doc, selection: { anchor, head }, extensions: exactLineBreaks });

describe('exact line breaks', () => {
  it.each([
    ['CR LF', '{4:\r\n:20:A\r\n-}'],
    ['lone LF', '{4:\n:20:A\n-}\n'],
    ['mixed, with a lone CR', 'a\r\nb\nc\rd\r\n\r\n'],
  ])('keeps the bytes of a %s text, in the editor and after a replacement', (_, text) => {
    expect(state(text).doc.toString()).toBe(text);
    const replaced = state('old\r\n').update({ changes: { from: 0, to: 5, insert: text } }).state;
    expect(replaced.doc.toString()).toBe(text);
    expect(replaced.sliceDoc(0, replaced.doc.length)).toBe(text);
  });

  // "ab\r\ncd": the CR is at 2, the LF at 3; 3 lies between them.
  it.each([
    { what: 'typing after the CR lands before it', change: { from: 3, insert: 'x' }, doc: 'abx\r\ncd', cursor: 3 },
    { what: 'deleting the LF takes its CR', change: { from: 3, to: 4 }, doc: 'abcd', cursor: 2 },
    { what: 'deleting the CR takes its LF', change: { from: 2, to: 3 }, doc: 'abcd', cursor: 2 },
    { what: 'replacing up to the CR takes the line break', change: { from: 1, to: 3, insert: 'Z' }, doc: 'aZcd', cursor: 2 },
    { what: 'an edit elsewhere is left alone', change: { from: 5, insert: 'x' }, doc: 'ab\r\ncxd', cursor: 6 },
  ])('$what', ({ change, doc, cursor }) => {
    // What was selected is what the change replaces, as when a user types or deletes.
    const start = state('ab\r\ncd', change.from, change.to ?? change.from);
    const next = start.update({ changes: change, selection: { anchor: change.from + (change.insert?.length ?? 0) } }).state;
    expect(next.doc.toString()).toBe(doc);
    expect(next.selection.main.head).toBe(cursor);
  });

  it('leaves a lone LF text as edited', () => {
    expect(state('ab\ncd', 3).update({ changes: { from: 2, to: 3 } }).state.doc.toString()).toBe('abcd');
  });

  it.each([
    { what: 'the end of a line (End, a click) is before the CR', from: 0, to: 3, at: 2 },
    { what: 'one step right from before the CR goes to the next line', from: 2, to: 3, at: 4 },
    { what: 'one step left from the next line goes before the CR', from: 4, to: 3, at: 2 },
  ])('a cursor never rests between CR and LF: $what', ({ from, to, at }) => {
    const next = state('ab\r\ncd', from).update({ selection: { anchor: to } }).state;
    expect(next.selection.main.head).toBe(at);
  });

  it('moves both ends of a selection off a line break', () => {
    const next = state('ab\r\ncd\r\n').update({ selection: EditorSelection.range(3, 7) }).state;
    expect([next.selection.main.anchor, next.selection.main.head]).toEqual([2, 6]);
  });
});

describe('the line break of a new line', () => {
  it.each([
    ['inside a CR LF line', 'ab\r\ncd', 1, '\r\n'],
    ['inside an LF line', 'ab\ncd\r\n', 1, '\n'],
    ['on the last line, after a CR LF line', 'ab\r\ncd', 5, '\r\n'],
    ['on the last line, after an LF line', 'ab\ncd', 4, '\n'],
    ['in an empty text', '', 0, '\n'],
  ])('%s', (_, doc, pos, expected) => {
    expect(lineBreakAt(state(doc).doc, pos)).toBe(expected);
  });
});

describe('blank text', () => {
  it.each([
    ['', true],
    [' \r\n\t\n\u00a0', true],
    ['\n\n  x', false],
  ])('%j is blank: %s', (doc, blank) => {
    expect(blankText(Text.of(doc.split('\n')))).toBe(blank);
  });
});

describe('the text as JSON', () => {
  // Long enough that the document is a tree of leaves under nodes, not one leaf.
  const long = (line: (i: number) => string) => Array.from({ length: 3_000 }, (_, i) => line(i)).join('');
  const texts: [string, string][] = [
    ['an empty text', ''],
    ['empty lines', '\n\n\r\n\n'],
    ['quotes, backslashes and controls', '"a\\b"\t\u0000\u001f\u007f\r\n'],
    ['non-ASCII, a pair and lone surrogates', 'Zürich €\ud800 😀\n\udc00'],
    ['a long CR LF text', long((i) => `:61:${i}D12,"5\\N\r\n`)],
    ['lone surrogates at every line end and start', long((i) => `\udc00${i}\ud800\n`)],
  ];

  it.each(texts)('is what JSON.stringify writes for %s', (_, text) => {
    expect(textJson(state(text).doc)).toBe(JSON.stringify(text));
  });

  it('follows edits anywhere in a long text, sharing what they did not touch', () => {
    let doc = state(long((i) => `:20:REF${i}\r\n`)).doc;
    expect(doc.children).not.toBeNull();
    textJson(doc);
    const edits = [
      { from: 0, insert: '"' },
      { from: 20_000, to: 20_900 }, // across leaves
      { from: 30_000, insert: '\r\nnew 😀 line\\\r\n' },
      { from: doc.length - 3, to: doc.length, insert: '\u0001' },
    ];
    for (const change of edits) {
      doc = doc.replace(change.from, change.to ?? change.from, Text.of((change.insert ?? '').split('\n')));
      expect(textJson(doc)).toBe(JSON.stringify(doc.toString()));
    }
  });
});

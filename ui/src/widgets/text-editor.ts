// The rules of the text editor widget over CodeMirror's state: a text keeps the exact bytes it
// was given. Lines are split on LF alone, so a CR of a CR LF stays in the text as a character at
// the end of its line; these rules keep that CR and its LF together as one line break while the
// user moves and edits, so typing at a line's end never lands between them and deleting one
// deletes both. The view only hides those CRs.
import { ChangeSet, EditorSelection, EditorState, Text, Transaction, type ChangeSpec, type Extension, type TransactionSpec } from '@codemirror/state';

/** True when `pos` lies between the CR and the LF of a CR LF. */
export function insideBreak(doc: Text, pos: number): boolean {
  return pos > 0 && pos < doc.length && doc.sliceString(pos - 1, pos + 1) === '\r\n';
}

/**
 * The changes with no edge between a CR and its LF: an insertion there moves before the CR, a
 * deletion of either half takes the other. Undefined when nothing needed moving (or when moved
 * edges would overlap, which only several cursors at one line break can cause).
 */
export function wholeBreakChanges(changes: ChangeSet, doc: Text): ChangeSet | undefined {
  const specs: { from: number; to: number; insert: Text }[] = [];
  let moved = false;
  changes.iterChanges((fromA, toA, _fromB, _toB, insert) => {
    let from = fromA;
    let to = toA;
    if (from === to) {
      if (insideBreak(doc, from)) from = to = from - 1;
    } else {
      if (insideBreak(doc, from)) from--;
      if (insideBreak(doc, to)) to++;
    }
    if (from !== fromA || to !== toA) moved = true;
    specs.push({ from, to, insert });
  });
  if (!moved) return undefined;
  for (let i = 1; i < specs.length; i++) if (specs[i].from < specs[i - 1].to) return undefined;
  return ChangeSet.of(specs as ChangeSpec[], doc.length);
}

/**
 * A position moved off the middle of a line break: forward past the LF when it got there by
 * one step forward from before the CR (an arrow key), else back before the CR.
 */
function offBreak(doc: Text, pos: number, before: number | undefined): number {
  if (!insideBreak(doc, pos)) return pos;
  return before === pos - 1 ? pos + 1 : pos - 1;
}

/** The selection with no edge between a CR and its LF; undefined when it has none there. */
export function selectionOffBreaks(doc: Text, selection: EditorSelection, before?: EditorSelection): EditorSelection | undefined {
  let moved = false;
  const ranges = selection.ranges.map((range, i) => {
    const was = before?.ranges[i];
    const anchor = offBreak(doc, range.anchor, was?.anchor);
    const head = offBreak(doc, range.head, was?.head);
    if (anchor === range.anchor && head === range.head) return range;
    moved = true;
    return EditorSelection.range(anchor, head);
  });
  return moved ? EditorSelection.create(ranges, selection.mainIndex) : undefined;
}

const keepBreaksWhole = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged && !tr.selection) return tr;
  const start = tr.startState;
  const changes = tr.docChanged ? wholeBreakChanges(tr.changes, start.doc) : undefined;
  if (changes) {
    const doc = changes.apply(start.doc);
    // Typing and deleting leave cursors behind what they changed; anything else keeps its selection.
    const cursors = tr.selection?.ranges.every((range) => range.empty) ?? false;
    const mapped = cursors
      ? EditorSelection.create(start.selection.ranges.map((range) => EditorSelection.cursor(changes.mapPos(range.to, 1))), start.selection.mainIndex)
      : start.selection.map(changes);
    return {
      changes,
      selection: selectionOffBreaks(doc, mapped) ?? mapped,
      effects: tr.effects,
      scrollIntoView: tr.scrollIntoView,
      annotations: [
        Transaction.userEvent.of(tr.annotation(Transaction.userEvent) ?? 'input'),
        Transaction.addToHistory.of(tr.annotation(Transaction.addToHistory) ?? true),
      ],
    } satisfies TransactionSpec;
  }
  const selection = selectionOffBreaks(tr.newDoc, tr.newSelection, tr.docChanged ? undefined : start.selection);
  return selection ? [tr, { selection, sequential: true }] : tr;
});

/** The state extensions that keep a text's bytes: LF alone splits lines, CR LF stays whole. */
export const exactLineBreaks: Extension = [EditorState.lineSeparator.of('\n'), keepBreaksWhole];

/** The line break a new line at `pos` gets: its line's own, else the line above's, else LF. */
export function lineBreakAt(doc: Text, pos: number): string {
  const line = doc.lineAt(pos);
  const ending = (text: string) => (text.endsWith('\r') ? '\r\n' : '\n');
  if (line.number < doc.lines) return ending(line.text);
  return line.number > 1 ? ending(doc.line(line.number - 1).text) : '\n';
}

/** True when the text holds nothing but white space; stops at the first other character. */
export function blankText(doc: Text): boolean {
  for (const chunks = doc.iter(); !chunks.next().done; ) if (!chunks.lineBreak && /\S/u.test(chunks.value)) return false;
  return true;
}

// The JSON text of each leaf of a document (a few dozen lines), kept for as long as the leaf
// lives. An edit makes a new document that shares every leaf it did not touch, so a text of
// megabytes sent after each pause in typing is written out again only where it changed, and is
// never first read out whole: reading it out concatenates it line by line, and writing that
// string as JSON costs the web engine more than writing the text itself.
const leafJson = new WeakMap<Text, string>();

/**
 * The text as a JSON string (the very characters JSON.stringify(doc.toString()) gives) in the
 * parts it is joined from: the opening quote, each leaf's JSON text with a line break (as JSON
 * writes it) between each two, the closing quote. Leaves meet at a line break, so no
 * surrogate pair is ever split between two parts.
 */
export function textJsonParts(doc: Text): string[] {
  const parts: string[] = ['"'];
  const collect = (piece: Text) => {
    if (piece.children) {
      for (const child of piece.children) collect(child);
      return;
    }
    let json = leafJson.get(piece);
    if (json === undefined) {
      json = JSON.stringify(piece.sliceString(0)).slice(1, -1);
      leafJson.set(piece, json);
    }
    if (parts.length > 1) parts.push('\\n');
    parts.push(json);
  };
  collect(doc);
  parts.push('"');
  return parts;
}

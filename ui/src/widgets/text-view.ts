// The text editor widget's view: a CodeMirror editor that draws only the lines in view, so a
// text of megabytes costs a keystroke no more than a short one. Loaded on first use, so pages
// without it do not pay for it at start-up.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { EditorSelection, EditorState, RangeSetBuilder, type Text } from '@codemirror/state';
import { Decoration, EditorView, keymap, placeholder, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { blankText, exactLineBreaks, lineBreakAt, textJsonParts } from './text-editor';

export interface TextViewOptions {
  parent: HTMLElement;
  label: string;
  placeholder: string;
  /** Called after each change: whether the text is blank, and the text itself, read only when asked for. */
  onchange: (text: ChangedText) => void;
  /** Drag and drop on the text; a handler that answers true has taken the event. */
  drag: Partial<Record<'dragenter' | 'dragover' | 'dragleave' | 'drop', (event: DragEvent) => boolean>>;
}

export interface ChangedText {
  blank(): boolean;
  read(): string;
  /** The text written as a JSON string, without reading it out first, in the parts it is joined from (see `textJsonParts`). */
  jsonParts(): readonly string[];
}

/** A text after a change; reading a text of megabytes out of the editor is left to whoever needs it. */
function changedText(doc: Text): ChangedText {
  return { blank: () => blankText(doc), read: () => doc.toString(), jsonParts: () => textJsonParts(doc) };
}

const hiddenBreak = Decoration.replace({});

/** The CR of each CR LF in view takes no room: the line shows as its LF would. */
function breakDecorations(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const { doc } = view.state;
  // Two ranges in view can lie on one long line: each CR is hidden once.
  let done = -1;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = Math.max(from, done + 1); pos <= to; ) {
      const line = doc.lineAt(pos);
      if (line.to > line.from && doc.sliceString(line.to - 1, line.to) === '\r') builder.add(line.to - 1, line.to, hiddenBreak);
      done = line.to;
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const hideBreaks = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = breakDecorations(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = breakDecorations(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** Enter (and Shift+Enter) starts a line with the line break of the line it is typed in. */
function newLine(view: EditorView): boolean {
  view.dispatch(
    view.state.changeByRange((range) => {
      const insert = lineBreakAt(view.state.doc, range.from);
      return { changes: { from: range.from, to: range.to, insert }, range: EditorSelection.cursor(range.from + insert.length) };
    }),
    { scrollIntoView: true, userEvent: 'input' },
  );
  return true;
}

// The look of the application's text areas, from its theme colours.
const look = EditorView.theme({
  '&': {
    background: 'var(--bg-sunken)',
    border: '1px solid var(--border)',
    borderRadius: '6px',
    fontSize: '12px',
  },
  '&.cm-focused': {
    outline: 'none',
    borderColor: 'var(--accent)',
    boxShadow: '0 0 0 3px var(--selected)',
  },
  '.cm-scroller': { fontFamily: 'var(--font-mono)', lineHeight: '1.4' },
  '.cm-content': { padding: '6px 0', caretColor: 'var(--text)' },
  '.cm-line': { padding: '0 8px' },
  '.cm-placeholder': { color: 'var(--text-dim)' },
});

export function createTextView(options: TextViewOptions): EditorView {
  const handlers: Record<string, (event: DragEvent) => boolean> = {};
  for (const [type, handle] of Object.entries(options.drag)) if (handle) handlers[type] = handle;
  return new EditorView({
    parent: options.parent,
    state: EditorState.create({
      extensions: [
        exactLineBreaks,
        history(),
        keymap.of([{ key: 'Enter', run: newLine, shift: newLine }, ...historyKeymap, ...defaultKeymap]),
        placeholder(options.placeholder),
        hideBreaks,
        look,
        EditorView.contentAttributes.of({ 'aria-label': options.label, spellcheck: 'false' }),
        EditorView.domEventHandlers(handlers),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) options.onchange(changedText(update.state.doc));
        }),
      ],
    }),
  });
}

/** Replaces the whole text, as a drop or an opened file does; it can be undone. */
export function replaceText(view: EditorView, text: string): void {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: 0 }, scrollIntoView: true, userEvent: 'input.replace' });
}

// The Message Editor's session: the draft being edited, where it came from (a file, a history
// entry) and the context, row and seed a draft renders with. Other pages hand the editor a new
// draft, a message text or an entry through it; it lives as long as the window, so that the
// editor shows what it showed when the user comes back to it.
import { engine } from './commands';
import { entryDraft, entryRef, findEntry, newSeed, startingTags, type Draft, type EntryRef } from './drafts';
import { todayDate } from './format';
import type { DaysEdit } from './tracking.svelte';
import type { AccountHistory, Integer, MessageTemplate, MessageTypeSpec, Transaction, Workspace } from './types';

export interface EditorContext {
  date: string;
  accountNumber: string;
  bic: string;
  receiverBic: string;
  currency: string;
  [key: string]: unknown;
}

/** What the session needs of the rest of the interface (the store). */
export interface SessionHost {
  readonly ws: Workspace;
  mtSpec(mt: string): MessageTypeSpec | undefined;
  template(name: string | undefined): MessageTemplate | undefined;
  findHistory(name: string | undefined): AccountHistory | undefined;
  changeDays<R>(history: AccountHistory, change: (edit: DaysEdit) => R): R;
  say(text: string): void;
  go(view: string): void;
}

export class EditorSession {
  draft = $state<Draft | undefined>(undefined);
  /** The file the draft was opened from or last saved to. */
  draftPath = $state<string | undefined>(undefined);
  draftSeed = $state<Integer>(1);
  draftRow = $state(0);
  /** The history entry of entry mode; none while a draft of its own is edited. */
  entry = $state<EntryRef | undefined>(undefined);
  /** What a draft of its own renders with, before any account is chosen. */
  editorContext = $state<EditorContext>({
    date: todayDate(),
    accountNumber: '12345678',
    bic: 'KAVRGB20XXX',
    receiverBic: 'CRPTGB20XXX',
    currency: 'GBP',
  });

  constructor(private readonly host: SessionHost) {}

  /**
   * A new draft of a type for the Message Editor, with the template's tags (or the type's default
   * tags). A rejection reaches the caller and changes nothing.
   */
  async newDraft(mt: string, template?: MessageTemplate): Promise<void> {
    const defaultTags = this.host.mtSpec(mt)?.defaultTags;
    const draft = await engine('newDraft', {
      mt,
      tags: startingTags(template, defaultTags),
      template: template?.name ?? '',
    });
    this.draft = draft;
    this.draftPath = undefined;
    this.entry = undefined;
    this.draftRow = 0;
    this.draftSeed = newSeed();
    this.host.go('editor');
  }

  /** Opens a message text (FIN or XML) as the editor's draft; `path` when it came from a file. */
  async openText(text: string, path?: string): Promise<void> {
    const draft = await engine('openMessage', { text });
    this.draft = draft;
    this.draftPath = path;
    this.entry = undefined;
    this.draftRow = 0;
    this.host.go('editor');
  }

  /** Starts entry mode: the editor edits a copy of one history entry's fields. */
  editEntry(history: AccountHistory, entry: Transaction): void {
    const template = this.host.template(typeof entry.template === 'string' ? entry.template : undefined);
    const defaultTags = this.host.mtSpec(String(entry.mt ?? ''))?.defaultTags;
    this.entry = entryRef(this.host.ws, history.name, entry.id);
    this.draft = entryDraft(entry, template, defaultTags);
    this.draftPath = undefined;
    this.host.go('editor');
  }

  /**
   * Writes the draft's fields back into the entry of entry mode. False, with nothing changed,
   * when the history or the entry no longer exists.
   */
  saveEntry(): boolean {
    const ref = this.entry;
    const draft = this.draft;
    if (!ref || !draft) return false;
    const history = this.host.findHistory(ref.history);
    const entry = findEntry(history, ref.id);
    if (!history || !entry) return false;
    const day = history.days.find((d) => d.transactions.includes(entry));
    if (!day) return false;
    const fields = $state.snapshot(draft.fields) as Transaction['fields'];
    this.host.changeDays(history, (edit) => (edit.entry(day, entry).fields = fields));
    this.host.say(`Saved the fields of entry ${ref.id} in ${ref.history}`);
    return true;
  }
}

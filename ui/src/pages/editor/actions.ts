// What the Message Editor's buttons do, as plain steps over injected calls: start a message from
// a template, open a message file, save it (asking for a file where it has none), add a field in the engine's order, and switch
// the account an entry is previewed for. The page passes the store, dialogs and engine in.
import type { TemplateChoice } from '../../dialogs/template';
import { errorText } from '../../lib/bridge';
import type { Draft, EntryRef } from '../../lib/drafts';
import type { MessageTemplate, StructureEntry } from '../../lib/types';
import { linesAfterAdd, openMessageFile, removeTag, saveMessage, suggestedName, type OpenSteps, type SaveSteps } from './editor';
import type { PreviewChoice } from './values';

export interface CreateSteps {
  /** The named template of the type, as plain data, when it exists. */
  template(mt: string, name: string): MessageTemplate | undefined;
  newDraft(mt: string, template: MessageTemplate | undefined): Promise<void>;
}

/**
 * A new message of the chosen type from the chosen template, or from the type's mandatory fields
 * when none is chosen (or it is gone). Answers the status text of a failure.
 */
export async function createDraft(choice: TemplateChoice, steps: CreateSteps): Promise<string | undefined> {
  const template = choice.template ? steps.template(choice.mt, choice.template) : undefined;
  try {
    await steps.newDraft(choice.mt, template);
    return undefined;
  } catch (error) {
    return `Cannot create a ${choice.mt} message: ${errorText(error)}`;
  }
}

export interface OpenFlowSteps extends OpenSteps {
  pickFile(): Promise<string | undefined>;
}

/** "Open…": the file chosen, then opened. Answers the status text, or nothing when cancelled. */
export async function runOpen(steps: OpenFlowSteps): Promise<string | undefined> {
  const path = await steps.pickFile();
  if (!path) return undefined;
  return openMessageFile(path, steps);
}

export interface SaveFlowSteps extends SaveSteps {
  /** The file the draft was last opened from or saved to. */
  savedPath: string | undefined;
  pickSavePath(suggested: string): Promise<string | undefined>;
  /** A plain copy of the draft as it stands. */
  draft(): Draft;
}

/**
 * "Save" writes to the draft's own file; "Save as…", or a draft that has none, asks for one
 * first. Answers the status text and the file saved to (none when the save failed), or nothing
 * when the choice was cancelled.
 */
export async function runSave(ask: boolean, steps: SaveFlowSteps): Promise<{ status: string; path?: string } | undefined> {
  let target = steps.savedPath;
  if (ask || !target) {
    target = await steps.pickSavePath(suggestedName(steps.draft()));
    if (!target) return undefined;
  }
  const outcome = await saveMessage(target, steps.draft(), steps);
  return outcome.saved ? { status: outcome.status, path: target } : { status: outcome.status };
}

export interface AddFieldSteps {
  sortTags(mt: string, tags: string[]): Promise<string[]>;
  /** The draft being edited once the engine has answered. */
  current(): Draft | undefined;
}

/**
 * Adds a field where the engine sorts it. The draft may have been replaced while the engine was
 * asked; the answer then belongs to no draft and is dropped. Answers whether the draft changed,
 * or the status text of a refusal.
 */
export async function addField(draft: Draft, tags: string[], tag: string, steps: AddFieldSteps): Promise<boolean | string> {
  try {
    const sorted = await steps.sortTags(draft.mt, [...tags, tag]);
    if (steps.current() !== draft) return false;
    draft.tags = sorted;
    draft.lines = linesAfterAdd(tag, draft.lines);
    return true;
  } catch (error) {
    return `Cannot add field ${tag}: ${errorText(error)}`;
  }
}

/** The value of the preview choice an entry is shown for. */
export function previewValue(entry: Pick<EntryRef, 'environment' | 'user' | 'account'>): string {
  return `${entry.environment}\u0000${entry.user}\u0000${entry.account}`;
}

/** The entry shown for the chosen account instead, or nothing when the choice is unknown. */
export function previewFor<E extends EntryRef>(entry: E, choices: readonly PreviewChoice[], value: string): E | undefined {
  const picked = choices.find((c) => c.value === value);
  if (!picked) return undefined;
  return { ...entry, environment: picked.environment, user: picked.user, account: picked.account };
}

/** One edit of the draft from its form. */
export type DraftEdit =
  | { kind: 'field'; key: string; text: string }
  /** A field typed as raw text (starting from what it shows) or back to its components. */
  | { kind: 'raw'; key: string; on: boolean; current: string }
  | { kind: 'lines'; lines: number }
  /** A panel removed, with the structure of the draft's type. */
  | { kind: 'remove'; tag: string; structure: readonly StructureEntry[] };

export function applyEdit(draft: Draft, edit: DraftEdit): void {
  switch (edit.kind) {
    case 'field':
      draft.fields[edit.key] = { text: edit.text };
      break;
    case 'raw':
      if (edit.on) draft.fields[edit.key] = { text: edit.current };
      else delete draft.fields[edit.key];
      break;
    case 'lines':
      draft.lines = edit.lines;
      break;
    case 'remove': {
      const next = removeTag(draft.tags, draft.lines, edit.tag, edit.structure);
      draft.tags = next.tags;
      draft.lines = next.lines;
      break;
    }
  }
}

// The Message Editor's rules over plain data: which rendered field is which occurrence, which
// panels the form shows and what may be added or removed, the head's texts, and how a message is
// opened from and saved to files beside its draft copy.
import { dateInput } from '../../lib/format';
import { maxOccurrences, typeLabel, type TypeTable } from '../../lib/standard';
import { parseJson, stringifyJson } from '../../lib/json';
import type { Draft, EntryRef } from '../../lib/drafts';
import type { BlockField, Choice, HeaderFieldSpec, Issue, RenderedMessage, StructureEntry, TagSpec } from '../../lib/types';
import { errorText } from '../../lib/bridge';

// ---------------------------------------------------------------------------------------------
// Reading block 4 of a rendered message: the render lists its fields as the engine's validation
// reads them, so a value line that looks like a field stays a line of its own field.

/** True when the field at `index` is the narrative of a statement line. */
export function isNarrativeAt(fields: readonly BlockField[], index: number): boolean {
  return fields[index]?.line !== undefined;
}

/** The tag name a field is an occurrence of: "61+86" for a statement line's narrative. */
function tagNameOf(field: BlockField): string {
  return field.line !== undefined ? '61+86' : field.tag;
}

/**
 * The text of occurrence n (from 0) of a tag in the rendered block 4, its lines joined with a line
 * feed; empty when the render has no such occurrence. The 86 of statement line n is occurrence n
 * of "61+86" and never an occurrence of the closing 86.
 */
export function occurrenceValue(fields: readonly BlockField[], tag: string, n: number): string {
  const field = fields.find((f) => f.occurrence === n && tagNameOf(f) === tag);
  return field ? field.text.replaceAll('\r\n', '\n') : '';
}

/**
 * The findings a panel shows. An 86 finding belongs to the statement lines' panel when it names a
 * component of the statement lines' narrative or sits at a narrative position, else to the
 * closing 86.
 */
export function panelIssues(
  issues: readonly Issue[],
  fields: readonly BlockField[],
  tag: string,
  schemas: ReadonlyMap<string, Pick<TagSpec, 'components'>>,
): Issue[] {
  const narrativeKeys = new Set(schemas.get('61+86')?.components.map((component) => component.key));
  const narrative = (issue: Issue) =>
    issue.tag === '86' &&
    (narrativeKeys.has(issue.component ?? '') || (typeof issue.field === 'number' && isNarrativeAt(fields, issue.field)));
  if (tag === '61') return issues.filter((issue) => issue.tag === '61' || narrative(issue));
  if (tag === '86') return issues.filter((issue) => issue.tag === '86' && !narrative(issue));
  return issues.filter((issue) => issue.tag === tag);
}

// ---------------------------------------------------------------------------------------------
// Panels, adding and removing

export interface PanelEntry {
  tag: string;
  schema: TagSpec;
  rows: number;
}

/**
 * One panel per tag of the draft, in order; the narrative shows inside the 61 panel. Statement
 * lines are its rows; a tag the type takes more than once (as a floor limit or forward balances)
 * has a row for each of its fields.
 */
export function panelList(draft: Pick<Draft, 'tags' | 'lines'>, schemas: ReadonlyMap<string, TagSpec>, structure: readonly StructureEntry[]): PanelEntry[] {
  const panels: PanelEntry[] = [];
  const seen = new Set<string>();
  for (const tag of draft.tags) {
    if (tag === '61+86' || seen.has(tag)) continue;
    seen.add(tag);
    const schema = schemas.get(tag);
    if (!schema) continue;
    let rows = 1;
    if (tag === '61') rows = draft.lines;
    else if (maxOccurrences(structure, tag) > 1) rows = draft.tags.filter((t) => t === tag).length;
    panels.push({ tag, schema, rows });
  }
  return panels;
}

function timesIn(tags: readonly string[], options: readonly string[]): number {
  return tags.filter((tag) => options.includes(tag)).length;
}

/** The tags "Add a field…" offers, with their labels, in structure order. */
export function addOffer(tags: readonly string[], structure: readonly StructureEntry[], schemas: ReadonlyMap<string, Pick<TagSpec, 'name'>>): Choice[] {
  const offer: Choice[] = [];
  for (const position of structure) {
    if (timesIn(tags, position.options) >= position.max) continue;
    for (const tag of position.options) {
      // A narrative needs a statement line to belong to.
      if (tag === '61+86') {
        if (tags.includes('61')) offer.push({ value: tag, label: '86 for each statement line' });
        continue;
      }
      offer.push({ value: tag, label: `${tag}: ${schemas.get(tag)?.name ?? ''}` });
    }
  }
  return offer;
}

/** Whether a panel may be removed: never in entry mode, nor a lone mandatory single-option tag. */
export function canRemove(tags: readonly string[], structure: readonly StructureEntry[], tag: string, entryMode: boolean): boolean {
  if (entryMode) return false;
  const position = structure.find((p) => p.options.includes(tag));
  if (!position) return true;
  const locked = position.presence === 'M' && position.options.length === 1;
  return !(locked && timesIn(tags, [tag]) <= 1);
}

/**
 * The tags and lines after removing a panel (its last field, for a tag the type takes more than
 * once); the fields stay so that the tag returns as it was.
 */
export function removeTag(tags: readonly string[], lines: number, tag: string, structure: readonly StructureEntry[]): { tags: string[]; lines: number } {
  if (maxOccurrences(structure, tag) > 1) {
    const last = tags.lastIndexOf(tag);
    return { tags: tags.filter((_, i) => i !== last), lines };
  }
  if (tag === '61') return { tags: tags.filter((t) => t !== '61' && t !== '61+86'), lines: 0 };
  return { tags: tags.filter((t) => t !== tag), lines };
}

/** The lines after adding a tag: a statement line added to a draft without lines gets one. */
export function linesAfterAdd(tag: string, lines: number): number {
  return tag === '61' && lines === 0 ? 1 : lines;
}

// ---------------------------------------------------------------------------------------------
// The head

export function editorHeading(entry: Pick<EntryRef, 'history' | 'id'> | undefined): string {
  return entry ? `Advanced edit · ${entry.history} · entry ${entry.id}` : 'Message editor';
}

export function editorSubtitle(spec: TypeTable, draft: Pick<Draft, 'mt' | 'template'> | undefined, path: string | undefined): string {
  if (!draft) return '';
  let text = typeLabel(spec, draft.mt);
  if (draft.template) text += ` · ${draft.template}`;
  if (path) text += ` · ${path.slice(path.lastIndexOf('/') + 1)}`;
  return text;
}

/** The header inputs by the block of the FIN text each field sits in. */
export function headerGroups<T extends Pick<HeaderFieldSpec, 'block'>>(header: readonly T[]): { block1: T[]; block2: T[] } {
  return { block1: header.filter((field) => field.block === 1), block2: header.filter((field) => field.block === 2) };
}

/** A header input is flagged by a finding without a position that names its key. */
export function headerFlagged(issues: readonly Issue[], key: string): boolean {
  return issues.some((issue) => issue.field === null && issue.tag === key);
}

export const CONTEXT_DATE_REASON = 'Choose a context date: the message takes its dates from it.';

/**
 * Why a draft cannot be rendered with the context as it stands: an emptied (or otherwise
 * unreadable) context date, which the engine would refuse with a text about its arguments.
 */
export function contextProblem(context: { date: string }): string | undefined {
  return dateInput(context.date) === undefined ? CONTEXT_DATE_REASON : undefined;
}

/** The built-in values of a draft: the context as the engine reads it, for the link dialog. */
export function messageTypeNumber(mt: string): string {
  return mt.startsWith('MT') ? mt.slice(2) : mt;
}

// ---------------------------------------------------------------------------------------------
// Opening and saving

export const OPEN_TITLE = 'Open a SWIFT message (FIN text or Dastrel XML)';
export const SAVE_TITLE = 'Save message';

export function draftCopyPath(path: string): string {
  return `${path}.quorvane.json`;
}

export function suggestedName(draft: Pick<Draft, 'mt' | 'template'>): string {
  return `${draft.template || draft.mt}.txt`;
}

export function isXmlTarget(path: string): boolean {
  return path.toLowerCase().endsWith('.xml');
}

/** The draft copy's text: indented by two, keys in the draft's own order, no final line break. */
export function draftCopyText(draft: Draft): string {
  return stringifyJson(draft, 2);
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/** The message types and tag names of the engine's `spec` answer. */
export interface KnownNames {
  types: ReadonlySet<string>;
  tags: ReadonlySet<string>;
}

/**
 * Reads a draft copy, checking its shape as the engine would read it: a message type, tag names,
 * a whole number of lines, fields of text or expression; absent optional keys take the engine's
 * defaults. A copy of the wrong shape would break every render and panel, so it is refused.
 */
export function readDraftCopy(text: string, known: KnownNames): { draft: Draft } | { error: string } {
  let value: unknown;
  try {
    value = parseJson(text);
  } catch (error) {
    return { error: errorText(error) };
  }
  if (!isObject(value)) return { error: 'the draft copy is not an object' };
  const { mt, tags, fields } = value;
  if (typeof mt !== 'string' || !known.types.has(mt)) return { error: `"mt" is not a message type` };
  if (!Array.isArray(tags) || tags.some((tag) => typeof tag !== 'string' || !known.tags.has(tag))) return { error: `"tags" is not a list of tag names` };
  // An absent optional key takes the engine's default; a null one the engine refuses.
  const optional = (key: string, fallback: unknown) => (value[key] === undefined ? fallback : value[key]);
  const lines = optional('lines', 0);
  if (typeof lines !== 'number' || !Number.isSafeInteger(lines) || lines < 0) return { error: `"lines" is not a whole number` };
  if (!isObject(fields)) return { error: `"fields" is not an object of field values` };
  for (const [key, field] of Object.entries(fields)) {
    const ok =
      isObject(field) &&
      Object.entries(field).every(([part, item]) => (part === 'text' || part === 'expr') && typeof item === 'string');
    if (!ok) return { error: `field "${key}" is neither text nor an expression` };
  }
  const template = optional('template', '');
  if (typeof template !== 'string') return { error: `"template" is not a text` };
  const autoBalance = optional('autoBalance', false);
  if (typeof autoBalance !== 'boolean') return { error: `"autoBalance" is not true or false` };
  return { draft: { ...value, mt, tags: tags as string[], lines, fields: fields as Record<string, unknown>, template, autoBalance } };
}

export interface OpenSteps {
  readText(path: string): Promise<string>;
  openText(text: string, path: string): Promise<void>;
  useCopy(draft: Draft, path: string): void;
  known: KnownNames;
}

/**
 * Opens a message file: its draft copy when one lies beside it, else the message itself. Answers
 * the status line's text; a failure leaves the draft as it was.
 */
export async function openMessageFile(path: string, steps: OpenSteps): Promise<string> {
  let copy: string | undefined;
  try {
    copy = await steps.readText(draftCopyPath(path));
  } catch {
    copy = undefined; // no draft copy: the message itself is read
  }
  try {
    if (copy !== undefined) {
      const read = readDraftCopy(copy, steps.known);
      if ('error' in read) throw read.error;
      steps.useCopy(read.draft, path);
    } else {
      await steps.openText(await steps.readText(path), path);
    }
  } catch (error) {
    return `Cannot open ${path}: ${errorText(error)}`;
  }
  return `Opened ${path}`;
}

export interface SaveSteps {
  /** The render of the draft as it is now: the fresh render, or the failure's text. */
  renderNow(): Promise<RenderedMessage | { failed: string }>;
  lastGood: RenderedMessage | undefined;
  toXml(fin: string): Promise<string>;
  writeText(path: string, text: string): Promise<void>;
}

/**
 * Writes the message and its draft copy to `target`. The message is the render of the draft as it
 * is when Save is pressed; only when that render fails is the last good message written, and the
 * status says so. Answers the status line's text and whether the save happened.
 */
export async function saveMessage(target: string, draft: Draft, steps: SaveSteps): Promise<{ status: string; saved: boolean }> {
  const now = await steps.renderNow();
  const failed = 'failed' in now ? now.failed : undefined;
  const message = failed === undefined ? (now as RenderedMessage) : steps.lastGood;
  if (!message) return { status: `Save failed: ${failed}`, saved: false };
  try {
    const content = isXmlTarget(target) ? await steps.toXml(message.fin) : message.fin;
    await steps.writeText(target, content);
    await steps.writeText(draftCopyPath(target), draftCopyText(draft));
  } catch (error) {
    return { status: `Save failed: ${errorText(error)}`, saved: false };
  }
  if (failed !== undefined) {
    return { status: `Saved ${target} (the last message that rendered; the current draft does not render: ${failed})`, saved: true };
  }
  return { status: `Saved ${target}`, saved: true };
}

// The Templates page's rules: which tags a template may still take, how its lists are labelled,
// how templates are added, duplicated, renamed and removed, which choices survive a change, and
// the two pieces of engine work that race with the user: adding a tag (the engine sorts it into
// place while the user may go on editing) and the checks-and-sample chain (answers may come back
// out of order).
import { uniqueName } from '../../lib/format';
import { plainCopy, type Draft } from '../../lib/drafts';
import { LiveRequest } from '../../lib/live';
import type { DaysEdit } from '../../lib/tracking.svelte';
import type { AccountHistory, MessageTemplate, MessageTypeSpec, RenderedMessage, StructureEntry, TagSpec, Transaction, Workspace } from '../../lib/types';
import { errorText } from '../../lib/bridge';

export type { StructureEntry };

/** The structure of a type from its entry in the engine's `spec` answer; none without an entry. */
export function structureOf(entry: Pick<MessageTypeSpec, 'structure'> | undefined): StructureEntry[] {
  return entry?.structure ?? [];
}

/** The type's default tags from its entry in the engine's `spec` answer. */
export function defaultTagsOf(entry: Pick<MessageTypeSpec, 'defaultTags'> | undefined): string[] {
  return entry?.defaultTags ?? [];
}

/** The tag tables as far as these rules read them. */
type TagNames = ReadonlyMap<string, Pick<TagSpec, 'name'>>;

/**
 * The tags a template may still take, in structure order: a position that holds its maximum
 * offers nothing; otherwise each of its options, except that a position of at most one does not
 * offer an option the template already holds.
 */
export function availableTags(structure: readonly StructureEntry[], tags: readonly string[]): string[] {
  const offered: string[] = [];
  for (const position of structure) {
    const held = tags.filter((tag) => position.options.includes(tag)).length;
    if (held >= position.max) continue;
    for (const option of position.options) {
      if (position.max === 1 && tags.includes(option)) continue;
      if (!offered.includes(option)) offered.push(option);
    }
  }
  return offered;
}

/** The label of a tag in both lists: "86 per 61" for the narrative of a statement line, else "TAG_" and the tag. */
export function tagLabel(tag: string): string {
  return tag === '61+86' ? '86 per 61' : `TAG_${tag}`;
}

/** The tag's title from the standard's tag tables; empty when they have none. */
export function tagTitle(schemas: TagNames, tag: string): string {
  return schemas.get(tag)?.name ?? '';
}

/** The presence of the structure position that allows the tag; a tag outside the structure is optional. */
export function presenceOf(structure: readonly StructureEntry[], tag: string): 'M' | 'O' {
  const position = structure.find((entry) => entry.options.includes(tag));
  return position?.presence === 'M' ? 'M' : 'O';
}

export interface TagItem {
  tag: string;
  label: string;
  title: string;
}

export interface SelectedItem extends TagItem {
  presence: 'M' | 'O';
}

export function availableItems(structure: readonly StructureEntry[], tags: readonly string[], schemas: TagNames): TagItem[] {
  return availableTags(structure, tags).map((tag) => ({ tag, label: tagLabel(tag), title: tagTitle(schemas, tag) }));
}

/** One item per position of the template's tags, repeats shown separately. */
export function selectedItems(structure: readonly StructureEntry[], tags: readonly string[], schemas: TagNames): SelectedItem[] {
  return tags.map((tag) => ({ tag, label: tagLabel(tag), title: tagTitle(schemas, tag), presence: presenceOf(structure, tag) }));
}

/** The line shown when the engine finds no problem. */
export function followsLine(mt: string): string {
  return `Follows the ${mt} structure of SR 2025, in standard order.`;
}

/** The tab index of a list item: the chosen item (else the first) is the list's one tab stop. */
export function tabStop(chosen: number, index: number): 0 | -1 {
  return index === (chosen < 0 ? 0 : chosen) ? 0 : -1;
}

// Templates.

function allNames(ws: Pick<Workspace, 'templates'>): string[] {
  return ws.templates.map((template) => template.name);
}

/** A new template of a type: "{number}_new" made unique, with the type's default tags. */
export function newTemplate(ws: Pick<Workspace, 'templates'>, mt: string, defaultTags: readonly string[]): MessageTemplate {
  const base = `${mt.replace(/^MT/, '')}_new`;
  return { name: uniqueName(base, allNames(ws)), mt, description: '', tags: [...defaultTags] };
}

/** A copy of a template under its name followed by " copy", made unique. */
export function duplicateTemplate(ws: Pick<Workspace, 'templates'>, template: MessageTemplate): MessageTemplate {
  return { ...plainCopy(template), name: uniqueName(`${template.name} copy`, allNames(ws)) };
}

/**
 * The name a committed name field gives the template, or undefined when nothing changes: an
 * empty text, the current name or the name of any other template (of any type).
 */
export function renamedTo(text: string, current: string, ws: Pick<Workspace, 'templates'>): string | undefined {
  const name = text.trim();
  if (name === '' || name === current || allNames(ws).includes(name)) return undefined;
  return name;
}

/** Calls `visit` for every history entry that names the template. */
function entriesUsing(ws: Pick<Workspace, 'histories'>, name: string, visit: (entry: Transaction) => void): void {
  for (const history of ws.histories) {
    for (const day of history.days) {
      for (const entry of day.transactions) {
        if (entry.template === name) visit(entry);
      }
    }
  }
}

/** How many history entries name the template. */
export function entriesNaming(ws: Pick<Workspace, 'histories'>, name: string): number {
  let count = 0;
  entriesUsing(ws, name, () => count++);
  return count;
}

/**
 * Renames the template, in place, and every history entry that names it, through `changeDays`.
 * Answers the new name, or undefined when the rename rule refuses the text (nothing changes then).
 */
export function renameTemplate(
  ws: Workspace,
  template: MessageTemplate,
  text: string,
  changeDays: (history: AccountHistory, change: (edit: DaysEdit) => void) => void,
): string | undefined {
  const old = template.name;
  const name = renamedTo(text, old, ws);
  if (name === undefined) return undefined;
  for (const history of ws.histories) {
    const naming = history.days.filter((day) => day.transactions.some((entry) => entry.template === old));
    if (naming.length === 0) continue;
    changeDays(history, (edit) => {
      for (const day of naming) for (const entry of day.transactions) if (entry.template === old) edit.entry(day, entry).template = name;
    });
  }
  template.name = name;
  return name;
}

/** The question asked before a template is removed. */
export function removeQuestion(name: string, uses: number): string {
  return uses > 0 ? `${uses} history entries use "${name}". Remove it anyway?` : `Remove the template "${name}"?`;
}

/** The chosen template: the picked one while the type has it, else the type's first, else none. */
export function chosenName(names: readonly string[], picked: string | undefined): string | undefined {
  return picked !== undefined && names.includes(picked) ? picked : names[0];
}

/** A chosen position of the "Selected Tags": which template, which index, and the tag it showed. */
export interface PickedPosition {
  template: string;
  index: number;
  tag: string;
}

/** The chosen available tag while the current template is still offered it, else none. */
export function validTag(available: readonly string[], picked: string | undefined): string | undefined {
  return picked !== undefined && available.includes(picked) ? picked : undefined;
}

/**
 * The chosen position while it still shows the same tag of the same template, else none: after a
 * change of template or type, or a change that moved the tags, "<" must never remove another tag.
 */
export function validPosition(template: string | undefined, tags: readonly string[], picked: PickedPosition | undefined): PickedPosition | undefined {
  if (!picked || picked.template !== template) return undefined;
  return tags[picked.index] === picked.tag ? picked : undefined;
}

function sameTags(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((tag, i) => tag === b[i]);
}

/** Where an add reads and writes the tags of its template. */
export interface AddTarget {
  /** The template's tags now; undefined once the template is gone. */
  tags(): readonly string[] | undefined;
  /** Whether the structure still offers the tag to these tags. */
  offers(tags: readonly string[], tag: string): boolean;
  store(tags: string[]): void;
}

/**
 * Adds a tag: the engine sorts the tags with the new one into standard order, and its answer is
 * stored only when the tags are still those that were sent. An edit made meanwhile is not lost:
 * the current tags are sorted again with the tag. The add is dropped when the template is gone or
 * no longer offered the tag. Rejects with the engine's text; the tags are then unchanged.
 */
export async function addTag(target: AddTarget, tag: string, sortTags: (tags: string[]) => Promise<string[]>): Promise<void> {
  for (;;) {
    const base = target.tags();
    if (base === undefined || !target.offers(base, tag)) return;
    const sent = [...base];
    const sorted = await sortTags([...sent, tag]);
    const now = target.tags();
    if (now === undefined) return;
    if (sameTags(now, sent)) {
      target.store(sorted);
      return;
    }
  }
}

/** Removes the tag at a position; answers the tags without it. */
export function withoutPosition(tags: readonly string[], index: number): string[] {
  return tags.filter((_tag, i) => i !== index);
}

// Checks and sample.

/** What a chain works from: a snapshot of the template taken when the wait ended. */
export interface CheckRequest {
  mt: string;
  tags: string[];
  name: string;
}

export interface ChecksEngine {
  templateProblems(mt: string, tags: string[]): Promise<string[]>;
  newDraft(mt: string, tags: string[], template: string): Promise<Draft>;
  renderDraft(draft: Draft): Promise<RenderedMessage>;
}

/** What the page shows of the checks: each part kept until a newer answer replaces it. */
export interface ChecksShown {
  problems?: { mt: string; texts: string[] };
  sample?: RenderedMessage;
  problemsError?: string;
  sampleError?: string;
}

export const CHECKS_PAUSE_MS = 80;

/** A rejection's text as the page shows it. */
const asText = (error: unknown) => Promise.reject(errorText(error));

/**
 * The checks and sample of the chosen template: after a pause, the problems, then a new draft of
 * the template and its render. The calls of one chain run one after the other; an answer reaches
 * `show` only when no newer chain's answer is on screen. A rejection is shown as such and leaves
 * the previous problems or sample in place.
 */
export class TemplateChecks {
  // The chain waits on the problems request's pause; the sample is sent in the same breath.
  private readonly problems: LiveRequest<{ mt: string; texts: string[] }>;
  private readonly sample: LiveRequest<RenderedMessage>;

  constructor(
    private readonly engine: ChecksEngine,
    show: (change: Partial<ChecksShown>) => void,
  ) {
    this.problems = new LiveRequest(
      (problems) => show({ problems, problemsError: undefined }),
      (problemsError) => show({ problemsError }),
      CHECKS_PAUSE_MS,
    );
    this.sample = new LiveRequest(
      (sample) => show({ sample, sampleError: undefined }),
      (sampleError) => show({ sampleError }),
    );
  }

  /** The template changed: a chain for it runs once the changes pause. */
  changed(request: CheckRequest): void {
    this.problems.afterPause(() => void this.run(request));
  }

  /** No template is chosen: a chain still waiting is not run. */
  cancel(): void {
    this.problems.cancel();
  }

  /** Runs one chain now; settles when its last call has. */
  run(request: CheckRequest): Promise<void> {
    const { mt, tags, name } = request;
    const problems = this.problems.now(() => this.engine.templateProblems(mt, tags).then((texts) => ({ mt, texts }), asText));
    const chain = async () => {
      await problems.catch(() => undefined);
      return this.engine.renderDraft(await this.engine.newDraft(mt, tags, name));
    };
    return this.sample.now(() => chain().catch(asText)).then(
      () => undefined,
      () => undefined,
    );
  }

  dispose(): void {
    this.problems.dispose();
    this.sample.dispose();
  }
}

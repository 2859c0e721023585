// How a change of the workspace reaches the disk. Read this file to follow a save; it holds what
// a save is, from the parts of the workspace to the shell's answer.
//
//  1. The change tracking (`tracking.svelte.ts`) keeps the workspace's compact JSON text in parts:
//     the text around the list of histories, each history's text around its days, and each day's
//     text, or the day itself where it is unchanged since the file was loaded (`KeptDay`). A change
//     writes the text of the part it touched and tells the store.
//  2. The automatic save (`autosave.ts`) waits for the change's pause, then compares the newest
//     parts with the newest sent (`sameSaved`) and hands them, with the parts last saved, to
//     `ShellSaves.save`. It alone decides when: one save at a time, held while the page waits for
//     answers, tried again after a failure.
//  3. `ShellSaves.save` sends what changed: `saveWorkspaceChanges`, the `Changes` that `changesOf`
//     finds between the parts last saved and the newest, on the state the shell holds under a
//     label of this page's. The shell holds the parts of the workspace last loaded or saved
//     through it, under the label the page gave that state (`ShellSaves.load` gives the loaded
//     state one; every save gives its own). Where the shell holds another state (another window
//     saved, the workspace was reset) it answers false and writes nothing, and the workspace is
//     then saved whole, `saveWorkspace`, as it is where the page holds no parts.
//  4. The shell writes workspace.json whole from its parts, the very bytes a whole save writes,
//     and answers; where it first kept another program's version of the file aside, its answer
//     names where (`keptWarning`), and the banner shows it.
import { host, hostWithText } from './commands';
import { RawJson, SLOT } from './json';
import { readLoadAnswer } from './lazy-days';
import type { LoadAnswer, Workspace } from './types';

/**
 * A day that the change tracking has kept as it was when the tracking started (the workspace
 * just loaded), named without its text: the shell keeps the text of each day it loaded, so a
 * save names such a day by its place and nobody has to serialise the ten thousand entries of a
 * large history before its first save.
 */
export interface KeptDay {
  /** Its text as it was kept: none once the day has changed (it then compares unlike any text). */
  keptText(): string | undefined;
  /** The kept text where it is worked out already, without working it out. */
  knownText(): string | undefined;
  /** The text that a save that has to send it writes: as kept where known, else as it is now. */
  text(): string;
}

/** A day's part: its text, or a day named as kept. */
export type DayPart = string | KeptDay;

/**
 * The workspace's compact JSON text in the parts the change tracking keeps: the text around its
 * list of histories, each history's text around its list of days, and each day's text (or the
 * day itself where it is kept as loaded). The shell keeps the last saved workspace in the same
 * parts, so a save sends only the parts that changed and names every other by its place in the
 * last save.
 */
export interface HistoryParts {
  readonly around: readonly [string, string];
  readonly days: readonly DayPart[];
}

export interface WorkspaceParts {
  readonly around: readonly [string, string];
  readonly histories: readonly HistoryParts[];
}

/** What a save holds of the workspace: its whole text, or its parts where it has them. */
export type SavedForm = string | WorkspaceParts;

const wholeTexts = new WeakMap<WorkspaceParts, string>();

/** The whole text that the parts make up (worked out once for each parts). */
export function wholeText(form: SavedForm): string {
  if (typeof form === 'string') return form;
  let text = wholeTexts.get(form);
  if (text === undefined) {
    const histories = form.histories.map((history) => `${history.around[0]}[${history.days.map(dayText).join(',')}]${history.around[1]}`);
    text = `${form.around[0]}[${histories.join(',')}]${form.around[1]}`;
    wholeTexts.set(form, text);
  }
  return text;
}

function dayText(day: DayPart): string {
  return typeof day === 'string' ? day : day.text();
}

/** Whether two day parts are one day: a kept day is its kept text, or unlike any other day. */
function sameDay(a: DayPart, b: DayPart): boolean {
  if (a === b) return true;
  if (typeof a === 'string') return typeof b !== 'string' && b.keptText() === a;
  return typeof b === 'string' && a.keptText() === b;
}

/** Whether a form has a kept day whose kept text is lost: its whole text is then not what it stood for. */
function losesKeptText(form: SavedForm): boolean {
  if (typeof form === 'string') return false;
  return form.histories.some((history) => history.days.some((day) => typeof day !== 'string' && day.keptText() === undefined));
}

function sameAround(a: readonly [string, string], b: readonly [string, string]): boolean {
  return a[0] === b[0] && a[1] === b[1];
}

function sameHistory(a: HistoryParts, b: HistoryParts): boolean {
  return sameAround(a.around, b.around) && a.days.length === b.days.length && a.days.every((day, i) => sameDay(day, b.days[i]));
}

/**
 * Whether two forms are one workspace. Parts compare part by part (a day that did not change
 * keeps its very text, so most compare at once); a whole text, as loading leaves it, is compared
 * with the whole text of the parts.
 */
export function sameSaved(a: SavedForm, b: SavedForm): boolean {
  if (a === b) return true;
  if (typeof a === 'string' || typeof b === 'string') return !losesKeptText(a) && !losesKeptText(b) && wholeText(a) === wholeText(b);
  return (
    sameAround(a.around, b.around) &&
    a.histories.length === b.histories.length &&
    a.histories.every((history, i) => sameHistory(history, b.histories[i]))
  );
}

/** A part sent: its place in the last save, or its text. */
type Part = number | RawJson;

/**
 * The wire form of a change, the arguments of `saveWorkspaceChanges` besides its labels, which
 * the shell reads against the state it holds (its side: `apply_workspace_changes`):
 *   {"top": TOP, "histories": [HISTORY, ...]}
 * TOP is the workspace with an empty list of histories, or 0 where it is the last save's. Each
 * HISTORY is the place of a history of the last save kept as it is, or {"history": H, "days":
 * [DAY, ...]}: H the history with an empty list of days, or the place of the history of the last
 * save whose own part it is, and each DAY a day, or its place among the days of all histories of
 * the last save in order. A day is found by its text (a kept day by itself) wherever it stood, so
 * a day moved, a history renamed or reordered costs a number each.
 */
export interface Changes {
  top: Part;
  histories: Array<number | { history: Part; days: Part[] }>;
}

interface PartPlaces {
  /** A day by its text, or a kept day by itself. */
  days: Map<DayPart, number>;
  arounds: Map<string, number>;
}

const placesOf = new WeakMap<WorkspaceParts, PartPlaces>();

function aroundKey(around: readonly [string, string]): string {
  return `${around[0]}${SLOT}${around[1]}`;
}

function places(base: WorkspaceParts): PartPlaces {
  let found = placesOf.get(base);
  if (found === undefined) {
    found = { days: new Map(), arounds: new Map() };
    let at = 0;
    for (const [i, history] of base.histories.entries()) {
      const key = aroundKey(history.around);
      if (!found.arounds.has(key)) found.arounds.set(key, i);
      for (const day of history.days) {
        if (!found.days.has(day)) found.days.set(day, at);
        // A kept day is found by its text too where that is known already (a copy of it).
        const text = typeof day === 'string' ? undefined : day.knownText();
        if (text !== undefined && !found.days.has(text)) found.days.set(text, at);
        at++;
      }
    }
    placesOf.set(base, found);
  }
  return found;
}

/** A record's text with an empty list where its parts put the list's items. */
function withEmptyList(around: readonly [string, string]): RawJson {
  return new RawJson(`${around[0]}[]${around[1]}`);
}

/** What changed from `base` to `next`, as `saveWorkspaceChanges` takes it (see `Changes`). */
export function changesOf(base: WorkspaceParts, next: WorkspaceParts): Changes {
  const known = places(base);
  const histories = next.histories.map((history) => {
    const own = known.arounds.get(aroundKey(history.around));
    if (own !== undefined && sameHistory(history, base.histories[own])) return own;
    return {
      history: own ?? withEmptyList(history.around),
      days: history.days.map((day) => known.days.get(day) ?? new RawJson(dayText(day))),
    };
  });
  return { top: sameAround(base.around, next.around) ? 0 : withEmptyList(next.around), histories };
}

/** A fresh name for a saved state, unlike any other window's. */
function saveLabel(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/**
 * The workspace's text within the text of the host's load answer, `{"path":…,"warning":…,
 * "workspace":{…}}`: the host writes compact JSON with its keys in byte order, as the page writes
 * it back, so this is the text on disk that the automatic save compares with, without serialising
 * 18 MB again at start-up. The path and warning are strings, where a quote stands escaped, so the
 * first `,"workspace":` is the key. Were the texts ever to differ, a change reverted before its
 * save would be saved once, unchanged; nothing is lost.
 */
export function workspaceTextOf(answer: string): string | undefined {
  const key = ',"workspace":';
  const at = answer.indexOf(key);
  if (at < 0 || !answer.endsWith('}')) return undefined;
  return answer.slice(at + key.length, -1);
}

/**
 * The warning of a save's answer: where the shell kept another program's version of the
 * workspace file before saving over it (`{"warning": TEXT}`); none for the usual answers.
 */
export function keptWarning(answer: unknown): string | undefined {
  if (answer === null || typeof answer !== 'object' || !('warning' in answer)) return undefined;
  return typeof answer.warning === 'string' ? answer.warning : undefined;
}

/** The status line's text for a save that failed; its reason follows. */
export const SAVE_FAILED = 'Could not save the workspace: ';
/** The status line's text once a save lands after one that failed. */
export const SAVED = 'Workspace saved.';

/**
 * The status line once a save has landed: a line that still reports a failed save no longer
 * holds and says the workspace is saved; any other line (something said since) stays.
 */
export function statusAfterSave(status: string): string {
  return status.startsWith(SAVE_FAILED) ? SAVED : status;
}

/**
 * The page's side of the shell's saves: the label of the state the shell holds for this page,
 * and the requests that load, save and reset the workspace file with it.
 */
export class ShellSaves {
  /** The label under which the shell holds the state last loaded or saved here; none when it holds none of ours. */
  private held: string | undefined;

  /**
   * Loads the saved workspace, the shell holding its parts under a label of ours, so that the
   * first save may carry only what changed. Answers the load's answer, its days read when first
   * read (see `readLoadAnswer`), and the workspace's text on disk where the answer's text shows it.
   */
  async load(): Promise<{ answer: LoadAnswer; text: string | undefined }> {
    const label = saveLabel();
    const { value, text } = await hostWithText('loadWorkspace', { label }, (text) => readLoadAnswer(text) as LoadAnswer | undefined);
    this.held = label;
    return { answer: value, text: workspaceTextOf(text) };
  }

  /**
   * Writes `next` to disk: only what changed since `saved` when the shell still holds `saved`,
   * else the whole workspace (a change made before the loaded parts were known, after a reset,
   * or after another window's save or load; the shell then refuses the changes). A failed write
   * rejects and leaves the shell's state as it was, so the next save again sends everything since
   * `saved`. Answers where another program's version of the file was kept aside, if it was.
   */
  async save(next: SavedForm, saved: SavedForm): Promise<string | undefined> {
    const label = saveLabel();
    if (typeof next !== 'string' && typeof saved !== 'string' && this.held !== undefined) {
      const written = await host('saveWorkspaceChanges', { base: this.held, label, ...changesOf(saved, next) });
      const warning = keptWarning(written);
      if (written === true || warning !== undefined) {
        this.held = label;
        return warning;
      }
    }
    const answer = await host('saveWorkspace', { workspace: new RawJson(wholeText(next)), label });
    this.held = label;
    return keptWarning(answer);
  }

  /**
   * Writes the sample workspace over the file and answers it. The shell holds no parts of it,
   * so the next save goes whole.
   */
  async reset(): Promise<{ workspace: Workspace; warning: string | undefined }> {
    const answer = await host('resetWorkspace');
    this.held = undefined;
    const warning = keptWarning(answer);
    const workspace = warning === undefined ? (answer as Workspace) : (answer as { workspace: Workspace }).workspace;
    return { workspace, warning };
  }
}

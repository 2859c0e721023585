// The Validator's rules: when a text is worth sending, how the re-check waits and which answer it
// shows, which message stays selected, and how each message reads in the table and under
// "Checks". The page only wires these to the text area and the engine.
import { errorText } from '../../lib/bridge';
import { nextTask } from '../../lib/idle';
import { jsonArrayItemTexts, jsonArrayPieceItems, parseJson, RawJson } from '../../lib/json';
import { LiveRequest } from '../../lib/live';
import type { FinMessage, Issue, Validated } from '../../lib/types';
import { counted } from '../../widgets/issues';

export const PLACEHOLDER = [
  'Paste one or more messages here, or drop files.',
  '',
  '{1:F01...}{2:O940...}{4:',
  ':20:...',
  '-}',
].join('\n');

export const RECHECK_MS = 150;

/** True when there is nothing to check: empty, or only white space. Stops at the first other character. */
export function isBlank(text: string): boolean {
  return !/\S/u.test(text);
}

/**
 * The arguments of `validate` for a text, the text already written as JSON: by the editor that
 * holds it where it can (without reading a text of megabytes out first), else by the plain
 * writer. The general writer goes through every value to keep large integers exact, which makes
 * it slow on one string of megabytes; a string holds no integer, so the plain writer gives the
 * same bytes at once.
 */
export function validateArgs(text: string | TextSource): { text: RawJson } {
  if (typeof text === 'string') return { text: new RawJson(JSON.stringify(text)) };
  return { text: text.jsonParts ? RawJson.ofParts(text.jsonParts()) : new RawJson(JSON.stringify(text.read())) };
}

/** What a message's row in the table shows. */
export interface ValidatedRow {
  type: string;
  reference: string;
  badges: ResultBadge[];
}

/**
 * One message of a `validate` answer, kept as its JSON text and read the first time something
 * shows it: the answer for thousands of pasted messages is tens of megabytes, and the page shows
 * a screenful of rows and one message's findings at a time.
 */
export class ValidatedText {
  private value: Validated | undefined;
  private summary: ValidatedRow | undefined;

  constructor(readonly json: string) {}

  /** The message as the engine read it, with its findings. */
  get read(): Validated {
    this.value ??= parseJson(this.json) as Validated;
    return this.value;
  }

  /** Its row in the table. */
  get row(): ValidatedRow {
    if (!this.summary) {
      const { message, issues } = this.read;
      this.summary = { type: typeLabel(message), reference: reference(message), badges: resultBadges(issues) };
    }
    return this.summary;
  }
}

/** How long one slice of cutting an answer apart may hold the page: well inside a frame. */
export const ANSWER_SLICE_MS = 8;

/**
 * The messages of a `validate` answer's JSON text, whole or in the pieces it came in, each read
 * only when it is shown. Cut apart a slice at a time, `pause` awaited between slices: the answer
 * for thousands of messages is tens of megabytes, and cutting it apart at once would hold a key
 * typed meanwhile for several frames.
 */
export async function validatedTexts(
  answer: string | readonly string[],
  pause: () => Promise<void> = nextTask,
  clock: () => number = () => performance.now(),
): Promise<ValidatedText[]> {
  const texts: ValidatedText[] = [];
  let sliceEnd = clock() + ANSWER_SLICE_MS;
  for (const text of typeof answer === 'string' ? jsonArrayItemTexts(answer) : jsonArrayPieceItems(answer)) {
    texts.push(new ValidatedText(text));
    if (clock() < sliceEnd) continue;
    await pause();
    sliceEnd = clock() + ANSWER_SLICE_MS;
  }
  return texts;
}

/** A text as the editor holds it: whether it is blank, known at once; its characters, read on demand. */
export interface TextSource {
  blank(): boolean;
  read(): string;
  /**
   * Its characters written as a JSON string, in the parts it is joined from, where the holder can
   * give them cheaper than `read`; a request of megabytes is sent in pieces cut from them.
   */
  jsonParts?(): readonly string[];
}

/**
 * Sends the text to be checked after a pause in typing and shows only the newest text's
 * answer. A blank text empties the answer at once and sends nothing; every change of the text
 * makes answers to earlier texts stale, so a slow answer never lands over a newer text. A text
 * of megabytes is read out of the editor once per pause, not once per keystroke.
 */
export class Recheck<T = Validated> {
  private readonly live: LiveRequest<T[]>;

  constructor(
    private readonly validate: (text: TextSource) => Promise<T[]>,
    private readonly show: (answer: T[]) => void,
    fail: (error: string) => void,
  ) {
    this.live = new LiveRequest(show, fail, RECHECK_MS);
  }

  changed(text: string | TextSource): void {
    this.live.drop();
    const source = typeof text === 'string' ? { blank: () => isBlank(text), read: () => text } : text;
    if (source.blank()) {
      this.show([]);
      return;
    }
    this.live.later(() => this.validate(source));
  }

  dispose(): void {
    this.live.dispose();
  }
}

/** The selected position after a new answer: kept while inside it, else the first message. */
export function keptPosition(position: number, count: number): number {
  return position >= 0 && position < count ? position : 0;
}

/** "MT" and the header's message type; "MT" alone when the header lacks one. */
export function typeLabel(message: Pick<FinMessage, 'header'>): string {
  return `MT${message.header?.MessageType ?? ''}`;
}

/** The value of the message's first field 20, empty when it has none. */
export function reference(message: Pick<FinMessage, 'fields'>): string {
  return message.fields?.find((field) => field.tag === '20')?.value ?? '';
}

export interface ResultBadge {
  kind: 'err' | 'ok' | 'warn';
  text: string;
}

/** The Result column: the errors (or "valid"), then the number of warnings when there are any. */
export function resultBadges(issues: readonly Issue[]): ResultBadge[] {
  let errors = 0;
  let warnings = 0;
  for (const issue of issues) {
    if (issue.severity === 'error') errors++;
    else if (issue.severity === 'warning') warnings++;
  }
  const badges: ResultBadge[] = [errors > 0 ? { kind: 'err', text: counted(errors, 'error') } : { kind: 'ok', text: 'valid' }];
  if (warnings > 0) badges.push({ kind: 'warn', text: String(warnings) });
  return badges;
}

/** The legend of the findings: the message's position from 1 when the answer holds several. */
export function checksLegend(count: number, position: number): string {
  return count > 1 ? `Checks · message ${position + 1}` : 'Checks';
}

/** Positions (0-based) of the block-4 fields that an error finding points at. */
export function errorFields(issues: readonly Issue[]): Set<number> {
  const positions = new Set<number>();
  for (const issue of issues) {
    if (issue.severity === 'error' && typeof issue.field === 'number') positions.add(issue.field);
  }
  return positions;
}

/** Texts of several files or drops as one text, CR LF between them, in the given order. */
export function joinTexts(texts: readonly string[]): string {
  return texts.join('\r\n');
}

export function loadedStatus(files: number): string {
  return `Loaded ${files} ${files === 1 ? 'file' : 'files'}`;
}

/** What a drop replaces the text with: the files' contents when it carries files, else its plain text. */
export async function droppedText(
  files: readonly { text(): Promise<string> }[],
  plain: string,
): Promise<string> {
  if (files.length === 0) return plain;
  return joinTexts(await Promise.all(files.map((file) => file.text())));
}

export interface OpenFilesSteps {
  pickFiles(): Promise<string[]>;
  readText(path: string): Promise<string>;
  /** Replaces the text being checked. */
  setText(text: string): void;
}

/**
 * "Open files…": the files chosen, read, and their texts joined in place of the text. Answers the
 * status text, or nothing when the choice was cancelled; when any file cannot be read the text
 * stays as it was.
 */
export async function openFiles(steps: OpenFilesSteps): Promise<string | undefined> {
  const paths = await steps.pickFiles();
  if (paths.length === 0) return undefined;
  try {
    const texts = await Promise.all(paths.map((path) => steps.readText(path)));
    steps.setText(joinTexts(texts));
    return loadedStatus(paths.length);
  } catch (error) {
    return errorText(error);
  }
}

// The Message Editor's live render: after a pause in editing, or at once when Save needs the
// message as it is, the draft (or the history entry) is rendered and only the newest answer
// shown. A context the engine would refuse is reported without asking it.
import type { Draft, EntryRef } from '../../lib/drafts';
import { errorText } from '../../lib/bridge';
import { stringifyJson } from '../../lib/json';
import { LiveRequest } from '../../lib/live';
import type { Integer, RenderedMessage } from '../../lib/types';
import { contextProblem } from './editor';

export const RENDER_PAUSE_MS = 90;

/** What a render gave: the message, or the text of why there is none. */
export type RenderOutcome = RenderedMessage | { failed: string };

/**
 * The render request for the draft as it is now: the engine's answer on its way, the reason it
 * cannot be asked (`failed`), or nothing when there is no draft.
 */
export type RenderAsk = () => Promise<RenderedMessage> | { failed: string } | undefined;

/** What a render reads from the editor's session. */
export interface RenderSession {
  draft: Draft | undefined;
  entry: EntryRef | undefined;
  editorContext: { date: string };
  draftRow: number;
  draftSeed: Integer;
}

/** What a render reads from the store. */
export interface RenderWorkspace {
  ws: { parameters: unknown[]; settings: { trailer: boolean } };
  /** The whole workspace as a request argument. */
  workspaceArg(): unknown;
}

/**
 * The render request of the session as it stands: a history entry renders in its workspace with
 * the entry's own fields, and needs no context; a draft renders in the editor's context, which
 * must be one the engine reads. `plain` copies live state into plain data for the request.
 */
export function renderAsk(
  session: RenderSession,
  store: RenderWorkspace,
  plain: <T>(value: T) => T,
  engine: (command: 'renderEntry' | 'renderDraft', args: Record<string, unknown>) => Promise<RenderedMessage>,
): RenderAsk {
  return () => {
    const current = session.draft;
    if (!current) return undefined;
    const ref = session.entry;
    const problem = ref ? undefined : contextProblem(session.editorContext);
    if (problem !== undefined) return { failed: problem };
    return ref
      ? engine('renderEntry', {
          workspace: store.workspaceArg(),
          environment: ref.environment,
          user: ref.user,
          account: ref.account,
          history: ref.history,
          id: ref.id,
          fields: plain(current.fields),
        })
      : engine('renderDraft', draftRenderArgs(current, session, store, plain));
  };
}

/** The arguments of a draft's render in the editor's context. */
export function draftRenderArgs(draft: Draft, session: RenderSession, store: RenderWorkspace, plain: <T>(value: T) => T): Record<string, unknown> {
  return {
    draft: plain(draft),
    context: plain(session.editorContext),
    parameters: plain(store.ws.parameters),
    row: session.draftRow,
    seed: session.draftSeed,
    trailer: store.ws.settings.trailer,
  };
}

/** Whether two pieces of plain JSON data (objects, arrays, texts, numbers) are equal. */
export function jsonEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!jsonEqual(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  let count = 0;
  for (const key in right) {
    if (!Object.hasOwn(right, key)) continue;
    count++;
    if (!Object.hasOwn(left, key) || !jsonEqual(left[key], right[key])) return false;
  }
  return count === Object.keys(left).length;
}

/**
 * `previous` when `next` equals it; else `next`, a list with each item that equals the item at
 * its place in `previous` kept as that item. A part kept as the same object is one the page's
 * lists need not go over again. Compared without building anything, since mostly nothing changed.
 */
export function sharedWith<T>(previous: T | undefined, next: T): T {
  if (previous === undefined || jsonEqual(previous, next)) return previous ?? next;
  if (!Array.isArray(previous) || !Array.isArray(next)) return next;
  return next.map((item: unknown, i) => (i < previous.length && jsonEqual(previous[i], item) ? previous[i] : item)) as T;
}

/**
 * A new render with its findings, field errors and computed keys kept as the last render's
 * objects where it repeats them. Its values and block fields are taken as sent: each input reads
 * its own value, and going over thousands of them would cost more than it saves.
 */
export function repeatedFrom(previous: RenderedMessage | undefined, next: RenderedMessage): RenderedMessage {
  if (!previous) return next;
  const kept = { ...next, issues: sharedWith(previous.issues, next.issues), errors: sharedWith(previous.errors, next.errors) };
  if (next.computed) kept.computed = sharedWith(previous.computed, next.computed);
  return kept;
}

export class DraftRender {
  private readonly live: LiveRequest<RenderedMessage>;
  private started = false;

  constructor(
    private readonly ask: RenderAsk,
    show: (answer: RenderedMessage) => void,
    private readonly fail: (error: string) => void,
  ) {
    this.live = new LiveRequest(show, fail, RENDER_PAUSE_MS);
  }

  /**
   * A render is due: it is sent once editing has paused. The page's first goes out on the next
   * task instead (once the change in hand has been heard by everything that follows it), since
   * nothing is being typed and the page has nothing to show until it answers.
   */
  later(): void {
    const first = !this.started;
    this.started = true;
    this.live.afterPause(() => void this.now(), first ? 0 : undefined);
  }

  /** Forgets a render still waiting for its pause (the draft is gone). */
  cancel(): void {
    this.live.cancel();
  }

  /** Renders at once; answers the outcome whether or not a newer render is shown meanwhile. */
  now(): Promise<RenderOutcome> {
    const asked = this.ask();
    if (asked === undefined) {
      this.live.cancel();
      return Promise.resolve({ failed: 'there is no message' });
    }
    if ('failed' in asked) {
      // Newer than any answer still on its way: that answer must not replace the reason.
      this.live.drop();
      this.fail(asked.failed);
      return Promise.resolve(asked);
    }
    return this.live.now(() => asked).then(
      (answer) => answer,
      (error: unknown) => ({ failed: errorText(error) }),
    );
  }

  dispose(): void {
    this.live.dispose();
  }
}

/**
 * The latest draft render, kept against its request's text: a render follows from its request
 * alone (the seed makes its random values), so the editor shown again with nothing changed shows
 * the message without asking, where a 500-line statement's answer costs a round trip of hundreds
 * of milliseconds in the real window. A request with a file parameter is never kept, since the
 * render reads the file as it is then; a failed one is not kept either.
 */
export class KeptRender {
  private kept: { key: string; answer: Promise<RenderedMessage>; settled?: RenderedMessage } | undefined;

  ask(args: { parameters?: unknown }, send: () => Promise<RenderedMessage>): Promise<RenderedMessage> {
    if (readsFiles(args.parameters)) return send();
    const key = stringifyJson(args);
    if (this.kept?.key === key) return this.kept.answer;
    const entry: NonNullable<typeof this.kept> = { key, answer: send() };
    this.kept = entry;
    entry.answer.then(
      (answer) => (entry.settled = answer),
      () => {
        if (this.kept === entry) this.kept = undefined;
      },
    );
    return entry.answer;
  }

  /**
   * The kept answer to `args` when it has arrived: the page shown again draws the message and
   * the form's values at once, instead of drawing the form empty and then again a task later.
   */
  answered(args: { parameters?: unknown }): RenderedMessage | undefined {
    if (!this.kept?.settled || readsFiles(args.parameters)) return undefined;
    return this.kept.key === stringifyJson(args) ? this.kept.settled : undefined;
  }
}

function readsFiles(parameters: unknown): boolean {
  return Array.isArray(parameters) && parameters.some((parameter) => (parameter as { type?: unknown } | null)?.type === 'file');
}

const keptRenders = new WeakMap<object, KeptRender>();

/** The kept draft render for as long as `owner` (the interface's store) lives. */
export function keptRender(owner: object): KeptRender {
  let found = keptRenders.get(owner);
  if (!found) keptRenders.set(owner, (found = new KeptRender()));
  return found;
}

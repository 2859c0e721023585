// The one way from the interface to the native shell. Every shell call (the three application
// commands and the shell's dialog, opener and window services) travels through `invoke`, over a
// transport that tests can replace. A request is sent as JSON text and its answer read back
// without losing large integers; a failed call rejects with the shell's error text itself, a
// plain string.
import { nextTask } from './idle';
import { joinParts, parseJson, RawJson, stringifyJson, stringifyJsonParts } from './json';

/**
 * Carries one request to the shell: the command name and its named arguments, each already
 * written as JSON text, and (`parts`) for some of them the parts that text is joined from, which
 * a large request is better cut from than the text itself. Resolves with the answer envelope as
 * text: {"ok": VALUE} or {"error": "TEXT"}; a large answer may come as the pieces of that text,
 * in order.
 */
export type Transport = (
  command: string,
  payload: Record<string, string>,
  parts?: Readonly<Record<string, readonly string[]>>,
) => Promise<string | readonly string[]>;

/** An answer's text, its pieces joined. */
function whole(answer: string | readonly string[]): string {
  return typeof answer === 'string' ? answer : joinParts(answer);
}

interface NativeHandler {
  postMessage(message: string | RequestPiece): Promise<unknown>;
}

/** A piece of a large request: the request's number, the piece's place, its text, whether it is the last. */
export type RequestPiece = [number: number, index: number, text: string, last: boolean];

/**
 * The most characters of a request sent to the shell in one message. Sending a message copies
 * and converts its text in one stretch of the page's thread, so a request of megabytes goes in
 * pieces of this size, one task each, and keys typed meanwhile are answered between them. The
 * shell makes large answers into the page's strings in pieces of the same size (its `kPagePiece`):
 * the interface is built apart from the shell, so it keeps this copy, which the shell's
 * interface-copies test holds to the shell's.
 */
export const REQUEST_PIECE = 1 << 18;

/** Where the piece of `text` from `from` ends: at most `size` characters on, never inside a surrogate pair. */
export function pieceEnd(text: string, from: number, size: number): number {
  const end = Math.min(from + size, text.length);
  if (end === text.length || end - from < 2) return end;
  const last = text.charCodeAt(end - 1);
  return last >= 0xd800 && last <= 0xdbff ? end - 1 : end;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/**
 * The pieces of the text that `parts` join to, at most `size` characters each and never ending
 * between the two halves of a character. Parts are gathered into a piece as they come and only a
 * part longer than a piece's room is cut, so a text given in parts (see `RawJson`) is never laid
 * out whole: each piece is the only text copied, when it is sent.
 */
export function* requestPieces(parts: readonly string[], size = REQUEST_PIECE): Generator<string> {
  let piece = '';
  for (const part of parts) {
    for (let at = 0; at < part.length; ) {
      const rest = part.length - at;
      const room = size - piece.length;
      if (rest <= room) {
        piece += at === 0 ? part : part.slice(at);
        break;
      }
      // A piece that ends in a character's first half (a part may end so) leaves that half to
      // the next piece.
      const carried = piece.length > 0 && isHighSurrogate(piece.charCodeAt(piece.length - 1));
      if (piece.length > 0 && (rest <= size || room < 2) && !(carried && piece.length === 1)) {
        // The part fits a piece of its own, or this piece is full: the piece goes as it is.
        yield carried ? piece.slice(0, -1) : piece;
        piece = carried ? piece.slice(-1) : '';
        continue;
      }
      // The piece is filled from the part, which is cut only between characters.
      const end = pieceEnd(part, at, room);
      yield piece + part.slice(at, end);
      piece = '';
      at = end;
    }
  }
  yield piece;
}

/**
 * Sends a request in pieces (see `REQUEST_PIECE`, `requestPieces`); resolves with the answer to
 * its last piece, which is the request's. The shell answers the pieces before it with nothing,
 * or refuses the whole request at its last piece.
 */
export async function postInPieces(
  post: (message: RequestPiece) => Promise<unknown>,
  number: number,
  request: string | readonly string[],
  size = REQUEST_PIECE,
  pause: () => Promise<void> = nextTask,
): Promise<unknown> {
  const pieces = requestPieces(typeof request === 'string' ? [request] : request, size);
  let next = pieces.next();
  for (let index = 0; ; index++) {
    const piece = next.value as string;
    next = pieces.next();
    if (next.done) return post([number, index, piece, true]);
    post([number, index, piece, false]).catch(() => undefined);
    await pause();
  }
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, NativeHandler | undefined> };
    /** The large answers the shell handed to the web process, each taken once by its number, whole or in its pieces. */
    __quorvaneAnswers?: { take(number: number): string | undefined; takePieces?(number: number): string[] | undefined };
    /** A transport installed before the page starts (the end-to-end tests' shell), and its form that answers in pieces. */
    __quorvaneShell?: Transport;
    __quorvaneShellPieces?: Transport;
  }
}

const NO_SHELL = 'Quorvane must run inside its desktop application: the shell is not available';

/**
 * The desktop shell's channel: a WebKit message handler that answers each message. The handler
 * object is held here for the page's life, so nothing the web process does with `window.webkit`
 * afterwards changes where requests go.
 */
function nativeTransport(handler: NativeHandler): Transport {
  const post = handler.postMessage.bind(handler);
  let sentInPieces = 0;
  return async (command, payload, parts) => {
    // Put together by concatenation, which copies no argument: a text of megabytes is copied
    // once, as the message is sent; a request longer than a piece is sent in pieces cut from the
    // parts of its arguments where it has them.
    const request: string[] = [`{"command":${JSON.stringify(command)},"payload":{`];
    let length = request[0].length;
    let first = true;
    for (const [key, text] of Object.entries(payload)) {
      request.push(`${first ? '' : ','}${JSON.stringify(key)}:`);
      for (const part of parts?.[key] ?? [text]) request.push(part);
      length += key.length + 4 + text.length;
      first = false;
    }
    request.push('}}');
    const answer = length > REQUEST_PIECE ? await postInPieces(post, ++sentInPieces, request) : await post(joinParts(request));
    if (typeof answer === 'string') return answer;
    // A large answer is handed to the web process apart and kept there under a number, which is
    // what the shell answers with; its text is taken once, here, in the pieces it was made in.
    if (typeof answer === 'number') {
      const held = window.__quorvaneAnswers;
      const pieces = held?.takePieces ? held.takePieces(answer) : held?.take(answer);
      if (typeof pieces === 'string' || (Array.isArray(pieces) && pieces.every((piece) => typeof piece === 'string'))) return pieces;
    }
    throw new Error('the shell answered without text');
  };
}

function defaultTransport(): Transport {
  const handler = typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.quorvane;
  if (handler) return nativeTransport(handler);
  if (typeof window !== 'undefined' && typeof window.__quorvaneShellPieces === 'function') return window.__quorvaneShellPieces;
  if (typeof window !== 'undefined' && typeof window.__quorvaneShell === 'function') return window.__quorvaneShell;
  return () => Promise.reject(NO_SHELL);
}

let transport: Transport | undefined;
let shellTransport: Transport | undefined;

/** The shell's own transport, found on the first call and kept for the page's life. */
function pageTransport(): Transport {
  shellTransport ??= defaultTransport();
  return shellTransport;
}

/** Replaces the transport (tests); `undefined` goes back to the shell's own. */
export function setTransport(next: Transport | undefined): void {
  transport = next;
}

/** The text of a failure, whatever form it took: a shell error text, an Error or anything else. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Sends one shell command with named arguments; resolves with its answer. */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return envelopeValue<T>(whole(await send(command, args)));
}

/**
 * Under a test harness (which installs `window.__quorvaneTest` before the page starts), the
 * characters of arguments sent per command (`sentChars`), `host:NAME` for host commands: the benchmark reads
 * what a save carries over the channel from here.
 */
function countSent(command: string, args: Record<string, unknown>, payload: Record<string, string>): void {
  const hook =
    typeof window === 'undefined' ? undefined : (window as { __quorvaneTest?: { sentChars?: Record<string, number> } }).__quorvaneTest;
  if (hook === null || typeof hook !== 'object') return;
  const key = command === 'host' && typeof args.cmd === 'string' ? `host:${args.cmd}` : command;
  let size = 0;
  for (const text of Object.values(payload)) size += text.length;
  hook.sentChars ??= {};
  hook.sentChars[key] = (hook.sentChars[key] ?? 0) + size;
}

/** Sends one shell command with named arguments; resolves with the answer's envelope text. */
async function send(command: string, args: Record<string, unknown>): Promise<string | readonly string[]> {
  const payload: Record<string, string> = {};
  const parts: Record<string, readonly string[]> = {};
  for (const [key, value] of Object.entries(args)) {
    const written = stringifyJsonParts(value === undefined ? null : value);
    payload[key] = written.length === 1 ? written[0] : joinParts(written);
    if (written.length > 1) parts[key] = written;
  }
  countSent(command, args, payload);
  try {
    return await (transport ?? pageTransport())(command, payload, parts);
  } catch (error) {
    throw errorText(error);
  }
}

/** The value of an answer's envelope text; an error envelope throws its text. */
function envelopeValue<T>(text: string): T {
  let envelope: unknown;
  try {
    envelope = parseJson(text);
  } catch (error) {
    throw `the shell's answer could not be read: ${errorText(error)}`;
  }
  if (envelope !== null && typeof envelope === 'object') {
    if ('ok' in envelope) return (envelope as { ok: T }).ok;
    if ('error' in envelope) throw errorText((envelope as { error: unknown }).error);
  }
  throw "the shell's answer could not be read";
}

const OK_OPEN = '{"ok":';

/**
 * As `callEngine`, answering the value's JSON text unread: an answer of megabytes that the page
 * reads piece by piece is not built whole first. A failure rejects as `callEngine` does.
 */
export async function callEngineText(cmd: string, args?: unknown): Promise<string> {
  return answerValueText(whole(await send('engine', { cmd, args: args ?? null })));
}

/**
 * As `callEngineText`, the value's text in the pieces the answer came in (one piece where it
 * came whole): a reader that goes through an answer of megabytes a piece at a time never has
 * the web engine lay all of it out in one run of memory, one long stretch of the page's thread.
 */
export async function callEngineTexts(cmd: string, args?: unknown): Promise<readonly string[]> {
  const answer = await send('engine', { cmd, args: args ?? null });
  if (typeof answer !== 'string' && answer.length > 1) {
    const first = answer[0];
    const last = answer[answer.length - 1];
    if (first.startsWith(OK_OPEN) && last.endsWith('}')) return [first.slice(OK_OPEN.length), ...answer.slice(1, -1), last.slice(0, -1)];
  }
  return [answerValueText(whole(answer))];
}

/**
 * The value's text of an answer's envelope text, `{"ok":VALUE}`; an error envelope throws its
 * text. The one reader of the envelope: whoever reads an answer's text reads the value's.
 */
export function answerValueText(text: string): string {
  // The shell writes the envelope around the value's text as it stands; any other form is read.
  if (text.startsWith(OK_OPEN) && text.endsWith('}')) return text.slice(OK_OPEN.length, -1);
  return stringifyJson(envelopeValue(text));
}

// Engine requests whose answers the page is waiting for; the automatic save holds back while any are.
let engineWaits = 0;
let engineQuiet: Array<() => void> = [];

/** Runs an engine command; `args` null when the command takes none. */
export function callEngine<T = unknown>(cmd: string, args?: unknown): Promise<T> {
  return awaited(() => invoke<T>('engine', { cmd, args: args ?? null }));
}

/** As `callEngineText`, for an answer the page is waiting for: the automatic save holds back for it as for `callEngine`. */
export function callEngineAwaitedText(cmd: string, args?: unknown): Promise<string> {
  return awaited(() => callEngineText(cmd, args));
}

/** `send()`'s request, counted among those the page is waiting for until it settles. */
function awaited<T>(send: () => Promise<T>): Promise<T> {
  engineWaits++;
  const request = send();
  const settled = () => {
    if (--engineWaits > 0) return;
    const waiting = engineQuiet;
    engineQuiet = [];
    for (const wake of waiting) wake();
  };
  request.then(settled, settled);
  return request;
}

/** Resolves once no engine request is waiting for its answer. */
export function engineIdle(): Promise<void> {
  if (engineWaits === 0) return Promise.resolve();
  return new Promise((resolve) => engineQuiet.push(resolve));
}

/** Runs a host (workspace and file) command. */
export function callHost<T = unknown>(cmd: string, args?: unknown): Promise<T> {
  return invoke<T>('host', { cmd, args: args ?? null });
}

/**
 * As `callHost`, with the value's JSON text beside the value: a large answer whose text is wanted
 * too need not be serialised again. `read`, where given, reads the value from that text its own
 * way; where it answers nothing, the answer is read whole.
 */
export async function callHostWithText<T = unknown>(
  cmd: string,
  args?: unknown,
  read?: (text: string) => T | undefined,
): Promise<{ value: T; text: string }> {
  const answer = whole(await send('host', { cmd, args: args ?? null }));
  const text = answerValueText(answer);
  return { value: read?.(text) ?? envelopeValue<T>(answer), text };
}

export interface AppInfo {
  dataDir: string;
  outputDir: string;
  version: string;
}

export function fetchAppInfo(): Promise<AppInfo> {
  return invoke<AppInfo>('app_info');
}

export { RawJson };

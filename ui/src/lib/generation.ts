// Generation runs: ask the engine for the messages of a selection, have the host write them,
// then record which entries were generated. The rules are plain functions over plain data so
// that the store only wires them to its members.
import { accountKey, findAccount } from './accounts';
import type { Account, Generated, GenerateResult, GenerationReport, Integer, Issue, Workspace } from './types';
import { errorText } from './bridge';

/** Ids compare by their digits, so a number and a BigInt of one value are one id. */
export function sameId(a: Integer, b: Integer): boolean {
  return String(a) === String(b);
}

/** The largest entry id the workspace reader takes: 2^64 − 1. */
export const LARGEST_ID = 18446744073709551615n;
const MAX_SAFE_ID = BigInt(Number.MAX_SAFE_INTEGER);

/**
 * Hands out entry ids no entry of a history has: counting up from the highest id, and, once that
 * would pass the largest id the workspace holds, the lowest free ones (an id beyond it would
 * make every later save of the workspace fail).
 */
export class FreshIds {
  private readonly taken = new Set<string>();
  private highest = -1n;
  private low = 0n;

  constructor(ids: Iterable<Integer>) {
    for (const id of ids) this.take(id);
  }

  /** Marks an id as in use. */
  take(id: Integer): void {
    this.taken.add(String(id));
    const value = BigInt(id);
    if (value > this.highest) this.highest = value;
  }

  has(id: Integer): boolean {
    return this.taken.has(String(id));
  }

  next(): Integer {
    let value = this.highest + 1n;
    if (value > LARGEST_ID) {
      while (this.taken.has(String(this.low))) this.low++;
      value = this.low;
    }
    const id = value <= MAX_SAFE_ID ? Number(value) : value;
    this.take(id);
    return id;
  }
}

/** Every entry id of a history, days in stored order. */
export function* historyIds(history: { days: readonly { transactions: readonly { id: Integer }[] }[] } | undefined): Generator<Integer> {
  for (const day of history?.days ?? []) for (const entry of day.transactions) yield entry.id;
}

/**
 * A list of generated ids kept outside deep reactive state. Svelte proxies only plain arrays, so
 * such a list, its length and its ids read at the cost of plain data: marking a thousand accounts
 * does not make and follow a reactive value per id. It is never changed in place: every change of
 * the marks puts a new list in the account's `used`, which is what readers and the change
 * tracking follow.
 */
class MarkedIds extends Array<Integer> {
  // What map, filter or slice make of it is an ordinary array again.
  static get [Symbol.species]() {
    return Array;
  }
}

/** `ids`, a plain array that is nobody else's, made a list of marks to put in an account's `used`. */
function markedIds(ids: Integer[]): Integer[] {
  return Object.setPrototypeOf(ids, MarkedIds.prototype) as Integer[];
}

/**
 * Records each message's entry id in its account's `used` list, once. A message whose account
 * is no longer in the workspace (renamed or removed during the run) is skipped. A run may mark
 * thousands of entries across a thousand accounts in the reactive workspace: each account is
 * looked up once and its list is read once and replaced once, so the cost follows the messages,
 * not messages times accounts.
 */
export function markUsed(ws: Workspace, messages: readonly Pick<Generated, 'environment' | 'user' | 'account' | 'id'>[]): void {
  const accounts = new AccountIndex(ws);
  const marked = new Map<Account, Integer[]>();
  for (const message of messages) {
    const account = accounts.find(message.environment, message.user, message.account);
    if (!account) continue;
    let ids = marked.get(account);
    if (!ids) marked.set(account, (ids = []));
    ids.push(message.id);
  }
  for (const [account, ids] of marked) {
    const had = [...(account.used ?? [])];
    const seen = new Set(had.map(String));
    const before = had.length;
    for (const id of ids) {
      const text = String(id);
      if (seen.has(text)) continue;
      seen.add(text);
      had.push(id);
    }
    if (had.length > before || account.used === undefined) account.used = markedIds(had);
  }
}

/** Finds accounts as `findAccount` does, reading each user's accounts once. */
class AccountIndex {
  /** Environment name, then user name, then account key; none where the user is not there. */
  private readonly environments = new Map<string, Map<string, Map<string, Account> | undefined>>();

  constructor(private readonly ws: Workspace) {}

  find(environment: string, user: string, key: string): Account | undefined {
    let users = this.environments.get(environment);
    if (!users) this.environments.set(environment, (users = new Map()));
    if (!users.has(user)) users.set(user, this.read(environment, user));
    return users.get(user)?.get(key);
  }

  private read(environment: string, user: string): Map<string, Account> | undefined {
    const found = this.ws.environments.find((env) => env.name === environment)?.users.find((u) => u.name === user);
    if (!found) return undefined;
    const accounts = new Map<string, Account>();
    // The first account of a key is the one found, as `findAccount` finds it.
    for (const account of found.accounts) {
      const key = accountKey(account);
      if (!accounts.has(key)) accounts.set(key, account);
    }
    return accounts;
  }
}

export function resetUsed(accounts: readonly Account[]): void {
  for (const account of accounts) account.used = markedIds([]);
}

/** Toggles one id in the account's `used` list (appended when absent), in a new list. */
export function toggleUsed(account: Account, id: Integer): void {
  const used = [...(account.used ?? [])];
  const at = used.findIndex((entry) => sameId(entry, id));
  if (at >= 0) used.splice(at, 1);
  else used.push(id);
  account.used = markedIds(used);
}

export function errorCount(issues: readonly Issue[]): number {
  return issues.filter((issue) => issue.severity === 'error').length;
}

export function buildReport(result: GenerateResult, folder: string, written: number): GenerationReport {
  return {
    result,
    folder,
    written,
    invalid: result.messages.filter((message) => errorCount(message.issues) > 0).length,
  };
}

export interface RunSteps {
  /** The engine's `generate` for the selection. */
  generate(): Promise<GenerateResult>;
  /** The host's `writeGenerated`: the folder it wrote to and the number of files. */
  write(messages: Generated[]): Promise<{ folder: string; count: number }>;
  /** The output folder setting as it stands now. */
  outputFolder(): string;
  markUsed(messages: Generated[]): void;
}

export type RunOutcome =
  | { status: string; report: GenerationReport }
  | { status: string; report?: undefined };

export const FULL_PATH_HINT = 'give a full path, starting with /. A relative one would land wherever the application was started.';

/** A folder typed without a leading "/" (a blank one means the default folder and is none). */
export function isRelativeFolder(folder: string): boolean {
  const trimmed = folder.trim();
  return trimmed !== '' && !trimmed.startsWith('/');
}

/**
 * One generation run after the engine and the host have been asked: the status line and the
 * report. Nothing is marked unless every file was written. An output folder that is no full path
 * is refused before anything is generated.
 */
export async function runGeneration(steps: RunSteps): Promise<RunOutcome> {
  if (isRelativeFolder(steps.outputFolder())) return { status: `Generation failed: Output folder: ${FULL_PATH_HINT}` };
  try {
    const result = await steps.generate();
    if (result.messages.length === 0) {
      return {
        status: result.notes[0] ?? 'Nothing to generate',
        report: buildReport(result, steps.outputFolder(), 0),
      };
    }
    const written = await steps.write(result.messages);
    steps.markUsed(result.messages);
    const s = written.count === 1 ? '' : 's';
    return {
      status: `Generated ${written.count} message${s} into ${written.folder}`,
      report: buildReport(result, written.folder, written.count),
    };
  } catch (error) {
    return { status: `Generation failed: ${errorText(error)}` };
  }
}

// The commands the interface sends to the engine and to the host, each named once with what it
// is sent and what it answers. Pages call them through `engine` and `host` here, so a command's
// name and the types of its request and answer cannot drift apart between two pages; the
// shell's interface-copies test holds the names to the engine's and the host's own tables.
import { callEngine, callEngineAwaitedText, callEngineText, callEngineTexts, callHost, callHostWithText } from './bridge';
import type { RawJson } from './json';
import type { Draft } from './drafts';
import type { Changes } from './workspace-saves';
import type {
  Account,
  AccountHistory,
  BatchResult,
  Environment,
  Evaluation,
  GenerateResult,
  LibraryEntry,
  LoadAnswer,
  RenderedMessage,
  Selection,
  Spec,
  StatementRow,
  Validated,
  Workspace,
} from './types';

/** One command: the value it is sent (undefined for none) and the value it answers. */
interface Command<Args, Answer> {
  args: Args;
  answer: Answer;
}

/** A draft's field values by component key, as the engine answers them. */
type FieldValues = Record<string, { text?: string; expr?: string }>;

/** What the batch is given beside the draft. */
interface DraftRequest {
  draft: unknown;
  context: unknown;
  parameters: unknown;
  seed?: number | bigint;
  trailer?: boolean;
}

/**
 * A request the page puts together key by key, large values as their JSON text: the renders'
 * {draft, context, parameters, seed?, trailer?} and {workspace, environment, user, account,
 * history, id, fields?}, and the balances' {history, templates, statementStart, currency}.
 */
type KeyedRequest = Record<string, unknown>;

/** A save that kept another program's version of the workspace file aside answers where. */
interface KeptAside {
  warning: string;
}

interface EvaluateRequest {
  expr: string;
  parameters: unknown;
  context?: Record<string, unknown>;
  row?: number;
  seed?: number | bigint;
}

export interface EngineCommands {
  spec: Command<undefined, Spec>;
  library: Command<undefined, LibraryEntry[]>;
  sampleWorkspace: Command<undefined, Workspace>;
  toXml: Command<{ text: string }, string>;
  fromXml: Command<{ text: string }, string>;
  validate: Command<{ text: string | RawJson }, Validated[]>;
  suggest: Command<{ pattern: string }, string>;
  regexSamples: Command<{ pattern: string; count?: number }, string[]>;
  evaluate: Command<EvaluateRequest, Evaluation>;
  defaultFields: Command<{ mt: string }, FieldValues>;
  sortTags: Command<{ mt: string; tags: string[] }, string[]>;
  templateProblems: Command<{ mt: string; tags: string[] }, string[]>;
  newDraft: Command<{ mt: string; tags: string[]; template?: string }, Draft>;
  openMessage: Command<{ text: string }, Draft>;
  renderDraft: Command<KeyedRequest, RenderedMessage>;
  batchDraft: Command<DraftRequest & { count: number | bigint; prefix?: string }, BatchResult>;
  renderEntry: Command<KeyedRequest, RenderedMessage>;
  generate: Command<{ workspace: unknown; selection: Selection }, GenerateResult>;
  balances: Command<KeyedRequest, StatementRow[]>;
  csvColumns: Command<{ path: string }, string[]>;
  importHistoryCsv: Command<{ history: unknown; text: string }, { history: AccountHistory; added: number }>;
  exportHistoryCsv: Command<{ history: unknown }, string>;
  importDatasetCsv: Command<{ environments: unknown; text: string }, { environments: Environment[]; added: number }>;
  exportDatasetCsv: Command<{ environments: unknown }, string>;
  importAccountsCsv: Command<{ text: string }, Account[]>;
  exportAccountsCsv: Command<{ accounts: unknown }, string>;
}

export interface HostCommands {
  readText: Command<{ path: string }, string>;
  writeText: Command<{ path: string; text: string }, null>;
  writeFiles: Command<{ folder: string; files: { path: string; text: string }[] }, { folder: string; count: number }>;
  defaultOutputFolder: Command<undefined, string>;
  readWorkspaceFile: Command<{ path: string }, Workspace>;
  loadWorkspace: Command<{ label?: string }, LoadAnswer>;
  saveWorkspace: Command<{ workspace: unknown; label?: string }, null | KeptAside>;
  saveWorkspaceChanges: Command<{ base: string; label: string } & Changes, boolean | KeptAside>;
  resetWorkspace: Command<undefined, Workspace | (KeptAside & { workspace: Workspace })>;
  writeGenerated: Command<{ folder: string; messages: unknown }, { folder: string; count: number }>;
  checkOutputFolder: Command<{ folder: string }, null>;
}

export type EngineCommand = keyof EngineCommands;
export type HostCommand = keyof HostCommands;

/** The arguments of a call: none where the command takes none. */
type ArgsOf<C extends Command<unknown, unknown>> = C['args'] extends undefined ? [] : [args: C['args']];

/** Every name of each table, in the engine's and the host's own order. */
export const ENGINE_COMMANDS = [
  'spec', 'library', 'sampleWorkspace', 'toXml', 'fromXml', 'validate', 'suggest', 'regexSamples', 'evaluate',
  'defaultFields', 'sortTags', 'templateProblems', 'newDraft', 'openMessage', 'renderDraft', 'batchDraft',
  'renderEntry', 'generate', 'balances', 'csvColumns', 'importHistoryCsv', 'exportHistoryCsv', 'importDatasetCsv',
  'exportDatasetCsv', 'importAccountsCsv', 'exportAccountsCsv',
] as const satisfies readonly EngineCommand[];
export const HOST_COMMANDS = [
  'readText', 'writeText', 'writeFiles', 'defaultOutputFolder', 'readWorkspaceFile', 'loadWorkspace', 'saveWorkspace',
  'saveWorkspaceChanges', 'resetWorkspace', 'writeGenerated', 'checkOutputFolder',
] as const satisfies readonly HostCommand[];

// A command typed in a table but left out of its list fails the type check here.
type Unlisted = Exclude<EngineCommand, (typeof ENGINE_COMMANDS)[number]> | Exclude<HostCommand, (typeof HOST_COMMANDS)[number]>;
const everyCommandListed: [Unlisted] extends [never] ? true : never = true;
void everyCommandListed;

/** Runs an engine command. */
export function engine<K extends EngineCommand>(cmd: K, ...args: ArgsOf<EngineCommands[K]>): Promise<EngineCommands[K]['answer']> {
  return callEngine<EngineCommands[K]['answer']>(cmd, args[0]);
}

/** An engine command's answer as its JSON text, unread (see `callEngineText`). */
export function engineText<K extends EngineCommand>(cmd: K, ...args: ArgsOf<EngineCommands[K]>): Promise<string> {
  return callEngineText(cmd, args[0]);
}

/** An engine command's answer as its JSON text in the pieces it came in (see `callEngineTexts`). */
export function engineTexts<K extends EngineCommand>(cmd: K, ...args: ArgsOf<EngineCommands[K]>): Promise<readonly string[]> {
  return callEngineTexts(cmd, args[0]);
}

/** As `engineText`, for an answer the page waits for (see `callEngineAwaitedText`). */
export function engineAwaitedText<K extends EngineCommand>(cmd: K, ...args: ArgsOf<EngineCommands[K]>): Promise<string> {
  return callEngineAwaitedText(cmd, args[0]);
}

/** Runs a host command. */
export function host<K extends HostCommand>(cmd: K, ...args: ArgsOf<HostCommands[K]>): Promise<HostCommands[K]['answer']> {
  return callHost<HostCommands[K]['answer']>(cmd, args[0]);
}

/**
 * A host command's answer with its JSON text beside it (see `callHostWithText`); `read`, where
 * given, reads the answer from that text its own way.
 */
export function hostWithText<K extends HostCommand>(
  cmd: K,
  args: HostCommands[K]['args'],
  read?: (text: string) => HostCommands[K]['answer'] | undefined,
): Promise<{ value: HostCommands[K]['answer']; text: string }> {
  return callHostWithText<HostCommands[K]['answer']>(cmd, args, read);
}

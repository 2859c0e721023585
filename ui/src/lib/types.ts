// The shapes the interface reads from the engine and the host. The workspace is kept as the
// host sends it (keys and order untouched), so only what the frame looks at is typed here.

/** A 64-bit id or seed: a number, or a BigInt when it is beyond 2^53 - 1 (see json.ts). */
export type Integer = number | bigint;

export interface Transaction {
  id: Integer;
  [key: string]: unknown;
}

export interface HistoryDay {
  date: string;
  transactions: Transaction[];
  [key: string]: unknown;
}

export interface AccountHistory {
  name: string;
  days: HistoryDay[];
  [key: string]: unknown;
}

export interface Account {
  bic: string;
  number: string;
  currency: string;
  history: string;
  used?: Integer[];
  [key: string]: unknown;
}

export interface User {
  name: string;
  accounts: Account[];
  [key: string]: unknown;
}

export interface Environment {
  name: string;
  users: User[];
  [key: string]: unknown;
}

export interface MessageTemplate {
  name: string;
  mt: string;
  tags: string[];
  [key: string]: unknown;
}

export interface Settings {
  outputFolder: string;
  statementStart: Integer;
  seed: Integer;
  trailer: boolean;
  padSequence: boolean;
  [key: string]: unknown;
}

export interface Workspace {
  format: Integer;
  environments: Environment[];
  histories: AccountHistory[];
  templates: MessageTemplate[];
  parameters: unknown[];
  settings: Settings;
  [key: string]: unknown;
}

export interface LoadAnswer {
  path: string;
  warning: string | null;
  workspace: Workspace;
}

// ---- The engine's `spec` answer: the standard's catalogue, typed here once ----------------------

/** One entry of a choice list: the value stored in the component and the text shown. */
export interface Choice {
  value: string;
  label: string;
}

/** What a component means, whatever its key or label: the engine's role names, held against them by the shell's interface-copies test. */
export type ComponentRole =
  | 'reference'
  | 'servicerReference'
  | 'account'
  | 'statementNumber'
  | 'sequenceNumber'
  | 'mark'
  | 'date'
  | 'monthDay'
  | 'time'
  | 'utcSign'
  | 'utcOffset'
  | 'currency'
  | 'amount'
  | 'entryCount'
  | 'bic'
  | 'partyCode'
  | 'clearing'
  | 'partyIdentifier'
  | 'nameAddress'
  | 'fundsCode'
  | 'transactionType'
  | 'details'
  | 'narrative'
  | 'choice'
  | 'digits'
  | 'terminal'
  | 'address';

/** One component of a field (or one header field) as the standard's tables describe it. */
export interface ComponentSpec {
  key: string;
  label: string;
  format: string;
  /** Anchored pattern a non-empty value must match; empty: no check. */
  pattern: string;
  required: boolean;
  width: number;
  choices: Choice[];
  /** 'history': computed from the account history; 'data': from the template or the draft. */
  source: string;
  breakBefore: boolean;
  role: ComponentRole;
}

/** A header field: a component that sits in block 1 or block 2 of the FIN text. */
export interface HeaderFieldSpec extends ComponentSpec {
  block: 1 | 2;
}

/** What the standard defines for one block-4 tag; `tag` is the tag name ("61+86"), `wire` as written ("86"). */
export interface TagSpec {
  tag: string;
  wire: string;
  name: string;
  format: string;
  perRow: boolean;
  components: ComponentSpec[];
}

/** One position of a message type's block-4 structure. */
export interface StructureEntry {
  options: string[];
  presence: string;
  max: number;
  name: string;
}

/** Which way a single debit or credit moves its account. */
export type Direction = 'debit' | 'credit';

export interface MessageTypeSpec {
  mt: string;
  number: string;
  title: string;
  /** What the pages show the type by in their choices and menus ("Debit (MT900)"). */
  label: string;
  structure: StructureEntry[];
  defaultTags: string[];
  /** A statement of the account (not a single debit or credit). */
  statement: boolean;
  /** A statement whose balances follow from the day's entries. */
  booksBalances: boolean;
  /** The way a confirmation moves its account; null for a statement. */
  direction: Direction | null;
  /** The tags of which a message may carry any number of fields. */
  unboundedTags: string[];
}

/** A built-in value an expression may use. */
export interface BuiltinValue {
  name: string;
  description: string;
}

/** The answer of the engine command `spec`. */
export interface Spec {
  context: BuiltinValue[];
  currencies: string[];
  header: HeaderFieldSpec[];
  messageTypes: MessageTypeSpec[];
  /** The decimals of each currency that has other than two, by its code. */
  minorUnits: Record<string, number>;
  tags: TagSpec[];
}

export interface AccountRef {
  environment: string;
  user: string;
  account: string;
}

export const emptyWorkspace: Workspace = {
  format: 1,
  environments: [],
  histories: [],
  templates: [],
  parameters: [],
  settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
};

/** One finding of a validation. */
export interface Issue {
  severity: 'error' | 'warning';
  field: number | null;
  tag: string;
  component?: string;
  code?: string;
  message: string;
}

/** One row of the engine's `balances` answer: an entry with the balances that follow it. */
export interface StatementRow {
  id: Integer;
  date: string;
  mt: string;
  template: string;
  initial: boolean;
  amount: string;
  openingLedger: string;
  closingLedger: string;
  closingAvailable: string;
  latestLedger: string;
  latestAvailable: string;
  uncleared: string;
  forward: string[];
  openingDate: string;
  statementNumber: Integer;
  sequenceNumber: Integer;
  items: Integer[];
  unreported: boolean;
  problems?: string[];
}

/**
 * One block-4 field of a rendered message as the engine's validation reads it: the tag as written,
 * its occurrence (null for a tag the type does not know), for an 86 that belongs to a statement
 * line that line's occurrence, and the text as written (lines joined by CR LF).
 */
export interface BlockField {
  tag: string;
  occurrence: number | null;
  line?: number;
  text: string;
}

/** The answer of a render: the FIN text, its block-4 fields, every field's value and error, and the findings. */
export interface RenderedMessage {
  fin: string;
  fields: BlockField[];
  values: Record<string, string>;
  errors: Record<string, string>;
  issues: Issue[];
  computed?: string[];
}

/** What a generation run may be restricted to; a left-out key restricts nothing. */
export interface Selection {
  environment?: string;
  user?: string;
  accounts?: string[];
  transactions?: Integer[];
  statementsOnly?: boolean;
}

/** One generated message with its relative file path. */
export interface Generated {
  environment: string;
  user: string;
  account: string;
  id: Integer;
  date: string;
  mt: string;
  template: string;
  path: string;
  fin: string;
  issues: Issue[];
}

export interface GenerateResult {
  messages: Generated[];
  notes: string[];
}

/** The report of the last generation run. */
export interface GenerationReport {
  result: GenerateResult;
  folder: string;
  written: number;
  invalid: number;
}

/** One block-4 field of a message as read. */
export interface FinField {
  tag: string;
  value: string;
}

/** One message as the engine read it. */
export interface FinMessage {
  header: Record<string, string>;
  direction: string;
  block3: string | null;
  fields: FinField[];
  block5: string | null;
  problems?: string[];
}

/** One piece of an expression as the engine reads it: text, a parameter, a pattern, ... */
export interface Segment {
  kind: string;
  text?: string;
  id?: string | null;
  pattern?: string;
  name?: string;
  [key: string]: unknown;
}

/** The `evaluate` answer: the expression's pieces, and its value or why there is none. */
export interface Evaluation {
  value?: string;
  error?: string;
  segments?: Segment[];
}

/** One sample message as the engine answers it. */
export interface LibraryEntry {
  name: string;
  mt: string | null;
  title: string;
  text: string;
}

/** One message a batch made from a draft, with the number of its errors. */
export interface BatchMessage {
  name: string;
  fin: string;
  errors: number;
}

export interface BatchResult {
  messages: BatchMessage[];
  notes: string[];
}

/** One element of the engine's `validate` answer: a message found in the text. */
export interface Validated {
  text: string;
  message: FinMessage;
  issues: Issue[];
}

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

export interface MessageTypeSpec {
  mt: string;
  [key: string]: unknown;
}

export interface TagSpec {
  tag: string;
  [key: string]: unknown;
}

/** The answer of the engine command `spec`. */
export interface Spec {
  messageTypes?: MessageTypeSpec[];
  tags?: TagSpec[];
  [key: string]: unknown;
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

/** The answer of a render: the FIN text, every field's value and error, and the findings. */
export interface RenderedMessage {
  fin: string;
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

// The Data Designer's rules: names of new environments and users and their rename, the account
// form (what it shows for a selection, its problem, what "Add" or "Update" does), removals and
// their questions, the Generate and CSV menus, and moving accounts and datasets through CSV files.
// Everything here works on plain workspace data; the page only wires it to the store.
import { dayEntryCount } from '../../lib/lazy-days';
import { uniqueName } from '../../lib/format';
import { accountKey } from '../../lib/accounts';
import type { Account, AccountHistory, Environment, Selection, User, Workspace } from '../../lib/types';
import { CELL_EXTRA_PX } from '../../widgets/figures';
import { underButton, type MenuPlace } from '../../widgets/menu';
import { errorText } from '../../lib/bridge';

export const NEW_ENVIRONMENT = 'New environment';
/** New users are named like the sample users, by an e-mail address. */
export const NEW_USER = 'new.user@example.com';

/** Menus open no further right than this many pixels from the window's right edge. */
export const MENU_ROOM = 260;

export function newEnvironmentName(ws: Workspace): string {
  return uniqueName(NEW_ENVIRONMENT, ws.environments.map((env) => env.name));
}

export function newUserName(env: Environment): string {
  return uniqueName(NEW_USER, env.users.map((user) => user.name));
}

export function accountCount(env: Environment): number {
  return env.users.reduce((sum, user) => sum + user.accounts.length, 0);
}

// ---------------------------------------------------------------------------------------------
// Tree: expansion and rename

/**
 * The expanded environments once `env` is selected: an environment is expanded the first time it
 * is selected while the page is open, and left as the user set it after that.
 */
export function expandOnSelect(expanded: ReadonlySet<string>, seen: ReadonlySet<string>, env: string | undefined): { expanded: Set<string>; seen: Set<string> } {
  const nextExpanded = new Set(expanded);
  const nextSeen = new Set(seen);
  if (env !== undefined && !seen.has(env)) {
    nextSeen.add(env);
    nextExpanded.add(env);
  }
  return { expanded: nextExpanded, seen: nextSeen };
}

export type Rename =
  | { kind: 'environment'; environment: string; text: string }
  | { kind: 'user'; environment: string; user: string; text: string };

/** The store's selection of the tree: environment and user names. */
export interface TreeSelection {
  env: string | undefined;
  user: string | undefined;
}

export interface RenameOutcome {
  selection: TreeSelection;
  /** The environment name to add to the expanded set. */
  expand: string;
}

/**
 * Commits a rename: the record takes the trimmed text unless it is empty, the record is gone, or
 * another record of its list already has that name. Answers the store's selection afterwards
 * and the name to expand, or nothing when nothing changed.
 */
export function commitRename(ws: Workspace, rename: Rename, selection: TreeSelection): RenameOutcome | undefined {
  const name = rename.text.trim();
  if (name === '') return undefined;
  const env = ws.environments.find((e) => e.name === rename.environment);
  if (!env) return undefined;
  if (rename.kind === 'environment') {
    if (name !== env.name && ws.environments.some((e) => e.name === name)) return undefined;
    const old = env.name;
    env.name = name;
    return { selection: { ...selection, env: selection.env === old ? name : selection.env }, expand: name };
  }
  const user = env.users.find((u) => u.name === rename.user);
  if (!user) return undefined;
  if (name !== user.name && env.users.some((u) => u.name === name)) return undefined;
  const old = user.name;
  user.name = name;
  const sameUser = selection.env === env.name && selection.user === old;
  return { selection: { ...selection, user: sameUser ? name : selection.user }, expand: env.name };
}

/** The question asked before removing from the tree; the counts are not put into singular. */
export function treeRemovalQuestion(env: Environment, user: User | undefined): string {
  if (user) return `Remove the user "${user.name}" and their ${user.accounts.length} accounts?`;
  return `Remove the environment "${env.name}" with ${env.users.length} users and ${accountCount(env)} accounts?`;
}

/**
 * Removes the selected user, or the environment when no user is selected; answers the store's
 * selection afterwards (the first remaining environment after removing one), or nothing when the
 * record is gone.
 */
export function removeFromTree(ws: Workspace, selection: TreeSelection): TreeSelection | undefined {
  const envAt = ws.environments.findIndex((e) => e.name === selection.env);
  if (envAt < 0) return undefined;
  const env = ws.environments[envAt];
  if (selection.user !== undefined) {
    const userAt = env.users.findIndex((u) => u.name === selection.user);
    if (userAt < 0) return undefined;
    env.users.splice(userAt, 1);
    return { env: env.name, user: undefined };
  }
  ws.environments.splice(envAt, 1);
  return { env: ws.environments[0]?.name, user: undefined };
}

// ---------------------------------------------------------------------------------------------
// Account table and form

export interface AccountForm {
  bic: string;
  number: string;
  currency: string;
  history: string;
}

export const BATCH_EDIT = '(Batch edit)';

export function emptyForm(): AccountForm {
  return { bic: '', number: '', currency: 'GBP', history: '' };
}

/**
 * A user's accounts by key: the keys in table order, and the account each key names (the last
 * of a key, should two share one). A user may have a thousand accounts: a click looks them up
 * here instead of reading every account again. The same pass finds the longest texts the
 * table's columns make room for, so that showing the user reads each account once.
 */
export interface AccountsByKey {
  keys: string[];
  byKey: Map<string, Account>;
  longest: LongestTexts;
}

/** A text's length in characters (code points), as the table shows them. */
function characters(text: string): number {
  return /[\ud800-\udfff]/.test(text) ? [...text].length : text.length;
}

export function indexAccounts(accounts: readonly Account[] = []): AccountsByKey {
  const keys: string[] = [];
  const byKey = new Map<string, Account>();
  const longest = { bic: 0, number: 0, currency: 0 };
  for (const account of accounts) {
    const bic = String(account.bic);
    const number = String(account.number);
    const key = accountKey({ bic, number });
    keys.push(key);
    byKey.set(key, account);
    longest.bic = Math.max(longest.bic, characters(bic));
    longest.number = Math.max(longest.number, characters(number));
    longest.currency = Math.max(longest.currency, characters(String(account.currency)));
  }
  return { keys, byKey, longest };
}

/** The selected accounts that still exist, in selection order. */
export function selectedAccounts(index: AccountsByKey, keys: readonly string[]): Account[] {
  const found: Account[] = [];
  for (const key of keys) {
    const account = index.byKey.get(key);
    if (account) found.push(account);
  }
  return found;
}

function common(values: readonly string[]): string {
  return values.every((value) => value === values[0]) ? (values[0] ?? '') : '';
}

/** True while the form shows a batch edit rather than one account's values. */
export function isBatchForm(form: AccountForm): boolean {
  return form.bic === BATCH_EDIT && form.number === BATCH_EDIT;
}

/**
 * What the form shows for a selection: one account's values; for several, batch mode with the
 * currency and history they share (empty, "(unchanged)", where they differ); for none, the
 * form as it was, except that a batch edit, which belongs to no account, gives way to the
 * opening form (so no "(Batch edit)" text or "(unchanged)" currency is ever added as an account).
 */
export function formForSelection(selected: readonly Account[], form: AccountForm): AccountForm {
  if (selected.length === 0) return isBatchForm(form) ? emptyForm() : form;
  if (selected.length === 1) {
    const [account] = selected;
    return { bic: account.bic, number: account.number, currency: account.currency, history: account.history };
  }
  return {
    bic: BATCH_EDIT,
    number: BATCH_EDIT,
    currency: common(selected.map((a) => a.currency)),
    history: common(selected.map((a) => a.history)),
  };
}

const BIC_PATTERN = /^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$/;

/** The key the form's values make: upper-cased trimmed BIC, slash, trimmed number. */
export function formKey(form: AccountForm): string {
  return `${form.bic.trim().toUpperCase()}/${form.number.trim()}`;
}

/**
 * The form's current problem, or nothing. Batch mode has none. `editing` is the key of the one
 * account being edited, which does not count as a duplicate of itself.
 */
export function formProblem(form: AccountForm, accounts: AccountsByKey, batch: boolean, editing: string | undefined): string | undefined {
  if (batch) return undefined;
  if (!BIC_PATTERN.test(form.bic.trim().toUpperCase())) return 'BIC: 8 or 11 characters (4!a2!a2!c[3!c])';
  const number = form.number.trim();
  if (number.length === 0 || characters(number) > 35) return 'Account number: 1 to 35 characters';
  if (form.history === '') return 'Choose an account history';
  const key = formKey(form);
  if (key !== editing && accounts.byKey.has(key)) return 'This account already exists for the user';
  return undefined;
}

/** The problem is shown only while the BIC or the account number field holds something. */
export function showProblem(form: AccountForm, problem: string | undefined): boolean {
  return problem !== undefined && (form.bic !== '' || form.number !== '');
}

export type ApplyOutcome =
  | { kind: 'batch'; count: number }
  | { kind: 'updated'; key: string }
  | { kind: 'added'; key: string };

/**
 * "Add" or "Update". Batch mode sets the currency and the history where the form names one.
 * Otherwise, when the form has no problem, its values overwrite the one selected account (its
 * generated marks stay) or make a new account. Nothing happens, and nothing is answered, when
 * the form has a problem.
 */
export function applyForm(user: User, form: AccountForm, selectedKeys: readonly string[], index = indexAccounts(user.accounts)): ApplyOutcome | undefined {
  const selected = selectedAccounts(index, selectedKeys);
  if (selected.length > 1) {
    for (const account of selected) {
      if (form.currency !== '') account.currency = form.currency;
      if (form.history !== '') account.history = form.history;
    }
    return { kind: 'batch', count: selected.length };
  }
  const editing = selected[0];
  if (formProblem(form, index, false, editing ? accountKey(editing) : undefined) !== undefined) return undefined;
  const values = { bic: form.bic.trim().toUpperCase(), number: form.number.trim(), currency: form.currency, history: form.history };
  if (editing) {
    Object.assign(editing, values);
    return { kind: 'updated', key: accountKey(editing) };
  }
  user.accounts.push({ ...values, used: [] });
  return { kind: 'added', key: accountKey(values) };
}

/** "New": empty BIC and number, the form's currency (or GBP) and history (or the first one). */
export function resetForm(form: AccountForm, histories: readonly AccountHistory[]): AccountForm {
  return { bic: '', number: '', currency: form.currency || 'GBP', history: form.history || histories[0]?.name || '' };
}

/** The question before removing accounts: none for a single one. */
export function accountRemovalQuestion(count: number): string | undefined {
  return count > 1 ? `Remove ${count} accounts?` : undefined;
}

export function removeAccounts(user: User, keys: readonly string[]): void {
  const gone = new Set(keys);
  user.accounts = user.accounts.filter((account) => !gone.has(accountKey(account)));
}

export interface Choice {
  value: string;
  label: string;
}

/**
 * The currency choice: "(unchanged)" first in batch mode, then every listed code. A current value
 * the list lacks is offered too (an empty one outside batch mode as well), so the choice always
 * shows the value that "Add" or "Update" stores.
 */
export function currencyChoices(currencies: readonly string[], current: string, batch: boolean): Choice[] {
  const choices: Choice[] = batch ? [{ value: '', label: '(unchanged)' }] : [];
  if ((current !== '' || !batch) && !currencies.includes(current)) choices.push({ value: current, label: current });
  for (const code of currencies) choices.push({ value: code, label: code });
  return choices;
}

/** Entries on all days of each history, by name; the first history of a name counts. */
export function entryCounts(histories: readonly AccountHistory[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const history of histories) {
    if (counts.has(history.name)) continue;
    counts.set(history.name, history.days.reduce((sum, day) => sum + dayEntryCount(day), 0));
  }
  return counts;
}

/**
 * The history choice: "(unchanged)" first in batch mode, then one option per history with its
 * number of days. A current name that no history has is offered as it is, so the choice shows it.
 */
export function historyChoices(histories: readonly AccountHistory[], current: string, batch: boolean): Choice[] {
  const choices: Choice[] = batch ? [{ value: '', label: '(unchanged)' }] : [];
  if (current !== '' && !histories.some((h) => h.name === current)) choices.push({ value: current, label: current });
  for (const history of histories) {
    const days = history.days.length;
    choices.push({ value: history.name, label: `${history.name} (${days} ${days === 1 ? 'day' : 'days'})` });
  }
  return choices;
}

/** The Generated cell: ids marked, " / ", entries of the account's history (0 when it is missing). */
export function generatedText(account: Account, counts: ReadonlyMap<string, number>): string {
  return `${account.used?.length ?? 0} / ${counts.get(account.history) ?? 0}`;
}

// ---------------------------------------------------------------------------------------------
// Menus

/** Where a menu opens: under its button's left edge, kept `MENU_ROOM` px from the right edge. */
export function menuPlace(button: { left: number; bottom: number }, windowWidth: number): MenuPlace {
  return underButton(button, windowWidth - MENU_ROOM);
}

export type GenerateAction =
  | { kind: 'run'; selection: Selection; label: string }
  | { kind: 'open'; key: string }
  | { kind: 'reset' };

export interface GenerateItem {
  label: string;
  /** Shown as a key cap on the right. */
  hint?: string;
  enabled: boolean;
  action: GenerateAction;
}

export interface GenerateContext {
  env: string | undefined;
  user: string | undefined;
  /** Keys of the selected accounts that exist. */
  accounts: readonly string[];
  statementsOnly: boolean;
}

/** The Generate menu's items in order; `null` is the separator. */
export function generateMenu(ctx: GenerateContext): (GenerateItem | null)[] {
  const statementsOnly = ctx.statementsOnly;
  const userSelected = ctx.env !== undefined && ctx.user !== undefined;
  return [
    {
      label: 'Generate selected accounts',
      enabled: userSelected && ctx.accounts.length > 0,
      action: { kind: 'run', selection: { environment: ctx.env, user: ctx.user, accounts: [...ctx.accounts], statementsOnly }, label: `${ctx.accounts.length} accounts` },
    },
    {
      label: 'Generate user',
      hint: ctx.user,
      enabled: userSelected,
      action: { kind: 'run', selection: { environment: ctx.env, user: ctx.user, statementsOnly }, label: ctx.user ?? '' },
    },
    {
      label: 'Generate environment',
      hint: ctx.env,
      enabled: ctx.env !== undefined,
      action: { kind: 'run', selection: { environment: ctx.env, statementsOnly }, label: ctx.env ?? '' },
    },
    { label: 'Generate all', enabled: true, action: { kind: 'run', selection: { statementsOnly }, label: 'all environments' } },
    null,
    {
      label: 'Open in Transaction Generator',
      enabled: userSelected && ctx.accounts.length === 1,
      action: { kind: 'open', key: ctx.accounts[0] ?? '' },
    },
    { label: 'Reset generated marks', enabled: true, action: { kind: 'reset' } },
  ];
}

/**
 * The accounts whose marks "Reset generated marks" clears: the selected user's; with only an
 * environment selected, all of its users'; with nothing selected, every account.
 */
export function accountsToReset(ws: Workspace, selection: TreeSelection): Account[] {
  const env = ws.environments.find((e) => e.name === selection.env);
  if (!env) return selection.env === undefined ? ws.environments.flatMap((e) => e.users.flatMap((u) => u.accounts)) : [];
  if (selection.user !== undefined) return env.users.find((u) => u.name === selection.user)?.accounts ?? [];
  return env.users.flatMap((u) => u.accounts);
}

// ---------------------------------------------------------------------------------------------
// CSV

export type CsvKind = 'accounts' | 'dataset';

export function importTitle(kind: CsvKind): string {
  return kind === 'dataset' ? 'Import a dataset (environment,user,bic,account,currency,history)' : 'Import accounts (bic,account,currency,history)';
}

export function exportFileName(kind: CsvKind, user: string | undefined): string {
  return kind === 'dataset' ? 'quorvane-dataset.csv' : `${user ?? 'accounts'}.csv`;
}

/**
 * Appends each imported account whose key the user does not have yet, in order. The keys are
 * checked against the accounts as they grow, so a key repeated in the file adds one account.
 * Answers the number appended.
 */
export function mergeAccounts(user: User, imported: readonly Account[]): number {
  const keys = new Set(user.accounts.map(accountKey));
  let added = 0;
  for (const account of imported) {
    const key = accountKey(account);
    if (keys.has(key)) continue;
    keys.add(key);
    user.accounts.push(account);
    added++;
  }
  return added;
}

export interface ImportSteps {
  pickFile(title: string): Promise<string | undefined>;
  readText(path: string): Promise<string>;
  importAccounts(text: string): Promise<Account[]>;
  importDataset(text: string): Promise<{ environments: Environment[]; added: number }>;
  /** The user accounts are imported into, looked up when the answers are in. */
  user(): User | undefined;
  userName: string | undefined;
  replaceEnvironments(environments: Environment[]): void;
}

/**
 * One CSV import: the file, its text, the engine's reading, and only then the change of the
 * workspace. Answers the status text, or nothing when the file choice was cancelled.
 */
export async function runImport(kind: CsvKind, steps: ImportSteps): Promise<string | undefined> {
  try {
    const path = await steps.pickFile(importTitle(kind));
    if (path === undefined) return undefined;
    const text = await steps.readText(path);
    if (kind === 'dataset') {
      const answer = await steps.importDataset(text);
      steps.replaceEnvironments(answer.environments);
      return `Imported ${answer.added} accounts`;
    }
    const accounts = await steps.importAccounts(text);
    const user = steps.user();
    if (!user) return `Import failed: the user "${steps.userName ?? ''}" no longer exists`;
    mergeAccounts(user, accounts);
    return `Imported ${accounts.length} accounts into ${steps.userName}`;
  } catch (error) {
    return `Import failed: ${errorText(error)}`;
  }
}

export interface ExportSteps {
  pickSavePath(title: string, suggested: string): Promise<string | undefined>;
  /** The engine's CSV text of what is exported. */
  csv(): Promise<string>;
  writeText(path: string, text: string): Promise<unknown>;
}

/** One CSV export; answers the status text, or nothing when the path choice was cancelled. */
export async function runExport(kind: CsvKind, userName: string | undefined, steps: ExportSteps): Promise<string | undefined> {
  try {
    const path = await steps.pickSavePath('Export to CSV', exportFileName(kind, userName));
    if (path === undefined) return undefined;
    const text = await steps.csv();
    await steps.writeText(path, text);
    return `Exported to ${path}`;
  } catch (error) {
    return `Export failed: ${errorText(error)}`;
  }
}

// ---- The account table's columns --------------------------------------------------------

/** A bold heading takes more room per letter than the digits a `ch` measures. */
const HEADING_CH = 1.25;
/** What the history column keeps at least: its heading, or the "missing" badge beside a shortened name. */
const HISTORY_MIN = `calc(${Math.ceil('History'.length * HEADING_CH)}ch + ${CELL_EXTRA_PX}px)`;
const GENERATED_WIDTH = 110;

export interface AccountLayout {
  /** Column widths: BIC, account number, currency, history (what is left), generated. */
  columns: string[];
  /** The table's least width: the columns with the history's least width. */
  minWidth: string;
}

/** The longest BIC, account number and currency of the accounts, in characters. */
export interface LongestTexts {
  bic: number;
  number: number;
  currency: number;
}

/**
 * The account table's columns. BIC, account number and currency take their shares of the pane
 * (22 %, 30 %, 12 %), or what their longest text and the longest word of their heading need when
 * that is more: neither is ever cut. The pane is the table's size container, so the shares follow
 * its width as it is laid out and nobody measures it (a measurement as the page is put together
 * would lay it out twice before its first paint). The history takes what is left (a name may
 * shorten there, whole on hover); the table keeps room for its heading and scrolls sideways below
 * that.
 */
export function accountLayout(longest: LongestTexts): AccountLayout {
  const column = (share: number, heading: string, text: number) => {
    const word = Math.max(...heading.split(' ').map((part) => Math.ceil(part.length * HEADING_CH)));
    return `max(round(down, ${share}cqw, 1px), calc(${Math.max(word, text)}ch + ${CELL_EXTRA_PX}px))`;
  };
  const columns = [column(22, 'BIC', longest.bic), column(30, 'Account number', longest.number), column(12, 'Currency', longest.currency), 'auto', `${GENERATED_WIDTH}px`];
  const fixed = columns.filter((width) => width !== 'auto');
  return { columns, minWidth: `calc(${[...fixed, HISTORY_MIN].join(' + ')})` };
}

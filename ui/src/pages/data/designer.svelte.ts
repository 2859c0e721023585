// The Data Designer's page state and what its controls do with it: which environments are open
// in the tree, which name is being renamed, which accounts are selected (a selection belongs to
// one user), the account form, and the CSV flows, during an import of which editing waits. The
// page lays this out; the workspace and the tree's selection stay in the store.
import { accountKey } from '../../lib/accounts';
import type { UiStore } from '../../lib/store.svelte';
import type { Account, Environment } from '../../lib/types';
import type { MenuItem } from '../../widgets/Menu.svelte';
import { emptySelection, pressRow, type RowSelection } from '../../widgets/selection';
import {
  accountsToReset,
  commitRename,
  emptyForm,
  expandOnSelect,
  formForSelection,
  generateMenu,
  indexAccounts,
  newEnvironmentName,
  newUserName,
  removeFromTree,
  runExport,
  runImport,
  selectedAccounts,
  treeRemovalQuestion,
  type AccountForm,
  type CsvKind,
  type Rename,
  type TreeSelection,
} from './data';

/** The dialogs, files and engine calls of the CSV flows. */
export interface CsvCalls {
  pickFile(title: string): Promise<string | undefined>;
  pickSavePath(title: string, suggested: string): Promise<string | undefined>;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<unknown>;
  importAccounts(text: string): Promise<Account[]>;
  /** The dataset read from the text, replacing the workspace's environments. */
  importDataset(text: string): Promise<{ environments: Environment[]; added: number }>;
  /** The CSV text of the given accounts, or of every environment. */
  exportCsv(kind: CsvKind, accounts: Account[]): Promise<string>;
}

export class DataDesigner {
  expanded = $state.raw(new Set<string>());
  seen = $state.raw(new Set<string>());
  rename = $state<Rename | undefined>(undefined);
  form = $state<AccountForm>(emptyForm());
  /** An import is under way: its answer will replace what it read, so editing waits. */
  importing = $state(false);
  private picked = $state.raw<{ owner: string; selection: RowSelection<string> }>({ owner: '', selection: emptySelection() });

  readonly env = $derived.by(() => this.store.environment(this.store.env));
  readonly user = $derived.by(() => (this.env ? this.env.users.find((u) => u.name === this.store.user) : undefined));
  private readonly owner = $derived.by(() => (this.env && this.user ? `${this.env.name}\u0000${this.user.name}` : ''));
  readonly selection = $derived.by(() => (this.picked.owner === this.owner ? this.picked.selection : emptySelection<string>()));
  /** The user's accounts by key, worked out again only when an account's key changes or one comes or goes. */
  readonly accounts = $derived.by(() => indexAccounts(this.user?.accounts));
  readonly selected = $derived.by(() => selectedAccounts(this.accounts, this.selection.keys));

  constructor(
    private readonly store: UiStore,
    private readonly csv: CsvCalls,
    private readonly ask: (question: string) => Promise<boolean>,
  ) {}

  /** An environment selected for the first time while the page is open opens in the tree. */
  followSelection(): void {
    const next = expandOnSelect(this.expanded, this.seen, this.store.env);
    if (next.seen.size !== this.seen.size) {
      this.expanded = next.expanded;
      this.seen = next.seen;
    }
  }

  // ---- tree

  treeSelection(): TreeSelection {
    return { env: this.store.env, user: this.store.user };
  }

  /** Selects in the tree; choosing another environment or user empties the account selection. */
  setTree(next: TreeSelection): void {
    if (next.env !== this.store.env || next.user !== this.store.user) {
      this.picked = { owner: '', selection: emptySelection() };
      this.form = formForSelection([], this.form);
    }
    this.store.env = next.env;
    this.store.user = next.user;
  }

  toggle(name: string): void {
    const next = new Set(this.expanded);
    if (next.has(name)) next.delete(name);
    else next.add(name);
    this.expanded = next;
  }

  expand(name: string): void {
    if (!this.expanded.has(name)) this.expanded = new Set([...this.expanded, name]);
  }

  startRename(next: Rename): void {
    if (this.importing) return;
    this.rename = next;
  }

  finishRename(): void {
    const current = this.rename;
    this.rename = undefined;
    if (!current) return;
    const outcome = commitRename(this.store.ws, current, this.treeSelection());
    if (!outcome) return;
    this.setTree(outcome.selection);
    this.expand(outcome.expand);
  }

  addEnvironment(): void {
    const name = newEnvironmentName(this.store.ws);
    this.store.ws.environments.push({ name, receiverBic: '', users: [] });
    this.setTree({ env: name, user: undefined });
    this.rename = { kind: 'environment', environment: name, text: name };
  }

  addUser(): void {
    const env = this.env;
    if (!env) return;
    const name = newUserName(env);
    env.users.push({ name, accounts: [] });
    this.expand(env.name);
    this.setTree({ env: env.name, user: name });
    this.rename = { kind: 'user', environment: env.name, user: name, text: name };
  }

  async removeSelected(): Promise<void> {
    const env = this.env;
    if (!env) return;
    const at = this.treeSelection();
    if (!(await this.ask(treeRemovalQuestion(env, this.user)))) return;
    const next = removeFromTree(this.store.ws, at);
    if (next) this.setTree(next);
  }

  /** Renames the selected environment from its form; answers the name the field shows afterwards. */
  commitEnvironmentName(text: string): string {
    const env = this.env;
    if (!env) return text;
    const outcome = commitRename(this.store.ws, { kind: 'environment', environment: env.name, text }, this.treeSelection());
    if (outcome) {
      this.setTree(outcome.selection);
      this.expand(outcome.expand);
    }
    // A refused name goes back to the one the environment keeps.
    return this.store.environment(this.store.env)?.name ?? text;
  }

  // ---- account table and form

  setSelection(next: RowSelection<string>): void {
    this.picked = { owner: this.owner, selection: next };
    this.form = formForSelection(selectedAccounts(this.accounts, next.keys), this.form);
  }

  press(index: number, keys: { shift: boolean; toggle: boolean }): void {
    if (!this.user) return;
    this.setSelection(pressRow(this.selection, this.accounts.keys, index, keys));
  }

  openInGenerator(key: string): void {
    if (!this.env || !this.user) return;
    this.store.target = { environment: this.env.name, user: this.user.name, account: key };
    this.store.go('generator');
  }

  // ---- menus

  generateItems(statementsOnly: boolean): (MenuItem | null)[] {
    const accounts = this.selected.map(accountKey);
    return generateMenu({ env: this.env?.name, user: this.user?.name, accounts, statementsOnly }).map((item) => {
      if (item === null) return null;
      const action = item.action;
      return {
        label: item.label,
        hint: item.hint,
        disabled: !item.enabled,
        run: () => {
          if (action.kind === 'run') void this.store.generate(action.selection, action.label);
          else if (action.kind === 'open') this.openInGenerator(action.key);
          else this.resetMarks();
        },
      };
    });
  }

  resetMarks(): void {
    const accounts = accountsToReset(this.store.ws, this.treeSelection());
    this.store.resetUsed(accounts);
    this.store.say(`Cleared the generated marks of ${accounts.length} accounts`);
  }

  csvItems(): (MenuItem | null)[] {
    return [
      { label: 'Import accounts into this user…', disabled: !this.user, run: () => void this.importCsv('accounts') },
      { label: "Export this user's accounts…", disabled: !this.user, run: () => void this.exportCsv('accounts') },
      null,
      { label: 'Import dataset (all environments)…', run: () => void this.importCsv('dataset') },
      { label: 'Export dataset…', run: () => void this.exportCsv('dataset') },
    ];
  }

  // ---- CSV

  async importCsv(kind: CsvKind): Promise<void> {
    if (this.importing) return;
    const envName = this.env?.name;
    const userName = this.user?.name;
    if (kind === 'accounts' && userName === undefined) return;
    this.importing = true;
    try {
      const status = await runImport(kind, {
        pickFile: (title) => this.csv.pickFile(title),
        readText: (path) => this.csv.readText(path),
        importAccounts: (text) => this.csv.importAccounts(text),
        importDataset: (text) => this.csv.importDataset(text),
        user: () => this.store.findUser(envName, userName),
        userName,
        replaceEnvironments: (environments) => (this.store.ws.environments = environments),
      });
      if (status !== undefined) this.store.say(status);
    } finally {
      this.importing = false;
    }
  }

  async exportCsv(kind: CsvKind): Promise<void> {
    const accounts = this.user ? $state.snapshot(this.user.accounts) : [];
    const userName = this.user?.name;
    const status = await runExport(kind, userName, {
      pickSavePath: (title, suggested) => this.csv.pickSavePath(title, suggested),
      csv: () => this.csv.exportCsv(kind, accounts),
      writeText: (path, text) => this.csv.writeText(path, text),
    });
    if (status !== undefined) this.store.say(status);
  }
}

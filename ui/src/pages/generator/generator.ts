// The Transaction Generator's rules: which account it shows (the target and its repair), the
// three choices, the entry the preview renders, what a run generates, and the labels of its
// table and preview.
import { accountKey, findAccount } from '../../lib/accounts';
import type { Account, AccountRef, Integer, Issue, Selection, StatementRow, Workspace } from '../../lib/types';
export { previewBadges } from '../../widgets/issues';

/** How long the preview waits for a pause in choosing before the entry is rendered. */
export const ENTRY_PREVIEW_PAUSE_MS = 60;

/** Every account of the workspace, environments, users and accounts in stored order. */
export function allAccounts(ws: Workspace): AccountRef[] {
  const refs: AccountRef[] = [];
  for (const env of ws.environments) {
    for (const user of env.users) {
      for (const account of user.accounts) refs.push({ environment: env.name, user: user.name, account: accountKey(account) });
    }
  }
  return refs;
}

export function targetAccount(ws: Workspace, target: AccountRef | undefined): Account | undefined {
  return target && findAccount(ws, target.environment, target.user, target.account);
}

/**
 * The target as the page shows it: kept while it names an account, else the workspace's first
 * account; left as it is when the workspace has no account at all.
 */
export function repairTarget(ws: Workspace, target: AccountRef | undefined): AccountRef | undefined {
  if (targetAccount(ws, target)) return target;
  return allAccounts(ws)[0] ?? target;
}

function firstAccountOf(environment: string, user: { name: string; accounts: Account[] } | undefined): AccountRef | undefined {
  const account = user?.accounts[0];
  return user && account ? { environment, user: user.name, account: accountKey(account) } : undefined;
}

/** Choosing an environment targets the first account of its first user (or nothing). */
export function chooseEnvironment(ws: Workspace, name: string): AccountRef | undefined {
  const env = ws.environments.find((e) => e.name === name);
  return env ? firstAccountOf(env.name, env.users[0]) : undefined;
}

/** Choosing a user targets that user's first account (or nothing). */
export function chooseUser(ws: Workspace, environment: string, name: string): AccountRef | undefined {
  const user = ws.environments.find((e) => e.name === environment)?.users.find((u) => u.name === name);
  return firstAccountOf(environment, user);
}

/** Choosing an account replaces only the target's account. */
export function chooseAccount(target: AccountRef, key: string): AccountRef {
  return { ...target, account: key };
}

export function accountLabel(account: Account): string {
  return `${accountKey(account)} · ${account.currency}`;
}

/** The account's currency, GBP when it has none. */
export function currencyOf(account: Account | undefined): string {
  return account?.currency || 'GBP';
}

/** The entry the preview renders: the id chosen last, else the first row's, else none. */
export function previewEntry(selected: readonly Integer[], rows: readonly Pick<StatementRow, 'id'>[]): Integer | undefined {
  return selected.at(-1) ?? rows[0]?.id;
}

/**
 * What a run generates: the target's account, only the given entries when there are any. The
 * label names the run on the status line.
 */
export function generationRequest(target: AccountRef, ids?: readonly Integer[]): { selection: Selection; label: string } {
  const selection: Selection = { environment: target.environment, user: target.user, accounts: [target.account] };
  if (ids === undefined) return { selection, label: target.account };
  return { selection: { ...selection, transactions: [...ids] }, label: `${ids.length} messages` };
}

export function transactionLabel(row: Pick<StatementRow, 'id' | 'mt'>): string {
  return `[Id: ${row.id}, Type: ${row.mt}]`;
}

/** What the table says when it has no rows. */
export function emptyTableText(historyExists: boolean, historyName: string): string {
  return historyExists ? 'The account history is empty.' : `Account history "${historyName}" does not exist.`;
}

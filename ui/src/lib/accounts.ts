// How an account is named and found: every page, the generation run and the editor's entry mode
// name an account by its key, BIC slash number, within its environment and user.
import type { Account, AccountRef, Workspace } from './types';

/** The key of an account as generation and the pages name it: BIC, slash, account number. */
export function accountKey(account: Pick<Account, 'bic' | 'number'>): string {
  return `${account.bic}/${account.number}`;
}

/** The account of that key under that environment and user; none when any of them is gone. */
export function findAccount(ws: Workspace, environment: string, user: string, key: string): Account | undefined {
  return ws.environments
    .find((env) => env.name === environment)
    ?.users.find((u) => u.name === user)
    ?.accounts.find((account) => accountKey(account) === key);
}

/** Every account that names the history, in workspace order. */
export function accountsUsing(ws: Workspace, historyName: string): AccountRef[] {
  const found: AccountRef[] = [];
  for (const env of ws.environments) {
    for (const user of env.users) {
      for (const account of user.accounts) {
        if (account.history === historyName) found.push({ environment: env.name, user: user.name, account: accountKey(account) });
      }
    }
  }
  return found;
}

/** How many accounts name each history, by the history's name, in one pass over the accounts. */
export function accountCounts(ws: Workspace): Map<string, number> {
  const counts = new Map<string, number>();
  for (const env of ws.environments) {
    for (const user of env.users) for (const account of user.accounts) counts.set(account.history, (counts.get(account.history) ?? 0) + 1);
  }
  return counts;
}

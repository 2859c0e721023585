// The built-in values the link dialog shows and sends, taken from the editor's context in draft
// mode and from the entry's day, account and environment in entry mode.
import { builtInValues, type ValuesSource } from '../../dialogs/link';
import type { Draft, EntryRef } from '../../lib/drafts';
import { accountKey, findAccount } from '../../lib/accounts';
import { sameId } from '../../lib/generation';
import type { Workspace } from '../../lib/types';

export interface ContextLike {
  date: string;
  accountNumber: string;
  bic: string;
  receiverBic: string;
  currency: string;
}

/** The date of the history day holding an entry, else none. */
export function entryDay(ws: Workspace, ref: Pick<EntryRef, 'history' | 'id'>): string | undefined {
  const history = ws.histories.find((h) => h.name === ref.history);
  return history?.days.find((day) => day.transactions.some((entry) => sameId(entry.id, ref.id)))?.date;
}

export function editorValues(ws: Workspace, draft: Pick<Draft, 'mt'>, context: ContextLike, entry: EntryRef | undefined): Record<string, string> {
  let source: ValuesSource;
  if (!entry) {
    source = { ...context, environment: '', user: '', mt: draft.mt, transactionId: '0' };
  } else {
    const env = ws.environments.find((e) => e.name === entry.environment);
    const account = findAccount(ws, entry.environment, entry.user, entry.account);
    source = {
      date: entryDay(ws, entry) ?? context.date,
      accountNumber: account?.number ?? '12345678',
      bic: account?.bic ?? 'KAVRGB20XXX',
      receiverBic: typeof env?.receiverBic === 'string' ? env.receiverBic : '',
      currency: account?.currency ?? 'GBP',
      environment: entry.environment,
      user: entry.user,
      mt: draft.mt,
      transactionId: String(entry.id),
    };
  }
  return builtInValues(source);
}

export interface PreviewChoice {
  value: string;
  label: string;
  environment: string;
  user: string;
  account: string;
}

export const NO_ACCOUNT_CHOICE = '(no account uses this history: sample account)';

/** The accounts an entry may be previewed for; a history no account uses previews with the sample. */
export function previewChoices(ws: Workspace, history: string): PreviewChoice[] {
  const choices: PreviewChoice[] = [];
  for (const env of ws.environments) {
    for (const user of env.users) {
      for (const a of user.accounts) {
        if (a.history !== history) continue;
        const account = accountKey(a);
        choices.push({
          value: `${env.name}\u0000${user.name}\u0000${account}`,
          label: `${env.name} / ${user.name} / ${account} (${a.currency})`,
          environment: env.name,
          user: user.name,
          account,
        });
      }
    }
  }
  if (choices.length === 0) choices.push({ value: '\u0000\u0000', label: NO_ACCOUNT_CHOICE, environment: '', user: '', account: '' });
  return choices;
}

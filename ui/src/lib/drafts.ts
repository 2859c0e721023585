// How a draft for the Message Editor comes about without asking the engine: entry mode for one
// history entry (the draft holds a copy of the entry's fields, previewed through the first
// account that uses its history), and writing those fields back.
import { accountKey } from './accounts';
import { sameId } from './generation';
import type { AccountHistory, Integer, MessageTemplate, Transaction, Workspace } from './types';

/** A draft as the engine reads and answers it. */
export interface Draft {
  mt: string;
  tags: string[];
  lines: number;
  fields: Record<string, unknown>;
  template: string;
  autoBalance: boolean;
  [key: string]: unknown;
}

/** One field value of a draft: typed text, or an expression worked out when it is rendered. */
export interface DataField {
  text?: string;
  expr?: string;
}

/** A draft's field values by component key. */
export type Fields = Record<string, unknown>;

function asField(value: unknown): DataField | undefined {
  return value !== null && typeof value === 'object' ? (value as DataField) : undefined;
}

/** The field a key edits: its own, else the fallback key's (line 1's, for a later occurrence). */
export function currentField(fields: Fields, key: string, fallback?: string): DataField | undefined {
  return asField(fields[key]) ?? (fallback ? asField(fields[fallback]) : undefined);
}

export interface EntryRef {
  history: string;
  id: Integer;
  environment: string;
  user: string;
  account: string;
}

/** A deep copy of plain data (objects, arrays, texts, numbers, BigInts), live state or not. */
export function plainCopy<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item) => plainCopy(item)) as T;
  if (value !== null && typeof value === 'object') {
    const copy: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) copy[key] = plainCopy(item);
    return copy as T;
  }
  return value;
}

/** A new random seed for a draft's renders: 0 to 999,999,999. */
export function newSeed(random: () => number = Math.random): number {
  return Math.floor(random() * 1_000_000_000);
}

/** The tags a new draft starts with: the template's, else the type's default tags, else none. */
export function startingTags(template: Pick<MessageTemplate, 'tags'> | undefined, defaultTags: readonly string[] | undefined): string[] {
  return [...(template?.tags ?? defaultTags ?? [])];
}

/** The entry reference of entry mode: the first account (in workspace order) using the history. */
export function entryRef(ws: Workspace, history: string, id: Integer): EntryRef {
  for (const env of ws.environments) {
    for (const user of env.users) {
      for (const account of user.accounts) {
        if (account.history === history) return { history, id, environment: env.name, user: user.name, account: accountKey(account) };
      }
    }
  }
  return { history, id, environment: '', user: '', account: '' };
}

/** The draft of entry mode: the entry's type, its template's tags and a copy of its fields. */
export function entryDraft(entry: Transaction, template: Pick<MessageTemplate, 'tags'> | undefined, defaultTags: readonly string[] | undefined): Draft {
  const items = Array.isArray(entry.items) ? entry.items.length : 0;
  return {
    mt: String(entry.mt ?? ''),
    tags: startingTags(template, defaultTags),
    lines: items,
    fields: plainCopy((entry.fields as Record<string, unknown> | undefined) ?? {}),
    template: String(entry.template ?? ''),
    autoBalance: false,
  };
}

/** The entry of a history with an id, in any of its days. */
export function findEntry(history: AccountHistory | undefined, id: Integer): Transaction | undefined {
  for (const day of history?.days ?? []) {
    const found = day.transactions.find((entry) => sameId(entry.id, id));
    if (found) return found;
  }
  return undefined;
}

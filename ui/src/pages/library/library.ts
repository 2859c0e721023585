// The Message Library's rules: the type choice with its counts, which entries the table shows,
// which entry is selected, how an entry reads in the table, and the answers kept for the page.
import { messageTypes, typeLabel, type TypeTable } from '../../lib/standard';
import type { Issue, LibraryEntry } from '../../lib/types';

export type { LibraryEntry } from '../../lib/types';

export const NOTE = [
  'The corrections made to Dastrel’s sample messages are listed in the project’s standards review, docs/standards-review.md.',
  'Balance-only statements keep a warning on purpose: they test balance updates without entries.',
].join(' ');

export function headLine(count: number): string {
  return `${count} sample messages from Dastrel, corrected to SR 2025`;
}

export interface TypeChoice {
  /** The message type, or '' for "All types". */
  value: string;
  label: string;
}

/**
 * "All types", then one choice per message type with its label and the number of entries of
 * that type among all entries, whatever the filter text.
 */
export function typeChoices(spec: TypeTable, entries: readonly Pick<LibraryEntry, 'mt'>[]): TypeChoice[] {
  const counts = new Map<string, number>();
  for (const entry of entries) {
    if (entry.mt) counts.set(entry.mt, (counts.get(entry.mt) ?? 0) + 1);
  }
  const choices: TypeChoice[] = [{ value: '', label: 'All types' }];
  for (const mt of messageTypes(spec)) {
    choices.push({ value: mt, label: `${typeLabel(spec, mt)} · ${counts.get(mt) ?? 0}` });
  }
  return choices;
}

/**
 * The entries the table shows, in the engine's order: of the chosen type (every entry without
 * one) and whose name holds the filter text, letters compared without regard to case.
 */
export function visibleEntries<E extends Pick<LibraryEntry, 'name' | 'mt'>>(entries: readonly E[], filter: string, type: string): E[] {
  const wanted = filter.toLowerCase();
  return entries.filter((entry) => (type === '' || entry.mt === type) && entry.name.toLowerCase().includes(wanted));
}

/** The selected name once the entries are in: kept when set, else the first entry's (none when empty). */
export function initialName(entries: readonly Pick<LibraryEntry, 'name'>[], current: string | undefined): string | undefined {
  return current ?? entries[0]?.name;
}

/** The "#" column: the first four characters of the name. */
export function entryNumber(entry: Pick<LibraryEntry, 'name'>): string {
  return [...entry.name].slice(0, 4).join('');
}

/** The findings of one text, as the page shows them beside it. */
export interface Checked {
  text: string;
  issues: Issue[] | undefined;
}

// The findings of the texts checked last, kept for a page shown again on one of them.
const KEPT_CHECKS = 8;

/**
 * The engine's answers for the page, kept for as long as the application runs: its samples are
 * built into it and never change, and the findings of a text follow from the text alone. So a
 * page shown again, or shown after they were asked ahead, paints at once. A request on its way
 * is shared, and one that fails is not kept.
 */
export class LibraryAnswers {
  private entries: Promise<LibraryEntry[]> | undefined;
  private checks = new Map<string, Promise<Checked>>();

  /** The samples: the kept answer, else what `send` answers. */
  list(send: () => Promise<LibraryEntry[]>): Promise<LibraryEntry[]> {
    if (this.entries) return this.entries;
    const asked = send();
    this.entries = asked;
    asked.catch(() => {
      if (this.entries === asked) this.entries = undefined;
    });
    return asked;
  }

  /** The findings of `text`: the kept answer, else what `send` answers. */
  findings(text: string, send: () => Promise<Checked>): Promise<Checked> {
    const found = this.checks.get(text);
    if (found) {
      this.checks.delete(text);
      this.checks.set(text, found);
      return found;
    }
    const asked = send();
    this.checks.set(text, asked);
    for (const oldest of this.checks.keys()) {
      if (this.checks.size <= KEPT_CHECKS) break;
      this.checks.delete(oldest);
    }
    asked.catch(() => {
      if (this.checks.get(text) === asked) this.checks.delete(text);
    });
    return asked;
  }
}

const answersOf = new WeakMap<object, LibraryAnswers>();

/** The kept answers for as long as `owner` (the interface's store) lives. */
export function libraryAnswers(owner: object): LibraryAnswers {
  let found = answersOf.get(owner);
  if (!found) answersOf.set(owner, (found = new LibraryAnswers()));
  return found;
}
